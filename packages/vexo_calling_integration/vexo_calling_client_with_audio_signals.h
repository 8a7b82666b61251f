#pragma once

// The calling client of one calling session together with the call sounds that ring for it: the
// audio signals are the client's ringer, so the client owns them and disposes them with itself.
// The signals stay reachable here (to update the sound configuration) for as long as this object
// holds the client.
//
//     auto calling = VexoCallingClientWithAudioSignals::create(settings.audioSignals, engines,
//                                                              onDiagnostic, runtime);
//     co_await calling.client()->start(configuration);
//     calling.attachController(controller);
//     co_await calling.audioSignals().updateConfiguration(next);

#include <memory>

#include "platform/audio/audio_player.h"
#include "vexo_calling/application/runtime_calling_client.h"
#include "vexo_calling_integration/controller/vexo_calling_controller_events.h"
#include "vexo_calling_integration/vexo_calling_audio_signals.h"

namespace vexo {

class VexoCallingClientWithAudioSignals {
public:
    // The audio signals come first (their two players from `audioPlayers`, ringtone first), then the
    // client with them as its ringer.
    static VexoCallingClientWithAudioSignals create(VexoCallingAudioSignalsConfiguration configuration,
                                                    const RtcMediaEngineFactory &mediaEngineFactory,
                                                    RuntimeCallingClient::DiagnosticCallback onDiagnostic,
                                                    CallingRuntime &runtime,
                                                    const audio::AudioPlayerFactory &audioPlayers);
    // As above, with the desktop's audio players.
    static VexoCallingClientWithAudioSignals create(VexoCallingAudioSignalsConfiguration configuration,
                                                    const RtcMediaEngineFactory &mediaEngineFactory,
                                                    RuntimeCallingClient::DiagnosticCallback onDiagnostic,
                                                    CallingRuntime &runtime);

    // Lets the call sounds follow the calling controller made over this client.
    void attachController(const VexoCallingControllerEvents &controller) const;

    const std::shared_ptr<RuntimeCallingClient> &client() const { return client_; }
    VexoCallingAudioSignals &audioSignals() const { return *audioSignals_; }

private:
    VexoCallingClientWithAudioSignals(std::shared_ptr<RuntimeCallingClient> client,
                                      VexoCallingAudioSignals *audioSignals)
        : client_(std::move(client)), audioSignals_(audioSignals) {}

    std::shared_ptr<RuntimeCallingClient> client_;
    VexoCallingAudioSignals *audioSignals_;  // owned by the client as its ringer
};

}  // namespace vexo
