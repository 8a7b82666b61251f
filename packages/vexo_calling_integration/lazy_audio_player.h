#pragma once

// lazyAudioPlayers(factory): players that make their real player from `factory` only at their first
// operation, so that what holds players for later (the call sounds, the recording player) costs
// nothing of the playback backend while it is built and first drawn. Each behaves as the player it
// stands for: its completions() stream (open from the start) carries the real player's, and a
// dispose() before any operation makes no player at all and fails every later call as a disposed
// player does.
//
//     auto sounds = std::make_unique<VexoCallingAudioSignals>(lazyAudioPlayers(audio::qtAudioPlayers()));

#include "platform/audio/audio_player.h"

namespace vexo {

audio::AudioPlayerFactory lazyAudioPlayers(audio::AudioPlayerFactory factory);

}  // namespace vexo
