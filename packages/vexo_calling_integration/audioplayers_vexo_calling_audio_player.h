#pragma once

// The call sounds' player over one audio player of the host (platform/audio): each play stops and
// releases what played before, sets the release mode (loop, or stop at the end), the volume clamped
// to 0..1, and the path's source, then starts. A failure of the audio player fails the play or stop.
//
//     AudioplayersVexoCallingAudioPlayer ringtone(audio::qtAudioPlayers()());
//     co_await ringtone.play(configuration.incomingCallPath, true, configuration.incomingCallVolume);

#include <memory>
#include <optional>

#include "platform/async/lifetime.h"
#include "platform/audio/audio_player.h"
#include "vexo_calling_integration/vexo_calling_audio_player.h"

namespace vexo {

class AudioplayersVexoCallingAudioPlayer final : public VexoCallingAudioPlayer {
public:
    explicit AudioplayersVexoCallingAudioPlayer(std::unique_ptr<audio::AudioPlayer> player);
    ~AudioplayersVexoCallingAudioPlayer() override;

    async::Future<void> play(QString path, bool loop, double volume) override;
    async::Future<void> stop() override;
    // Once: stops the audio player and disposes it; later calls return the same future.
    async::Future<void> dispose() override;

private:
    async::Future<void> disposeOnce();

    std::unique_ptr<audio::AudioPlayer> player_;
    bool disposed_ = false;
    std::optional<async::Future<void>> disposal_;
    async::Alive alive_;
};

}  // namespace vexo
