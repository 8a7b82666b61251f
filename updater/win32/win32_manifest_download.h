#pragma once

// The one HTTPS GET that fetches the manifest, over WinHTTP: the address rule first, then the system's
// automatic proxy, fixed time-outs (resolve, connect and send 15 s, receive 30 s), no redirects, only
// status 200, and the body under readManifestBody's bounds. Each step that fails throws its own text;
// every handle opened so far is closed, in reverse order, on every way out.
//
//     const std::string manifest = downloadUpdateManifest(u"https://updates.example.com/vexo.appinstaller");

#include <string>

#include "updater/core/manifest_body.h"

namespace vexo::updater {

// The body's deadline on the system's tick clock (GetTickCount64).
std::string downloadUpdateManifest(const std::u16string &address);
// The same on a given tick clock: a test's faster clock reaches the deadline sooner.
std::string downloadUpdateManifest(const std::u16string &address, const ManifestTickClock &ticks);

}  // namespace vexo::updater
