#pragma once

// AudioPlayer: one player of the host's audio playback, for one sound player of the application.
//   - Every operation is asynchronous and completes in order of the calls on one player; setSource()
//     completes once the source can be played (or fails with AudioPlayerException when it cannot be
//     opened or decoded), the others at once.
//   - A source that is replaced or released before it has loaded completes its setSource() normally:
//     the later call wins, and start() then plays nothing.
//   - The release mode decides what happens at the end: stop (play once, then report completion)
//     or loop (start again from the beginning, never complete).
//   - completions() reports each playback that reached its end (not a stop), asynchronously.
//   - After dispose() every operation fails with StateError "Audio player is disposed.".
// Use a player on the thread (and scheduler) it was made on.
//
//     auto player = factory();
//     co_await player->setReleaseMode(AudioReleaseMode::loop);
//     co_await player->setSource(AudioSource::asset("sounds/incoming_call.mp3"));
//     co_await player->start();

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "platform/audio/audio_source.h"
#include "platform/errors/errors.h"

namespace vexo::audio {

enum class AudioReleaseMode { stop, loop };

// One playback reached the end of its source.
struct PlaybackCompleted {
    friend bool operator==(const PlaybackCompleted &, const PlaybackCompleted &) = default;
};

// The playback itself failed: a source that cannot be opened or decoded. "AudioPlayerException: <message>".
class AudioPlayerException : public Error {
public:
    explicit AudioPlayerException(QString message);
    QString toString() const override;
};

class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;

    virtual async::Future<void> setReleaseMode(AudioReleaseMode mode) = 0;
    // 0 (silent) to 1 (full); a value outside is clamped.
    virtual async::Future<void> setVolume(double volume) = 0;
    // Stops what plays and loads `source`.
    virtual async::Future<void> setSource(AudioSource source) = 0;
    // Plays the loaded source from where it stands (the beginning after a load, a stop or the end).
    virtual async::Future<void> start() = 0;
    // Holds playback where it stands; start() goes on from there.
    virtual async::Future<void> pause() = 0;
    // Moves to `position` of the loaded source (clamped to it), playing or not.
    virtual async::Future<void> seek(async::Duration position) = 0;
    // Stops and goes back to the beginning; the source stays loaded.
    virtual async::Future<void> stop() = 0;
    // Stops and lets go of the source.
    virtual async::Future<void> release() = 0;
    // Where playback stands; absent without a source.
    virtual async::Future<std::optional<async::Duration>> currentPosition() = 0;
    // The loaded source's length; absent without a source or while the decoder does not know it.
    virtual async::Future<std::optional<async::Duration>> duration() = 0;
    virtual async::Stream<PlaybackCompleted> completions() const = 0;
    // Stops, releases the source and closes completions(); later calls return the same future.
    virtual async::Future<void> dispose() = 0;
};

// Makes a player of its own choosing for each call.
using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

}  // namespace vexo::audio
