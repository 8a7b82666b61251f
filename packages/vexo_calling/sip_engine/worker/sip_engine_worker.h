#pragma once

// The SIP engine worker: the far end of the runtime protocol, run on a worker thread of its own by
// the application side's calling runtime. It announces "ready" with its command port, decodes every
// command and hands it to its controller (one SipRegistrationRuntimeController over the Beast
// WebSocket client), turns the controller's callbacks into events, answers pings at once, relays
// token answers to its WorkerCallingTokenProvider and ends with "stopped" after "stop".
//   - Snapshots, call events, received MESSAGEs, pongs, token requests and replies are sent at once;
//     only diagnostics wait: at most 100 (the oldest dropped first, and counted in one warning at the
//     next delivery), sent in batches of at most 20, 20 ms after the first one queued. A command's
//     reply is preceded by one batch of what waited.
//   - Commands overlap: each is started as it arrives and answered when it finishes.
//   - After "stop" only token answers are read; everything else is dropped without a reply.
//   - Everything runs on the worker's own loop, and the SIP stack's timers on its scheduler
//     (SystemCallingScheduler follows the current one: on a FakeScheduler under Worker::spawnOn the
//     whole worker runs on virtual time).
//
//     auto worker = worker::Worker::spawn(sipEngineWorkerDebugName, sipEngineWorkerMain,
//                                         messages.sendPort(), {.onError = ..., .onExit = ...});
//     // tests: Worker::spawnOn(scheduler, name, sipEngineWorkerEntry(makeStandIn), host.sendPort())

#include <functional>
#include <memory>

#include "platform/async/future.h"
#include "platform/value/value.h"
#include "platform/worker/worker.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/call_signaling_event.h"
#include "vexo_calling/contracts/call_snapshot.h"
#include "vexo_calling/contracts/call_target.h"
#include "vexo_calling/contracts/calling_configuration.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_calling/contracts/calling_message_request.h"
#include "vexo_calling/contracts/incoming_call_admission_policy.h"
#include "vexo_calling/contracts/incoming_calling_message.h"
#include "vexo_calling/contracts/outgoing_call_options.h"
#include "vexo_calling/contracts/registration_snapshot.h"
#include "vexo_calling/contracts/session_description.h"
#include "vexo_calling/contracts/signaling_connection_snapshot.h"
#include "vexo_calling/sip_engine/auth/worker_calling_token_provider.h"

namespace vexo {

// What the worker drives: the operations of SipRegistrationRuntimeController, each failing by the
// error that the worker maps to the command's failure. Implemented over the real controller by
// sipEngineWorkerMain, and by stand-ins in tests.
class SipEngineWorkerController {
public:
    virtual ~SipEngineWorkerController() = default;

    virtual async::Future<void> registerWith(CallingConfiguration configuration,
                                             CallingSipAuthorizationDiagnosticMode mode) = 0;
    virtual async::Future<void> stop() = 0;
    virtual void setIncomingCallAdmissionPolicy(IncomingCallAdmissionPolicy policy) = 0;
    virtual async::Future<void> startOutgoingCall(CallId callId, CallTarget target, SessionDescription offer,
                                                  OutgoingCallOptions options) = 0;
    virtual async::Future<void> answerIncomingCall(CallId callId, SessionDescription answer) = 0;
    virtual async::Future<void> rejectIncomingCall(CallId callId, CallRejectReason reason) = 0;
    virtual async::Future<void> cancelCall(CallId callId) = 0;
    virtual async::Future<void> hangupCall(CallId callId) = 0;
    virtual async::Future<void> setCallHeld(CallId callId, bool held, SessionDescription offer,
                                            DateTime deadline, qint64 operationId, bool refresh) = 0;
    virtual void cancelCallHeld(const CallId &callId, qint64 operationId) = 0;
    virtual async::Future<void> sendDtmf(CallId callId, QString tone) = 0;
    virtual async::Future<void> answerRemoteOffer(CallId callId, qint64 cseq, SessionDescription answer) = 0;
    virtual async::Future<void> rejectRemoteOffer(CallId callId, qint64 cseq, QString reasonPhrase,
                                                  int statusCode) = 0;
    virtual async::Future<void> attendedTransfer(CallId primary, CallId consultation) = 0;
    virtual async::Future<CallingMessageReceipt> sendMessage(CallingMessageRequest request) = 0;
    virtual async::Future<void> dispose() = 0;
};

// Where the controller's reports go; each is called synchronously inside the change it reports.
struct SipEngineWorkerCallbacks {
    std::function<void(const RegistrationSnapshot &)> onRegistrationSnapshot;
    std::function<void(const SignalingConnectionSnapshot &)> onSignalingConnectionSnapshot;
    std::function<void(const CallSignalingEvent &)> onCallEvent;
    std::function<void(const IncomingCallingMessage &)> onIncomingMessage;
    std::function<void(const CallingDiagnostic &)> onDiagnostic;
};

// Builds the worker's controller once, on the worker's thread, while the worker is made. The token
// provider belongs to the worker and outlives the controller.
using SipEngineWorkerControllerFactory = std::function<std::unique_ptr<SipEngineWorkerController>(
    SipEngineWorkerCallbacks callbacks, WorkerCallingTokenProvider &tokenProvider)>;

// The controller of the real worker: a SipRegistrationRuntimeController whose transports are
// WebSocketSipTransports over the Beast client on the worker's io_context. StateError when the
// current scheduler is not an AsioScheduler.
std::unique_ptr<SipEngineWorkerController> makeSipRegistrationWorkerController(
    SipEngineWorkerCallbacks callbacks, WorkerCallingTokenProvider &tokenProvider);

// The worker's entry: the start message is the application side's message port.
void sipEngineWorkerMain(const value::Value &hostPort);

// The same worker over another controller.
worker::WorkerEntry sipEngineWorkerEntry(SipEngineWorkerControllerFactory makeController);

}  // namespace vexo
