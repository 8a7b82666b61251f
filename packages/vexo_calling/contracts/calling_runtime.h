#pragma once

// The application's handle on the SIP engine, which runs on a worker thread of its own. Every
// operation but the accessors becomes one command to the worker and completes with its reply. A
// failed command arrives as a CallingException carrying the worker's CallingFailure, a late reply
// as an async::TimeoutError, and a runtime that is not running or disposed as a StateError
// ("Calling runtime is not running.", "Calling runtime is disposed."). Use it on the application's
// thread only.
//
//     co_await runtime.start();
//     co_await runtime.registerWith(configuration);
//     co_await runtime.sendCommand(u"sendDtmf"_s, std::chrono::seconds(120),
//                                  {{u"callId"_s, callId.value()}, {u"tone"_s, u"5"_s}});

#include <QString>
#include <chrono>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/value/value.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/call_signaling_event.h"
#include "vexo_calling/contracts/call_snapshot.h"
#include "vexo_calling/contracts/call_target.h"
#include "vexo_calling/contracts/calling_configuration.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_calling/contracts/calling_message_request.h"
#include "vexo_calling/contracts/calling_runtime_state.h"
#include "vexo_calling/contracts/incoming_call_admission_policy.h"
#include "vexo_calling/contracts/incoming_calling_message.h"
#include "vexo_calling/contracts/outgoing_call_options.h"
#include "vexo_calling/contracts/registration_snapshot.h"
#include "vexo_calling/contracts/session_description.h"
#include "vexo_calling/contracts/signaling_connection_snapshot.h"

namespace vexo {

// The values of a command after its "type" and "requestId", in the order they are sent.
using CallingRuntimeCommandValues = std::vector<value::ValueMap::Entry>;

class CallingRuntime {
public:
    virtual ~CallingRuntime() = default;

    virtual CallingRuntimeState state() const = 0;
    // The latest registration snapshot the worker reported; the stopped snapshot before the first
    // start and again after a shutdown.
    virtual const RegistrationSnapshot &registrationSnapshot() const = 0;

    // Broadcast streams; an event nobody listens to is lost.
    virtual async::Stream<CallingDiagnostic> diagnostics() const = 0;
    virtual async::Stream<RegistrationSnapshot> registrationSnapshots() const = 0;
    virtual async::Stream<SignalingConnectionSnapshot> signalingConnectionSnapshots() const = 0;
    virtual async::Stream<CallSignalingEvent> callSignalingEvents() const = 0;
    virtual async::Stream<IncomingCallingMessage> incomingMessages() const = 0;

    // Completes once the worker is running; a start in flight is shared.
    virtual async::Future<void> start() = 0;
    virtual async::Future<void> registerWith(CallingConfiguration configuration) = 0;
    virtual async::Future<void> stopRegistration() = 0;
    virtual async::Future<void> setIncomingCallAdmissionPolicy(IncomingCallAdmissionPolicy policy) = 0;

    virtual async::Future<void> startOutgoingCall(CallId callId, SessionDescription offer,
                                                  OutgoingCallOptions options, CallTarget target) = 0;
    virtual async::Future<void> answerIncomingCall(CallId callId, SessionDescription answer) = 0;
    virtual async::Future<void> rejectIncomingCall(CallId callId, CallRejectReason reason) = 0;
    virtual async::Future<void> cancelCall(CallId callId) = 0;
    virtual async::Future<void> hangupCall(CallId callId) = 0;
    // Waits for the worker's confirmation of the re-offer; a hold whose outcome the worker cannot
    // settle fails with "call.hold_outcome_unknown".
    virtual async::Future<void> setCallHeld(CallId callId, bool held, SessionDescription offer) = 0;
    virtual async::Future<void> sendDtmf(CallId callId, QString tone) = 0;
    virtual async::Future<void> answerRemoteOffer(CallId callId, qint64 cseq, SessionDescription answer) = 0;
    virtual async::Future<void> rejectRemoteOffer(CallId callId, qint64 cseq, QString reasonPhrase,
                                                  int statusCode) = 0;
    virtual async::Future<void> attendedTransfer(CallId primary, CallId consultation) = 0;
    virtual async::Future<CallingMessageReceipt> sendMessage(CallingMessageRequest request) = 0;
    virtual async::Future<CallingRuntimePing> ping() = 0;

    // The plain command every operation above is built on; fails with "Runtime command <type> timed
    // out." after `timeout`.
    virtual async::Future<void> sendCommand(QString type,
                                            std::chrono::microseconds timeout = std::chrono::seconds(5),
                                            CallingRuntimeCommandValues values = {}) = 0;

    // Completes once the worker has stopped; a stop in flight is shared.
    virtual async::Future<void> stop() = 0;
    virtual async::Future<void> dispose() = 0;
};

}  // namespace vexo
