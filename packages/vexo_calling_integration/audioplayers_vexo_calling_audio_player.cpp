#include "vexo_calling_integration/audioplayers_vexo_calling_audio_player.h"

#include <algorithm>
#include <cmath>

#include "platform/errors/errors.h"
#include "vexo_calling_integration/vexo_calling_sound_source.h"

namespace vexo {

AudioplayersVexoCallingAudioPlayer::AudioplayersVexoCallingAudioPlayer(
    std::unique_ptr<audio::AudioPlayer> player)
    : player_(std::move(player)) {}

AudioplayersVexoCallingAudioPlayer::~AudioplayersVexoCallingAudioPlayer() = default;

async::Future<void> AudioplayersVexoCallingAudioPlayer::play(QString path, bool loop, double volume) {
    if (disposed_) throw StateError(QStringLiteral("Calling audio player is disposed."));
    const auto alive = alive_.token();
    co_await player_->stop();
    if (!alive || disposed_) co_return;
    co_await player_->release();
    if (!alive || disposed_ || path.isEmpty()) co_return;
    co_await player_->setReleaseMode(loop ? audio::AudioReleaseMode::loop : audio::AudioReleaseMode::stop);
    if (!alive || disposed_) co_return;
    co_await player_->setVolume(std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0));
    if (!alive || disposed_) co_return;
    co_await player_->setSource(*vexoCallingSoundSource(path));
    // A dispose meanwhile has stopped the audio player; starting it again would outlive the owner.
    if (!alive || disposed_) co_return;
    co_await player_->start();
}

async::Future<void> AudioplayersVexoCallingAudioPlayer::stop() {
    if (disposed_) co_return;
    const auto alive = alive_.token();
    co_await player_->stop();
    if (!alive || disposed_) co_return;
    co_await player_->release();
}

async::Future<void> AudioplayersVexoCallingAudioPlayer::dispose() {
    if (!disposal_) disposal_ = disposeOnce();
    return *disposal_;
}

async::Future<void> AudioplayersVexoCallingAudioPlayer::disposeOnce() {
    disposed_ = true;
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        co_await player_->stop();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    // Disposed also when the stop failed: nothing else will release the audio player.
    co_await player_->dispose();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace vexo
