#pragma once

// Audio players for tests on virtual time. FakeAudioPlayers is the factory: it makes one
// FakeAudioPlayer per call and keeps each, so a test can look at a player after its owner has
// disposed or dropped it. A FakeAudioPlayer records every call as one line, keeps the state the calls
// leave (mode, volume, source, playing), fails or holds the next call of an operation on demand,
// answers position queries from a script, and reports a completion when told.
//
//     FakeAudioPlayers players;
//     SomethingThatPlays thing(players.factory());
//     players.player(0).failNext("setSource", AudioPlayerException("cannot decode"));
//     players.player(0).calls();   // {"stop", "release", "setReleaseMode loop", "setVolume 0.5", ...}
//     players.player(0).completePlayback();

#include <QStringList>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/audio/audio_player.h"

namespace vexo::audio {

class FakeAudioPlayer : public AudioPlayer {
public:
    FakeAudioPlayer();

    // "setReleaseMode loop|stop", "setVolume <v>", "setSource <source text>", "start", "pause",
    // "seek <milliseconds>", "stop", "release", "currentPosition", "duration", "dispose".
    const QStringList &calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

    AudioReleaseMode releaseMode() const { return mode_; }
    double volume() const { return volume_; }
    const std::optional<AudioSource> &source() const { return source_; }
    bool isPlaying() const { return playing_; }
    // Where the last seek went (reset by a new source, a stop and a release).
    async::Duration seekedTo() const { return seekedTo_; }
    // What duration() answers while a source is loaded; absent until set.
    void setSourceDuration(std::optional<async::Duration> duration) { duration_ = duration; }
    bool isDisposed() const { return disposed_; }

    // The next call of `operation` (the first word of its line) fails with `error` and changes nothing
    // (a failed dispose leaves the player usable; a later dispose may succeed).
    template <class E>
    void failNext(const QString &operation, E error) {
        failures_[operation] = std::make_exception_ptr(std::move(error));
    }
    // The next call of `operation` takes effect but its future stays pending until releaseHeld();
    // a held currentPosition answers then, with the position it read when asked.
    void holdNext(const QString &operation) { holds_.push_back(operation); }
    bool hasHeldCalls() const { return !held_.empty(); }
    // Completes every held call, oldest first.
    void releaseHeld();

    // currentPosition() answers these in order, then the last one again; absent without a script.
    void scriptPositions(std::vector<std::optional<async::Duration>> positions);
    template <class E>
    void failNextPosition(E error) {
        failures_[QStringLiteral("currentPosition")] = std::make_exception_ptr(std::move(error));
    }

    // The playback reached its end: in stop mode it is no longer playing; reported on completions().
    void completePlayback();

    async::Future<void> setReleaseMode(AudioReleaseMode mode) override;
    async::Future<void> setVolume(double volume) override;
    async::Future<void> setSource(AudioSource source) override;
    async::Future<void> start() override;
    async::Future<void> pause() override;
    async::Future<void> seek(async::Duration position) override;
    async::Future<void> stop() override;
    async::Future<void> release() override;
    async::Future<std::optional<async::Duration>> currentPosition() override;
    async::Future<std::optional<async::Duration>> duration() override;
    async::Stream<PlaybackCompleted> completions() const override;
    async::Future<void> dispose() override;

private:
    // Records the call; an armed failure or the disposed state answers it (returned), or nothing does.
    std::optional<async::Future<void>> begin(const QString &operation, const QString &line);
    async::Future<void> finish(const QString &operation);

    QStringList calls_;
    AudioReleaseMode mode_ = AudioReleaseMode::stop;
    double volume_ = 1.0;
    std::optional<AudioSource> source_;
    bool playing_ = false;
    async::Duration seekedTo_{};
    std::optional<async::Duration> duration_;
    bool disposed_ = false;
    std::map<QString, std::exception_ptr> failures_;
    std::vector<QString> holds_;
    std::deque<async::Completer<void>> held_;
    std::vector<std::optional<async::Duration>> positions_;
    std::size_t nextPosition_ = 0;
    async::StreamController<PlaybackCompleted> completions_{async::Delivery::asynchronous};
    std::optional<async::Future<void>> disposal_;
};

class FakeAudioPlayers {
public:
    // Each call makes a new FakeAudioPlayer; the factory must not outlive this object.
    AudioPlayerFactory factory();

    std::size_t count() const { return players_.size(); }
    FakeAudioPlayer &player(std::size_t index) const { return *players_.at(index); }

private:
    std::vector<std::shared_ptr<FakeAudioPlayer>> players_;
};

}  // namespace vexo::audio
