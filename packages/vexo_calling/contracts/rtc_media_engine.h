#pragma once

// The media engine that the calling client owns: for each call step it makes or takes SDP and
// drives the native audio of that call. Built once through a factory; the client disposes it.
// Every operation on a call fails with a CallingException: "media.call_not_found" when the call
// has no media, "media.call_closing" while it closes, "media.vexo_engine_disposed" once the engine
// is disposed. A failure of a call's native step is first published as an RtcMediaFailureEvent
// carrying the same CallingFailure, then returned. Use it on the application's thread only.
//
//     auto engine = factory(RtcMediaEngineConfiguration{});
//     SessionDescription offer = co_await engine->createOffer(callId);
//     co_await engine->applyRemoteDescription(callId, answer);

#include <functional>
#include <memory>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/rtc_media_event.h"
#include "vexo_calling/contracts/rtc_native_audio_transition.h"
#include "vexo_calling/contracts/session_description.h"

namespace vexo {

// Carries no settings.
struct RtcMediaEngineConfiguration {};

class RtcMediaEngine {
public:
    virtual ~RtcMediaEngine() = default;

    virtual async::Stream<RtcMediaEvent> events() const = 0;
    // The native engine's own transitions, summarised; for diagnostics only. Closed at dispose.
    virtual async::Stream<RtcNativeAudioTransition> audioTransitions() const = 0;

    // Shared microphone capture for all calls, or per call. Throws "media.audio_capture_mode_in_use"
    // when the mode would change while any call has media; otherwise only stores the mode.
    virtual void setSharedAudioCapture(bool shared) = 0;

    // Throws "media.vexo_engine_disposed" after disposal; nothing else.
    virtual void ensureNotDisposed() const = 0;

    // New media for an outgoing call: the local offer.
    virtual async::Future<SessionDescription> createOffer(CallId callId) = 0;
    // New media for an incoming call: the local answer to `remoteOffer` (must be an offer).
    virtual async::Future<SessionDescription> createAnswer(CallId callId, SessionDescription remoteOffer) = 0;
    // The local re-offer that holds (direction sendonly) or resumes (sendrecv) the call.
    virtual async::Future<SessionDescription> createReoffer(CallId callId, bool held) = 0;
    // Confirms a hold or resume with the remote answer. `ensureCurrent` throws to abort; it is called
    // right before and right after the native step.
    virtual async::Future<void> applyReofferAnswer(CallId callId, std::function<void()> ensureCurrent,
                                                   bool held, SessionDescription localOffer,
                                                   SessionDescription remoteAnswer) = 0;
    // Puts the call's audio back to the confirmed hold state after a failed hold or resume.
    virtual async::Future<void> restoreHeldDirection(CallId callId, bool held) = 0;
    // Answers a remote re-offer on an existing call. May fail with "media.offer_collision" or
    // "media.remote_sdp_rollback_failed".
    virtual async::Future<SessionDescription> answerRemoteOffer(CallId callId,
                                                                SessionDescription remoteOffer) = 0;
    // Installs the remote answer of an outgoing call (early media or final response).
    virtual async::Future<void> applyRemoteDescription(CallId callId, SessionDescription answer) = 0;
    virtual async::Future<void> setMuted(CallId callId, bool muted) = 0;
    // Closes the call's media once; later calls return the same operation; completes at once without
    // media. Throws (before returning) "media.vexo_engine_disposed" after disposal.
    virtual async::Future<void> close(CallId callId) = 0;
    // Disposes the engine once; later calls return the same operation.
    virtual async::Future<void> dispose() = 0;
};

using RtcMediaEngineFactory =
    std::function<std::unique_ptr<RtcMediaEngine>(const RtcMediaEngineConfiguration &)>;

}  // namespace vexo
