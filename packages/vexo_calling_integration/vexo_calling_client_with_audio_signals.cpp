#include "vexo_calling_integration/vexo_calling_client_with_audio_signals.h"

#include "platform/audio/qt_audio_player.h"
#include "vexo_calling_integration/lazy_audio_player.h"

namespace vexo {

VexoCallingClientWithAudioSignals VexoCallingClientWithAudioSignals::create(
    VexoCallingAudioSignalsConfiguration configuration, const RtcMediaEngineFactory &mediaEngineFactory,
    RuntimeCallingClient::DiagnosticCallback onDiagnostic, CallingRuntime &runtime,
    const audio::AudioPlayerFactory &audioPlayers) {
    auto audioSignals = std::make_unique<VexoCallingAudioSignals>(audioPlayers, std::move(configuration));
    VexoCallingAudioSignals *ringer = audioSignals.get();
    auto client = RuntimeCallingClient::create(mediaEngineFactory, std::move(onDiagnostic),
                                               std::move(audioSignals), runtime);
    return VexoCallingClientWithAudioSignals(std::move(client), ringer);
}

VexoCallingClientWithAudioSignals VexoCallingClientWithAudioSignals::create(
    VexoCallingAudioSignalsConfiguration configuration, const RtcMediaEngineFactory &mediaEngineFactory,
    RuntimeCallingClient::DiagnosticCallback onDiagnostic, CallingRuntime &runtime) {
    // The calling client is made before the first window is drawn: its players make the playback
    // backend at their first sound.
    return create(std::move(configuration), mediaEngineFactory, std::move(onDiagnostic), runtime,
                  lazyAudioPlayers(audio::qtAudioPlayers()));
}

void VexoCallingClientWithAudioSignals::attachController(
    const VexoCallingControllerEvents &controller) const {
    audioSignals_->attach(controller.integrationEvents(), controller);
}

}  // namespace vexo
