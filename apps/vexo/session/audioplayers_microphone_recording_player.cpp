#include "apps/vexo/session/audioplayers_microphone_recording_player.h"

#include <exception>

namespace vexo {

namespace {

using namespace std::chrono_literals;
using Position = std::optional<async::Duration>;

// A position query that takes longer than this counts as unanswered.
constexpr async::Duration positionWatchdog = 500ms;
// From one answer to the next query.
constexpr async::Duration positionInterval = 100ms;

// Stops what plays and lets go of the source.
async::Future<void> stopAndRelease(std::shared_ptr<audio::AudioPlayer> player) {
    co_await player->stop();
    co_await player->release();
}

}  // namespace

AudioplayersMicrophoneRecordingPlayer::AudioplayersMicrophoneRecordingPlayer(
    audio::AudioPlayerFactory audioPlayers)
    : scheduler_(async::Scheduler::current()), audioPlayers_(std::move(audioPlayers)) {}

AudioplayersMicrophoneRecordingPlayer::~AudioplayersMicrophoneRecordingPlayer() = default;

async::Future<void> AudioplayersMicrophoneRecordingPlayer::play(QByteArray wav) {
    const int generation = ++generation_;
    playingGeneration_.reset();
    positionTimer_.cancel();
    // The step may outlive us; it checks first that we are still there.
    return queue_.run(
        [this, alive = alive_.token(), generation, wav = std::move(wav)]() mutable -> async::Future<void> {
            if (!alive) return async::Future<void>::completed();
            return playStep(generation, std::move(wav));
        });
}

async::Future<void> AudioplayersMicrophoneRecordingPlayer::playStep(int generation, QByteArray wav) {
    if (!isCurrent(generation)) co_return;
    const auto alive = alive_.token();
    completionSubscription_ = {};
    if (Player previous = std::exchange(player_, nullptr)) {
        co_await previous->dispose();
        if (!alive) co_return;
    }
    if (!isCurrent(generation)) co_return;

    // The audio player reports nothing of its own accord but its completions: positions are asked for.
    Player player(audioPlayers_());
    player_ = player;
    completionSubscription_ = player->completions().listen(
        alive_.guard([this, from = std::weak_ptr<audio::AudioPlayer>(player),
                      generation](const audio::PlaybackCompleted &) { onCompletion(from, generation); }));

    std::exception_ptr failure;
    try {
        co_await player->setReleaseMode(audio::AudioReleaseMode::stop);
        if (!alive || !isCurrent(generation)) co_return;
        co_await player->setSource(audio::AudioSource::bytes(std::move(wav), QStringLiteral("audio/wav")));
        if (!alive || !isCurrent(generation)) co_return;
        playingGeneration_ = generation;
        co_await player->start();
        if (!alive || !isPlaying(generation)) co_return;
        poll(generation).ignore();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A play that failed leaves no half-started audio player behind.
    if (alive) forget(player);
    auto disposal = player->dispose();
    co_await disposal.catchError([](const std::exception_ptr &) {});
    std::rethrow_exception(failure);
}

void AudioplayersMicrophoneRecordingPlayer::onCompletion(const std::weak_ptr<audio::AudioPlayer> &from,
                                                         int generation) {
    const Player player = from.lock();
    if (!player || player != player_ || !isCurrent(generation)) return;
    playingGeneration_.reset();
    positionTimer_.cancel();
    completions_.add(audio::PlaybackCompleted{});
}

async::Future<void> AudioplayersMicrophoneRecordingPlayer::poll(int generation) {
    const auto alive = alive_.token();
    const Player player = player_;
    if (!player) co_return;
    auto timedOut = std::make_shared<bool>(false);
    async::Timer watchdog = scheduler_.schedule(positionWatchdog, alive_.guard([this, generation, timedOut] {
        if (!isPlaying(generation)) return;
        *timedOut = true;
        positions_.add(std::nullopt);
    }));
    Position position;
    try {
        position = co_await player->currentPosition();
    } catch (...) {
        position.reset();  // unreadable counts as unknown
    }
    if (!alive) co_return;
    watchdog.cancel();
    if (!isPlaying(generation) || player != player_) co_return;
    // A late answer is stale by now: the watchdog has already said the position is unknown.
    positions_.add(*timedOut ? Position() : position);
    // A listener may have stopped, replaced or destroyed us.
    if (!alive || !isPlaying(generation) || player != player_) co_return;
    positionTimer_ = scheduler_.schedule(positionInterval,
                                         alive_.guard([this, generation] { poll(generation).ignore(); }));
}

async::Future<void> AudioplayersMicrophoneRecordingPlayer::stop() {
    ++generation_;
    playingGeneration_.reset();
    positionTimer_.cancel();
    // At once, so that the sound ends now and not after whatever the queue still holds.
    auto immediate = player_ ? stopAndRelease(player_) : async::Future<void>::completed();
    return queue_.run([this, alive = alive_.token(), immediate]() -> async::Future<void> {
        if (!alive) return immediate.catchError([](const std::exception_ptr &) {});
        return stopStep(immediate);
    });
}

async::Future<void> AudioplayersMicrophoneRecordingPlayer::stopStep(async::Future<void> immediate) {
    const auto alive = alive_.token();
    try {
        co_await immediate;
    } catch (...) {
        // Its outcome is decided by the stop below, in queue order.
    }
    if (!alive) co_return;
    const Player player = player_;
    if (!player) co_return;
    std::exception_ptr failure;
    try {
        co_await stopAndRelease(player);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // An audio player that cannot be stopped is not kept: the next play starts from a fresh one.
    if (alive) forget(player);
    auto disposal = player->dispose();
    co_await disposal.catchError([](const std::exception_ptr &) {});
    std::rethrow_exception(failure);
}

void AudioplayersMicrophoneRecordingPlayer::forget(const Player &player) {
    if (player_ != player) return;
    completionSubscription_ = {};
    player_.reset();
}

async::Future<void> AudioplayersMicrophoneRecordingPlayer::dispose() {
    if (!disposal_) disposal_ = disposeOnce();
    return *disposal_;
}

async::Future<void> AudioplayersMicrophoneRecordingPlayer::disposeOnce() {
    disposed_ = true;
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        co_await stop();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    completionSubscription_ = {};
    if (Player player = std::exchange(player_, nullptr)) {
        try {
            co_await player->dispose();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        if (!alive) co_return;
    }
    // Closed whatever failed before: a listener waits for done to let go of us.
    completions_.close().ignore();
    positions_.close().ignore();
    if (failure) std::rethrow_exception(failure);
}

async::Stream<audio::PlaybackCompleted> AudioplayersMicrophoneRecordingPlayer::completions() const {
    return completions_.stream();
}

async::Stream<std::optional<async::Duration>> AudioplayersMicrophoneRecordingPlayer::positions() const {
    return positions_.stream();
}

}  // namespace vexo
