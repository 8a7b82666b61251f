#include "platform/audio/testing/fake_audio_player.h"

#include <algorithm>

namespace vexo::audio {

namespace {

// What the owner holds: the shared fake stays with the factory for the test to inspect.
class FakeAudioPlayerHandle final : public AudioPlayer {
public:
    explicit FakeAudioPlayerHandle(std::shared_ptr<FakeAudioPlayer> player) : player_(std::move(player)) {}

    async::Future<void> setReleaseMode(AudioReleaseMode mode) override {
        return player_->setReleaseMode(mode);
    }
    async::Future<void> setVolume(double volume) override { return player_->setVolume(volume); }
    async::Future<void> setSource(AudioSource source) override {
        return player_->setSource(std::move(source));
    }
    async::Future<void> start() override { return player_->start(); }
    async::Future<void> pause() override { return player_->pause(); }
    async::Future<void> seek(async::Duration position) override { return player_->seek(position); }
    async::Future<void> stop() override { return player_->stop(); }
    async::Future<void> release() override { return player_->release(); }
    async::Future<std::optional<async::Duration>> currentPosition() override {
        return player_->currentPosition();
    }
    async::Future<std::optional<async::Duration>> duration() override { return player_->duration(); }
    async::Stream<PlaybackCompleted> completions() const override { return player_->completions(); }
    async::Future<void> dispose() override { return player_->dispose(); }

private:
    std::shared_ptr<FakeAudioPlayer> player_;
};

}  // namespace

FakeAudioPlayer::FakeAudioPlayer() = default;

std::optional<async::Future<void>> FakeAudioPlayer::begin(const QString &operation, const QString &line) {
    calls_.append(line);
    if (disposed_)
        return async::Future<void>::failed(StateError(QStringLiteral("Audio player is disposed.")));
    if (auto failure = failures_.find(operation); failure != failures_.end()) {
        auto error = failure->second;
        failures_.erase(failure);
        return async::Future<void>::failed(error);
    }
    return std::nullopt;
}

async::Future<void> FakeAudioPlayer::finish(const QString &operation) {
    if (auto hold = std::find(holds_.begin(), holds_.end(), operation); hold != holds_.end()) {
        holds_.erase(hold);
        held_.emplace_back();
        return held_.back().future();
    }
    return async::Future<void>::completed();
}

void FakeAudioPlayer::releaseHeld() {
    while (!held_.empty()) {
        async::Completer<void> completer = std::move(held_.front());
        held_.pop_front();
        completer.complete();
    }
}

void FakeAudioPlayer::scriptPositions(std::vector<std::optional<async::Duration>> positions) {
    positions_ = std::move(positions);
    nextPosition_ = 0;
}

void FakeAudioPlayer::completePlayback() {
    if (disposed_) return;
    if (mode_ == AudioReleaseMode::stop) playing_ = false;
    completions_.add(PlaybackCompleted{});
}

async::Future<void> FakeAudioPlayer::setReleaseMode(AudioReleaseMode mode) {
    const QString line = mode == AudioReleaseMode::loop ? QStringLiteral("setReleaseMode loop")
                                                        : QStringLiteral("setReleaseMode stop");
    if (auto answered = begin(QStringLiteral("setReleaseMode"), line)) return *answered;
    mode_ = mode;
    return finish(QStringLiteral("setReleaseMode"));
}

async::Future<void> FakeAudioPlayer::setVolume(double volume) {
    if (auto answered =
            begin(QStringLiteral("setVolume"), QStringLiteral("setVolume ") + QString::number(volume)))
        return *answered;
    volume_ = volume;
    return finish(QStringLiteral("setVolume"));
}

async::Future<void> FakeAudioPlayer::setSource(AudioSource source) {
    if (auto answered = begin(QStringLiteral("setSource"), QStringLiteral("setSource ") + source.toString()))
        return *answered;
    playing_ = false;
    seekedTo_ = {};
    source_ = std::move(source);
    return finish(QStringLiteral("setSource"));
}

async::Future<void> FakeAudioPlayer::start() {
    if (auto answered = begin(QStringLiteral("start"), QStringLiteral("start"))) return *answered;
    if (source_) playing_ = true;
    return finish(QStringLiteral("start"));
}

async::Future<void> FakeAudioPlayer::pause() {
    if (auto answered = begin(QStringLiteral("pause"), QStringLiteral("pause"))) return *answered;
    playing_ = false;
    return finish(QStringLiteral("pause"));
}

async::Future<void> FakeAudioPlayer::seek(async::Duration position) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(position).count();
    if (auto answered =
            begin(QStringLiteral("seek"), QStringLiteral("seek ") + QString::number(milliseconds)))
        return *answered;
    seekedTo_ = position;
    return finish(QStringLiteral("seek"));
}

async::Future<void> FakeAudioPlayer::stop() {
    if (auto answered = begin(QStringLiteral("stop"), QStringLiteral("stop"))) return *answered;
    playing_ = false;
    seekedTo_ = {};
    return finish(QStringLiteral("stop"));
}

async::Future<void> FakeAudioPlayer::release() {
    if (auto answered = begin(QStringLiteral("release"), QStringLiteral("release"))) return *answered;
    playing_ = false;
    seekedTo_ = {};
    source_.reset();
    return finish(QStringLiteral("release"));
}

async::Future<std::optional<async::Duration>> FakeAudioPlayer::currentPosition() {
    using Result = std::optional<async::Duration>;
    if (auto answered = begin(QStringLiteral("currentPosition"), QStringLiteral("currentPosition"))) {
        return answered->then([]() -> Result { return std::nullopt; });
    }
    Result position;
    if (!positions_.empty()) {
        position = positions_[std::min(nextPosition_, positions_.size() - 1)];
        ++nextPosition_;
    }
    if (std::find(holds_.begin(), holds_.end(), QStringLiteral("currentPosition")) != holds_.end()) {
        return finish(QStringLiteral("currentPosition")).then([position] { return position; });
    }
    return async::Future<Result>::completed(position);
}

async::Future<std::optional<async::Duration>> FakeAudioPlayer::duration() {
    using Result = std::optional<async::Duration>;
    if (auto answered = begin(QStringLiteral("duration"), QStringLiteral("duration"))) {
        return answered->then([]() -> Result { return std::nullopt; });
    }
    return async::Future<Result>::completed(source_ ? duration_ : std::nullopt);
}

async::Stream<PlaybackCompleted> FakeAudioPlayer::completions() const {
    return completions_.stream();
}

async::Future<void> FakeAudioPlayer::dispose() {
    calls_.append(QStringLiteral("dispose"));
    if (disposal_) return *disposal_;
    if (auto failure = failures_.find(QStringLiteral("dispose")); failure != failures_.end()) {
        auto error = failure->second;
        failures_.erase(failure);
        return async::Future<void>::failed(error);
    }
    disposed_ = true;
    playing_ = false;
    source_.reset();
    completions_.close().ignore();
    disposal_ = finish(QStringLiteral("dispose"));
    return *disposal_;
}

AudioPlayerFactory FakeAudioPlayers::factory() {
    return [this]() -> std::unique_ptr<AudioPlayer> {
        players_.push_back(std::make_shared<FakeAudioPlayer>());
        return std::make_unique<FakeAudioPlayerHandle>(players_.back());
    };
}

}  // namespace vexo::audio
