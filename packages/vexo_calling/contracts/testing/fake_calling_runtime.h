#pragma once

// A calling runtime for calling-client tests, on the test's scheduler (virtual time). It keeps the
// runtime's edges: start only from stopped (a start in flight is shared), stop from running or
// failed, commands only while running ("Calling runtime is not running."), "Calling runtime is
// disposed." after dispose, pending commands failed by a stop ("Calling runtime stopped."), and at
// the end of a stop the registration and connection reset to their stopped snapshots (pushed when
// they were not stopped already), so registrationSnapshot() reads as the real one does.
//
// Every start, stop and command is recorded with its values and time-out as the real runtime sends
// it, and answered at once with success unless the test scripts otherwise: fail the next one, hold
// it until released (a held command that outlives its time-out fails with "Runtime command <type>
// timed out."; a held "setCallHeld" first sends "cancelCallHeld" after 185 s and fails with
// "call.hold_outcome_unknown" 40 s later), or run a step just before the answer. A successful
// "register" pushes the connection connected and the registration registered, a successful
// "stopRegistration" the registration stopped, unless autoSnapshots is turned off. Streams deliver
// asynchronously, like the real runtime's.
//
//     FakeCallingRuntime runtime;
//     runtime.holdNext("register");
//     auto started = client->start(configuration);   // ... runtime.isWaiting("register")
//     runtime.release("register");
//     runtime.commandTypes();                          // {"start", "register"}
//     runtime.pushCallEvent({...});

#include <QHash>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/async/stream.h"
#include "platform/async/timer.h"
#include "vexo_calling/contracts/calling_runtime.h"

namespace vexo {

class FakeCallingRuntime : public CallingRuntime {
public:
    struct Command {
        QString type;
        std::chrono::microseconds timeout;
        value::ValueMap values;
    };

    FakeCallingRuntime();
    ~FakeCallingRuntime() override;

    // Every start, stop and command, in the order they were asked for.
    const std::vector<Command> &commands() const { return commands_; }
    QStringList commandTypes() const;
    // The last command of that type; a test failure when there is none.
    const Command &lastCommand(const QString &type) const;
    const std::optional<CallingConfiguration> &lastConfiguration() const { return lastConfiguration_; }
    bool isDisposed() const { return disposed_; }
    // True while anyone listens to one of the five streams.
    bool hasListeners() const;

    // Scripts for the next command of a type ("start", "stop", "register", "hangupCall" ...).
    void failNext(const QString &type, CallingFailure failure);
    void failNextWith(const QString &type, std::exception_ptr error);
    void holdNext(const QString &type);
    // Runs `step` just before the next command of that type is answered (a held one: when released).
    void beforeNextAnswer(const QString &type, std::function<void()> step);
    // Answers the oldest held command of that type: with success, or with the failure.
    void release(const QString &type);
    void releaseWithFailure(const QString &type, CallingFailure failure);
    bool isWaiting(const QString &type) const;
    void setAutoSnapshots(bool on) { autoSnapshots_ = on; }

    // Moves the runtime to a state as a worker failure or a test set-up would.
    void setState(CallingRuntimeState state) { state_ = state; }

    // Publish as the worker's events would; the registration is kept as registrationSnapshot().
    void pushRegistration(RegistrationSnapshot snapshot);
    void pushConnection(SignalingConnectionSnapshot snapshot);
    // The next snapshot of that state: sequence + 1, dated now.
    void pushRegistrationState(RegistrationState state, std::optional<CallingFailure> failure = {});
    void pushConnectionState(SignalingConnectionState state, std::optional<CallingFailure> failure = {});
    void pushCallEvent(CallSignalingEvent event);
    void pushIncomingMessage(IncomingCallingMessage message);
    // A failure of the receiving side on the incoming message stream.
    void pushIncomingMessageError(CallingFailure failure) {
        messages_.addError(CallingException(std::move(failure)));
    }
    // The final status of the next MESSAGE sent (200 unless set); once.
    void answerNextMessageWith(int statusCode) { nextMessageStatus_ = statusCode; }
    void pushDiagnostic(CallingDiagnostic diagnostic);

    CallingRuntimeState state() const override { return state_; }
    const RegistrationSnapshot &registrationSnapshot() const override { return registration_; }
    const SignalingConnectionSnapshot &connectionSnapshot() const { return connection_; }

    async::Stream<CallingDiagnostic> diagnostics() const override { return diagnostics_.stream(); }
    async::Stream<RegistrationSnapshot> registrationSnapshots() const override {
        return registrations_.stream();
    }
    async::Stream<SignalingConnectionSnapshot> signalingConnectionSnapshots() const override {
        return connections_.stream();
    }
    async::Stream<CallSignalingEvent> callSignalingEvents() const override { return callEvents_.stream(); }
    async::Stream<IncomingCallingMessage> incomingMessages() const override { return messages_.stream(); }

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
    struct Script {
        std::exception_ptr error;
        bool hold = false;
        std::function<void()> before;
    };
    struct Held {
        QString type;
        async::Completer<void> answer;
        Script script;
        async::Timer timeout;
        std::uint64_t serial = 0;
    };

    // Records the command and answers it as scripted; `checked` refuses it unless running.
    async::Future<void> answer(Command command, bool checked);
    void settle(async::Completer<void> &answer, Script &script, std::exception_ptr error);
    void expire(std::uint64_t serial);
    void expireHold(std::uint64_t serial, CallId callId);
    std::deque<Held>::iterator findHeld(const QString &type);
    std::optional<async::Future<void>> refusal(bool checked) const;
    void failPending(const std::exception_ptr &error);
    void shutdown();

    std::vector<Command> commands_;
    std::map<QString, Script> scripts_;
    std::deque<Held> held_;
    std::uint64_t nextSerial_ = 0;
    std::optional<CallingConfiguration> lastConfiguration_;
    CallingRuntimeState state_ = CallingRuntimeState::stopped;
    RegistrationSnapshot registration_;
    SignalingConnectionSnapshot connection_;
    bool autoSnapshots_ = true;
    bool disposed_ = false;
    async::Future<void> starting_;
    async::Future<void> stopping_;
    async::StreamController<CallingDiagnostic> diagnostics_{async::Delivery::asynchronous};
    async::StreamController<RegistrationSnapshot> registrations_{async::Delivery::asynchronous};
    async::StreamController<SignalingConnectionSnapshot> connections_{async::Delivery::asynchronous};
    async::StreamController<CallSignalingEvent> callEvents_{async::Delivery::asynchronous};
    async::StreamController<IncomingCallingMessage> messages_{async::Delivery::asynchronous};
    int nextMessageStatus_ = 200;
};

}  // namespace vexo
