#pragma once

// ApplicationMicrophoneRecordingPlayer: what the microphone test plays its recording through. One
// player per test panel, disposed with it.
//   - play() plays a complete WAV file in memory from the start; a newer play() or a stop() takes
//     over at once, and whatever the older one still had to do does nothing.
//   - positions() tells where the current playback stands, about every 100 ms while it plays; an
//     absent value means the position could not be read in time.
//   - completions() has one event per playback that reached its end (not one that was stopped).
//   - Both streams deliver synchronously; a listener may call play(), stop() or dispose().
// Use it on the UI thread only.
//
//     auto ended = player.completions().listen([&](const audio::PlaybackCompleted &) { finish(); });
//     auto moved = player.positions().listen([&](const std::optional<async::Duration> &at) { show(at); });
//     co_await player.play(recording);

#include <QByteArray>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "platform/audio/audio_player.h"

namespace vexo {

class ApplicationMicrophoneRecordingPlayer {
public:
    virtual ~ApplicationMicrophoneRecordingPlayer() = default;

    // Completes once playback has started, or fails with the audio player's error; completes
    // without playing when a stop(), a newer play() or dispose() came first.
    virtual async::Future<void> play(QByteArray wav) = 0;
    // Completes once playback is stopped; fails when the audio player could not be stopped.
    virtual async::Future<void> stop() = 0;
    // Once: stops, lets go of the audio player and closes both streams; later calls return the
    // same future.
    virtual async::Future<void> dispose() = 0;

    virtual async::Stream<audio::PlaybackCompleted> completions() const = 0;
    virtual async::Stream<std::optional<async::Duration>> positions() const = 0;
};

}  // namespace vexo
