#pragma once

// VexoRtcMediaEngine: the calling client's media engine over the native audio plugin. Each call
// that has media gets one private context, named towards the plugin by a callRef of its own ("1",
// "2", ... per engine, never reused); each operation sends one plugin command and applies its
// proven receipt only while that very context is still the call's, so a close or dispose arriving
// while a command is in flight can never be undone by its late receipt. Calls are admitted only in
// the plugin's multi-call mode with shared capture switched on, and at most eight at once.
//
// Failures are CallingExceptions with "media." codes; an operation that answers a future fails it
// and never throws. Those found before anything is sent (disposed, no such call, capacity, a
// description of the wrong type ...) fail alone; every later one is first published as an
// RtcMediaFailureEvent carrying the same failure.
//
// The plugin's transitions are listened to from construction until dispose (or the plugin's end of
// stream). A call's peer connection reporting "connected" publishes `active`, "failed" the failure
// "media.vexo_peer_failed" (the call itself is the calling client's to end); a capture that fails
// publishes "media.vexo_capture_failed", with the engine's reason, for the call it names or, for the
// shared source, for every call that source feeds. Each call's measured
// microphone level is published only while fresh (at most 0.5 s after its samples were taken,
// counting delivery delay, sample age and 20 ms of clock uncertainty), only from the source and in
// the order the plugin confirmed, and as 0 suppressed while muted or held; once a call has shown a
// level, anything that ends it publishes 0 with the reason's quality. What the meter decided is
// counted per call and published as "media.vexo_capture_meter.summary" at most every 5 s, and at
// once when the call closes or the engine is disposed. Every other transition is passed on,
// summarised, on audioTransitions().
//
//     VexoRtcMediaEngine engine(engine.messenger());
//     engine.setSharedAudioCapture(true);
//     const SessionDescription offer = co_await engine.createOffer(callId);
//     co_await engine.applyRemoteDescription(callId, answer);
//
// Use it on the application's thread. Operations still waiting for the plugin when the engine is
// destroyed complete as cancelled; dispose() first to end the plugin's side as well.

#include <memory>

#include "platform/engine/binary_messenger.h"
#include "vexo_calling/contracts/rtc_media_engine.h"

namespace vexo {

class VexoRtcMediaEngine final : public RtcMediaEngine {
public:
    explicit VexoRtcMediaEngine(engine::BinaryMessenger &messenger);
    ~VexoRtcMediaEngine() override;
    VexoRtcMediaEngine(const VexoRtcMediaEngine &) = delete;
    VexoRtcMediaEngine &operator=(const VexoRtcMediaEngine &) = delete;

    async::Stream<RtcMediaEvent> events() const override;
    async::Stream<RtcNativeAudioTransition> audioTransitions() const override;
    void setSharedAudioCapture(bool shared) override;
    void ensureNotDisposed() const override;

    async::Future<SessionDescription> createOffer(CallId callId) override;
    async::Future<SessionDescription> createAnswer(CallId callId, SessionDescription remoteOffer) override;
    async::Future<SessionDescription> createReoffer(CallId callId, bool held) override;
    async::Future<void> applyReofferAnswer(CallId callId, std::function<void()> ensureCurrent, bool held,
                                           SessionDescription localOffer,
                                           SessionDescription remoteAnswer) override;
    async::Future<void> restoreHeldDirection(CallId callId, bool held) override;
    async::Future<SessionDescription> answerRemoteOffer(CallId callId,
                                                        SessionDescription remoteOffer) override;
    async::Future<void> applyRemoteDescription(CallId callId, SessionDescription answer) override;
    async::Future<void> setMuted(CallId callId, bool muted) override;
    async::Future<void> close(CallId callId) override;
    async::Future<void> dispose() override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The factory the calling client is given: each call makes an engine on `messenger` (the
// program's), which must outlive the engines. The configuration carries nothing to read.
RtcMediaEngineFactory vexoRtcMediaEngineFactory(engine::BinaryMessenger &messenger);

}  // namespace vexo
