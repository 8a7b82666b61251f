#pragma once

// The installation's manager-agent identifier: an optional platform letter, "VEXO-" and ten
// characters of the 32-character alphabet without I, O, 0 and 1. It names the notification history
// and the calling log of the installation and is the SIP instance id; the settings repository keeps
// one in the settings at every load and save.
//
//     auto id = createClientManagerAgentId();                          // "WVEXO-7QK2…", Windows by default
//     normalizeClientManagerAgentId(u"MVEXO-ABCDEFGHJK"_s);             // "WVEXO-ABCDEFGHJK"
//     auto usable = ensureClientManagerAgentId(settings);               // a new id for "" or a legacy one

#include <QString>
#include <functional>
#include <optional>

#include "client_application/settings/client_settings.h"

namespace vexo {

enum class ClientTargetPlatform { windows, macos, linux_, android, ios, fuchsia };

struct ClientManagerAgentIdOptions {
    bool isWeb = false;
    // None is Windows.
    std::optional<ClientTargetPlatform> targetPlatform = std::nullopt;
};

// "B" on the web, "W" for Windows, "M" for macOS, no letter elsewhere; the ten characters come from
// the system's cryptographic random source, one byte each taken modulo 32.
QString createClientManagerAgentId(const ClientManagerAgentIdOptions &options = {});

// The trimmed text when it is a valid identifier, with whatever letter it had (or none) made "W".
std::optional<QString> normalizeClientManagerAgentId(const QString &text);

// The settings with a usable identifier: the canonical form of a valid one, a new one from
// `create` for a blank or a legacy ("VEXO-" and 32 lower-case hex digits) one, any other text left
// as it is. Equal settings when nothing changed.
ClientSettings ensureClientManagerAgentId(
    const ClientSettings &settings,
    const std::function<QString()> &create = [] { return createClientManagerAgentId(); });

}  // namespace vexo
