#pragma once

// The calling client as call control sees it: one CallingSnapshot replaced on every change, one
// event per replacement on `events` (delivered asynchronously, in order), and the operations that
// register, place, answer, hold, transfer and end calls. Every operation completes asynchronously;
// a refusal is first announced as a CallingFailureEvent and then fails the operation with a
// CallingException. Use it on the application's thread only.
//
//     co_await client.start(configuration);
//     const CallId id = co_await client.startOutgoingCall(CallTarget("sip:bob@pbx"), OutgoingCallOptions());
//     co_await client.setCallHeld(id, true);

#include <QString>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/call_target.h"
#include "vexo_calling/contracts/calling_configuration.h"
#include "vexo_calling/contracts/calling_event.h"
#include "vexo_calling/contracts/calling_message_channel.h"
#include "vexo_calling/contracts/calling_snapshot.h"
#include "vexo_calling/contracts/incoming_call_admission_policy.h"
#include "vexo_calling/contracts/outgoing_call_options.h"

namespace vexo {

class CallingClient {
public:
    virtual ~CallingClient() = default;

    virtual const CallingSnapshot &snapshot() const = 0;
    virtual async::Stream<CallingEvent> events() const = 0;
    virtual CallingMessageChannel &messages() = 0;

    // Registers with the SIP service; a start in flight is shared.
    virtual async::Future<void> start(CallingConfiguration configuration) = 0;
    // Ends every live call locally and stops the registration; a stop in flight is shared.
    virtual async::Future<void> stopRegistration() = 0;
    virtual async::Future<void> setIncomingCallAdmissionPolicy(IncomingCallAdmissionPolicy policy) = 0;

    virtual async::Future<CallId> startOutgoingCall(CallTarget target, OutgoingCallOptions options) = 0;
    virtual async::Future<void> answer(CallId callId) = 0;
    virtual async::Future<void> reject(CallId callId) = 0;
    virtual async::Future<void> hangup(CallId callId) = 0;
    virtual async::Future<void> setCallHeld(CallId callId, bool held) = 0;
    virtual async::Future<void> swapCalls(CallId activeCallId, CallId heldCallId) = 0;
    // The held call is the primary call, the active one the consultation call.
    virtual async::Future<void> attendedTransfer(CallId activeCallId, CallId heldCallId) = 0;
    virtual async::Future<void> sendDtmf(CallId callId, QString tones) = 0;
    virtual async::Future<void> setMicrophoneMuted(bool muted) = 0;

    virtual async::Future<void> dispose() = 0;
};

}  // namespace vexo
