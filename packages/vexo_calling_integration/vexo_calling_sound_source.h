#pragma once

// Where the sound of a configured path comes from:
//   "http://…", "https://…"         a remote address;
//   "file://…"                      the local file that the address names;
//   "/…", "C:\…", "c:/…"            a local file (a drive letter, a colon and either slash);
//   anything else                   an application asset, named relative to the asset folder, so a
//                                   leading "assets/" is dropped ("assets/sounds/x.mp3" = "sounds/x.mp3");
//   ""                              silence: no source.
//
//     vexoCallingSoundSource("sounds/incoming_call.mp3");   // AudioSource::asset("sounds/incoming_call.mp3")

#include <QString>
#include <optional>

#include "platform/audio/audio_source.h"

namespace vexo {

std::optional<audio::AudioSource> vexoCallingSoundSource(const QString &path);

}  // namespace vexo
