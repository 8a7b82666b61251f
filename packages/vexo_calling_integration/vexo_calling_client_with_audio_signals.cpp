#include "vexo_calling_integration/vexo_calling_client_with_audio_signals.h"

#include "platform/audio/qt_audio_player.h"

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
    return create(std::move(configuration), mediaEngineFactory, std::move(onDiagnostic), runtime,
                  audio::qtAudioPlayers());
}

void VexoCallingClientWithAudioSignals::attachController(
    const VexoCallingControllerEvents &controller) const {
    audioSignals_->attach(controller.integrationEvents(), controller);
}

}  // namespace vexo
