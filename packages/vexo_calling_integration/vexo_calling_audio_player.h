#pragma once

// One sound player of the call sounds: plays a configured path (see vexo_calling_sound_source.h)
// once or in a loop at a volume, replacing what it played before; an empty path only stops it.
// After dispose() play() fails with StateError "Calling audio player is disposed." and stop() does
// nothing. Use it on the UI thread.
//
//     co_await player.play("sounds/incoming_call.mp3", /*loop=*/true, 0.8);
//     co_await player.stop();

#include <QString>

#include "platform/async/future.h"

namespace vexo {

class VexoCallingAudioPlayer {
public:
    virtual ~VexoCallingAudioPlayer() = default;

    virtual async::Future<void> play(QString path, bool loop, double volume) = 0;
    virtual async::Future<void> stop() = 0;
    virtual async::Future<void> dispose() = 0;
};

}  // namespace vexo
