#pragma once

// The call sounds of one scope: the ring of incoming calls (this is the calling client's
// IncomingCallRinger) on a ringtone player, and one-shot signals on a signal player of their own, so
// that a signal plays over the ring.
//   - Ring starts and stops and configuration updates run one at a time on the ring queue, signals on
//     the signal queue; a step runs after the previous one whatever its outcome. A restart with a new
//     sound therefore never overtakes a ring stop.
//   - The ring plays, looping, while at least one call rings: the first ringing call starts it, the
//     last stop ends it. A start that fails leaves its call not ringing and fails; so does a failing stop.
//   - playSignal() and updateConfiguration() swallow playback failures; they, and ring starts, fail
//     with StateError "Calling audio signals are disposed." once disposed; a ring stop then does nothing.
//   - Once attached to a calling controller, each call that ends sounds once: the successful end after
//     a conversation, else the unsuccessful one; an incoming call that never rang here ends silently,
//     and calls already ended at attach make no sound. A talk message plays conversationStarted and
//     an SOS message userMessageReceived.
//   - dispose() (once) waits for both queues, then disposes the ringtone player and the signal player.
// Use it on the UI thread. The two players come from the audio playback factory, ringtone first.
//
//     VexoCallingAudioSignals sounds(audio::qtAudioPlayers(), settings.audioSignals);
//     co_await sounds.startIncomingCallRing(IncomingCallRingRequest{callId});
//     sounds.playSignal(VexoCallingAudioSignalKind::conversationStarted, sounds.configuration());
//     sounds.attach(controller.integrationEvents(), controller);
//     co_await sounds.dispose();

#include <memory>
#include <optional>
#include <unordered_set>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/serial_chain.h"
#include "platform/audio/audio_player.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/incoming_call_ringer.h"
#include "vexo_calling_integration/controller/vexo_calling_controller_events.h"
#include "vexo_calling_integration/vexo_calling_audio_player.h"
#include "vexo_calling_integration/vexo_calling_audio_signal_kind.h"
#include "vexo_calling_integration/vexo_calling_audio_signals_configuration.h"

namespace vexo {

class VexoCallingAudioSignals final : public IncomingCallRinger {
public:
    explicit VexoCallingAudioSignals(const audio::AudioPlayerFactory &audioPlayers,
                                     VexoCallingAudioSignalsConfiguration configuration = {});
    VexoCallingAudioSignals(std::unique_ptr<VexoCallingAudioPlayer> ringtonePlayer,
                            std::unique_ptr<VexoCallingAudioPlayer> signalPlayer,
                            VexoCallingAudioSignalsConfiguration configuration = {});
    ~VexoCallingAudioSignals() override;
    VexoCallingAudioSignals(const VexoCallingAudioSignals &) = delete;
    VexoCallingAudioSignals &operator=(const VexoCallingAudioSignals &) = delete;

    const VexoCallingAudioSignalsConfiguration &configuration() const { return configuration_; }
    bool isDisposed() const { return disposed_; }

    async::Future<void> startIncomingCallRing(IncomingCallRingRequest request) override;
    async::Future<void> stopIncomingCallRing(CallId callId) override;
    // Stores a configuration that differs from the current one and, while a call rings, starts the
    // ring again with its sound and volume.
    async::Future<void> updateConfiguration(VexoCallingAudioSignalsConfiguration configuration);
    // Plays `kind` of `configuration` once on the signal player.
    async::Future<void> playSignal(VexoCallingAudioSignalKind kind,
                                   VexoCallingAudioSignalsConfiguration configuration);
    // Follows the controller's view states and `integrationEvents` from now on. Throws StateError
    // "Calling audio signals are disposed." once disposed and "Calling audio signals are already
    // attached." the second time.
    void attach(async::Stream<VexoCallingIntegrationEvent> integrationEvents,
                const VexoCallingControllerEvents &controller);
    async::Future<void> dispose() override;

private:
    void onViewState(const VexoCallingViewState &state);
    void onIntegrationEvent(const VexoCallingIntegrationEvent &event);
    async::Future<void> startRing(CallId callId);
    async::Future<void> stopRing(CallId callId);
    async::Future<void> restartRing(VexoCallingAudioSignalsConfiguration configuration);
    async::Future<void> playSignalNow(VexoCallingAudioSignalKind kind,
                                      VexoCallingAudioSignalsConfiguration configuration);
    async::Future<void> disposeOnce();

    std::unique_ptr<VexoCallingAudioPlayer> ringtonePlayer_;
    std::unique_ptr<VexoCallingAudioPlayer> signalPlayer_;
    VexoCallingAudioSignalsConfiguration configuration_;
    std::unordered_set<CallId> ringingCalls_;
    // Followed by the view states of the calling controller once attached: which incoming calls rang
    // here, and which ended calls have had their signal.
    std::unordered_set<CallId> callsThatRang_;
    std::unordered_set<CallId> signalledEndedCalls_;
    async::SerialChain ringQueue_;
    async::SerialChain signalQueue_;
    bool attached_ = false;
    bool disposed_ = false;
    std::optional<async::Future<void>> disposal_;
    async::Lifetime lifetime_;
    async::Alive alive_;
};

}  // namespace vexo
