#pragma once

// IsolateCallingRuntime: the application's CallingRuntime. It starts the SIP engine worker on a
// thread of its own, waits 5 s for its "ready" (protocol version 3), turns every operation into one
// command of the runtime protocol with the wait that command allows, decodes the worker's events into
// its streams (and a diagnostic for each significant one), answers the worker's token requests with
// a failure (there is no token source here), and stops the worker with "stop" (180 s, then it is
// killed).
//   - Runs on the application's thread; stream events are delivered asynchronously, in order.
//   - One request counter numbers commands, message sends and pings; it is never reset, so a restart
//     continues the sequence.
//   - A worker error or an unexpected end fails every pending request with that error and leaves the
//     runtime `failed` until stop(); a stop fails them with "Calling runtime stopped.".
//   - An event whose value map cannot be decoded is lost, and its error goes to the scheduler's
//     uncaught-error handler; a "commandFailed" whose failure cannot be decoded settles its request
//     at once with "runtime.invalid_reply" and is reported as an error diagnostic.
//
//     IsolateCallingRuntime runtime;
//     co_await runtime.start();
//     co_await runtime.registerWith(configuration);
//     co_await runtime.dispose();

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/async/lifetime.h"
#include "platform/async/single_flight.h"
#include "platform/async/stream.h"
#include "platform/worker/receive_port.h"
#include "platform/worker/worker.h"
#include "vexo_calling/contracts/calling_runtime.h"
#include "vexo_calling/contracts/calling_scheduler.h"
#include "vexo_calling/runtime_protocol/runtime_messages.h"
#include "vexo_calling/runtime_protocol/runtime_protocol.h"

namespace vexo {

struct IsolateCallingRuntimeOptions {
    // Starts the worker with the runtime's message port as its start message and the runtime's
    // error and exit ports in `options`. Unless given: Worker::spawn of sipEngineWorkerMain, named
    // sipEngineWorkerDebugName. Tests start a scripted worker with Worker::spawnOn instead.
    std::function<worker::Worker(value::Value startMessage, worker::SpawnOptions options)> startWorker;
    // Dates diagnostics, pings and the hold deadline; SystemCallingScheduler::instance() unless given.
    CallingScheduler *scheduler = nullptr;
};

class IsolateCallingRuntime final : public CallingRuntime {
public:
    using Options = IsolateCallingRuntimeOptions;

    // The worker's messages that may wait for this loop at once; past it the worker has run so far
    // ahead (or this loop is so stalled) that the runtime fails, and the worker is killed.
    static constexpr std::size_t maxWaitingWorkerMessages = 10'000;

    explicit IsolateCallingRuntime(Options options = {});
    // Kills a worker that is still running; dispose() first for an orderly end.
    ~IsolateCallingRuntime() override;
    IsolateCallingRuntime(const IsolateCallingRuntime &) = delete;
    IsolateCallingRuntime &operator=(const IsolateCallingRuntime &) = delete;

    CallingRuntimeState state() const override { return state_; }
    const RegistrationSnapshot &registrationSnapshot() const override { return registrationSnapshot_; }

    async::Stream<CallingDiagnostic> diagnostics() const override { return diagnostics_.stream(); }
    async::Stream<RegistrationSnapshot> registrationSnapshots() const override {
        return registrationSnapshots_.stream();
    }
    async::Stream<SignalingConnectionSnapshot> signalingConnectionSnapshots() const override {
        return signalingConnectionSnapshots_.stream();
    }
    async::Stream<CallSignalingEvent> callSignalingEvents() const override {
        return callSignalingEvents_.stream();
    }
    async::Stream<IncomingCallingMessage> incomingMessages() const override {
        return incomingMessages_.stream();
    }

