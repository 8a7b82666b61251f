#pragma once

// The microphone test's recording player over the host's audio playback (platform/audio). Every
// play() gets an audio player of its own, made after the previous one is disposed, so nothing of an
// older playback (its completion, its position) can be mistaken for the current one. Play and stop
// steps run one after another on a queue that a failed step does not block; stop() also stops the
// current audio player at once, without waiting for the queue. The position is asked for while a
// playback runs, one query at a time, 100 ms after the previous answer; a query that has not
// answered within 500 ms yields an absent position, and its late answer is dropped for another.
// Make and use it on the UI thread, with its scheduler current.
//
//     AudioplayersMicrophoneRecordingPlayer player(audio::qtAudioPlayers());
//     co_await player.play(wav);
//     co_await player.dispose();

#include <memory>
#include <optional>

#include "apps/vexo/session/application_microphone_recording_player.h"
#include "platform/async/lifetime.h"
#include "platform/async/serial_chain.h"
#include "platform/async/timer.h"

namespace vexo {

class AudioplayersMicrophoneRecordingPlayer final : public ApplicationMicrophoneRecordingPlayer {
public:
    explicit AudioplayersMicrophoneRecordingPlayer(audio::AudioPlayerFactory audioPlayers);
    ~AudioplayersMicrophoneRecordingPlayer() override;
    AudioplayersMicrophoneRecordingPlayer(const AudioplayersMicrophoneRecordingPlayer &) = delete;
    AudioplayersMicrophoneRecordingPlayer &operator=(const AudioplayersMicrophoneRecordingPlayer &) = delete;

    async::Future<void> play(QByteArray wav) override;
    async::Future<void> stop() override;
    async::Future<void> dispose() override;

    async::Stream<audio::PlaybackCompleted> completions() const override;
    async::Stream<std::optional<async::Duration>> positions() const override;

private:
    using Player = std::shared_ptr<audio::AudioPlayer>;

    async::Future<void> playStep(int generation, QByteArray wav);
    async::Future<void> stopStep(async::Future<void> immediate);
    async::Future<void> disposeOnce();
    async::Future<void> poll(int generation);
    void onCompletion(const std::weak_ptr<audio::AudioPlayer> &from, int generation);
    // Forgets `player` if it is the current one, with its completion subscription.
    void forget(const Player &player);
    bool isCurrent(int generation) const { return !disposed_ && generation == generation_; }
    bool isPlaying(int generation) const { return isCurrent(generation) && playingGeneration_ == generation; }

    async::Scheduler &scheduler_;
    audio::AudioPlayerFactory audioPlayers_;
    Player player_;
    async::StreamSubscription completionSubscription_;
    int generation_ = 0;
    std::optional<int> playingGeneration_;
    async::Timer positionTimer_;
    bool disposed_ = false;
    async::SerialChain queue_;
    std::optional<async::Future<void>> disposal_;
    async::StreamController<audio::PlaybackCompleted> completions_{async::Delivery::synchronous};
    async::StreamController<std::optional<async::Duration>> positions_{async::Delivery::synchronous};
    async::Alive alive_;
};

}  // namespace vexo
