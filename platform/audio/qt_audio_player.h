#pragma once

// QtAudioPlayer: the audio player of the desktop, a QMediaPlayer playing into the default audio
// output through a QAudioOutput. Assets are read from the Qt resources under ":/assets/", bytes
// through an in-memory device. Make and use it on the UI thread, with its scheduler current.
//
//     audio::AudioPlayerFactory players = audio::qtAudioPlayers();
//     auto player = players();
//     co_await player->setSource(audio::AudioSource::localFile("/tmp/tone.wav"));
//     co_await player->start();

#include <memory>

#include "platform/audio/audio_player.h"

namespace vexo::audio {

class QtAudioPlayer final : public AudioPlayer {
public:
    QtAudioPlayer();
    ~QtAudioPlayer() override;
    QtAudioPlayer(const QtAudioPlayer &) = delete;
    QtAudioPlayer &operator=(const QtAudioPlayer &) = delete;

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
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A factory of QtAudioPlayer.
AudioPlayerFactory qtAudioPlayers();

}  // namespace vexo::audio