    async::Future<void> start() override;
    async::Future<void> registerWith(CallingConfiguration configuration) override;
    async::Future<void> stopRegistration() override;
    async::Future<void> setIncomingCallAdmissionPolicy(IncomingCallAdmissionPolicy policy) override;
    async::Future<void> startOutgoingCall(CallId callId, SessionDescription offer,
                                          OutgoingCallOptions options, CallTarget target) override;
    async::Future<void> answerIncomingCall(CallId callId, SessionDescription answer) override;
    async::Future<void> rejectIncomingCall(CallId callId, CallRejectReason reason) override;
    async::Future<void> cancelCall(CallId callId) override;
    async::Future<void> hangupCall(CallId callId) override;
    async::Future<void> setCallHeld(CallId callId, bool held, SessionDescription offer) override;
    async::Future<void> sendDtmf(CallId callId, QString tone) override;
    async::Future<void> answerRemoteOffer(CallId callId, qint64 cseq, SessionDescription answer) override;
    async::Future<void> rejectRemoteOffer(CallId callId, qint64 cseq, QString reasonPhrase,
                                          int statusCode) override;
    async::Future<void> attendedTransfer(CallId primary, CallId consultation) override;
    async::Future<CallingMessageReceipt> sendMessage(CallingMessageRequest request) override;
    async::Future<CallingRuntimePing> ping() override;
    async::Future<void> sendCommand(QString type, std::chrono::microseconds timeout = std::chrono::seconds(5),
                                    CallingRuntimeCommandValues values = {}) override;
    async::Future<void> stop() override;
    async::Future<void> dispose() override;

private:
    // The disposed and running checks every request makes; a failure text, or nothing when it may go.
    std::optional<QString> refusal() const;
    async::Future<void> send(const RuntimeCommand &command);
    async::Future<void> runStart();
    async::Future<void> runStop();
    async::Future<void> runDispose();
    async::Future<void> awaitHold(qint64 requestId, CallId callId, async::Future<void> reply,
                                  worker::SendPort port);
    void startWorker();
    void announceRunning();
    void sendStop();

    void openPorts();
    void handleMessage(const value::Value &message);
    void handleWorkerError(const value::Value &report);
    void handleWorkerExit();
    void handleMessageOverflow();
    void handleEvent(const WorkerToApplicationMessage &message);
    void answerTokenRequest(const TokenRequestMessage &request);
    void settleUndecodableFailure(qint64 requestId, std::exception_ptr decodingError);
    void failRuntime(std::exception_ptr error, QString stackTrace);
    void failPending(const std::function<async::AsyncError()> &error);
    void shutdown(bool kill);

    void setState(CallingRuntimeState next);
    void addDiagnostic(CallingDiagnostic diagnostic);
    void reportError(const QString &message, const QString &error, std::optional<QString> stackTrace);
    void reportError(const QString &message, const std::exception_ptr &error);

    async::StreamController<CallingDiagnostic> diagnostics_{async::Delivery::asynchronous};
    async::StreamController<RegistrationSnapshot> registrationSnapshots_{async::Delivery::asynchronous};
    async::StreamController<SignalingConnectionSnapshot> signalingConnectionSnapshots_{
        async::Delivery::asynchronous};
    async::StreamController<CallSignalingEvent> callSignalingEvents_{async::Delivery::asynchronous};
    async::StreamController<IncomingCallingMessage> incomingMessages_{async::Delivery::asynchronous};
    std::map<qint64, async::Completer<CallingRuntimePing>> pendingPings_;
    std::map<qint64, async::Completer<void>> pendingCommands_;
    std::map<qint64, async::Completer<CallingMessageReceipt>> pendingMessages_;
    std::function<worker::Worker(value::Value, worker::SpawnOptions)> startWorker_;
    CallingScheduler &scheduler_;
    CallingRuntimeState state_ = CallingRuntimeState::stopped;
    RegistrationSnapshot registrationSnapshot_;
    SignalingConnectionSnapshot signalingConnectionSnapshot_;
    std::unique_ptr<worker::ReceivePort> messagePort_;
    std::unique_ptr<worker::ReceivePort> errorPort_;
    std::unique_ptr<worker::ReceivePort> exitPort_;
    std::optional<worker::Worker> worker_;
    std::optional<worker::SendPort> commandPort_;
    std::optional<async::Completer<void>> readyCompleter_;
    std::optional<async::Completer<void>> stoppedCompleter_;
    async::SingleFlight<void> starting_;
    async::SingleFlight<void> stopping_;
    async::SingleFlight<void> disposing_;
    bool stopRequested_ = false;
    bool disposed_ = false;
    RuntimeRequestCounter requests_;
    qint64 generation_ = 0;
    async::Alive alive_;
};

}  // namespace vexo
