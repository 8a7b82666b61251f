// The SIP engine worker on virtual time: Worker::spawnOn runs it on the test's FakeScheduler over a
// stand-in controller whose operations the test settles, so the queue of diagnostics, the dispatcher
// and the stop are seen alone, message by message, as the application side would receive them.
#include "vexo_calling/sip_engine/worker/sip_engine_worker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <map>

#include "platform/async/asio_scheduler.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/errors/errors.h"
#include "platform/worker/receive_port.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"
#include "vexo_calling/runtime_protocol/calling_value_maps.h"
#include "vexo_calling/runtime_protocol/runtime_messages.h"
#include "vexo_calling/runtime_protocol/runtime_protocol.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using async::testing::FailsWith;
using value::Value;
using worker::ReceivePort;
using worker::SendPort;
using worker::Worker;

// What arrives on a port of the application's side.
struct Inbox {
    Inbox() {
        port.listen([this](const Value &message) { messages.push_back(message); });
    }
    SendPort sendPort() const { return port.sendPort(); }
    QStringList types() const {
        QStringList names;
        for (const Value &m : messages) names << (m.isMap() ? m.find("type")->asString() : m.debugText());
        return names;
    }
    ReceivePort port;
    std::vector<Value> messages;
};

// The controller's operations as the test sees them: each call is noted with its arguments and
// waits until the test settles it.
class StandInController final : public SipEngineWorkerController {
public:
    StandInController(SipEngineWorkerCallbacks callbacks, WorkerCallingTokenProvider &tokenProvider)
        : callbacks(std::move(callbacks)), tokenProvider(tokenProvider) {}

    async::Future<void> registerWith(CallingConfiguration configuration,
                                     CallingSipAuthorizationDiagnosticMode mode) override {
        return note("register " + configuration.addressOfRecord().toString() + " " + wireName(mode));
    }
    async::Future<void> stop() override { return note("stop"); }
    void setIncomingCallAdmissionPolicy(IncomingCallAdmissionPolicy policy) override {
        calls.push_back(
            QStringLiteral("setIncomingCallAdmissionPolicy %1").arg(policy.maxConcurrentIncomingCalls));
    }
    async::Future<void> startOutgoingCall(CallId callId, CallTarget target, SessionDescription offer,
                                          OutgoingCallOptions options) override {
        return note("startOutgoingCall " + callId.value() + " " + target.address() + " " +
                    wireName(offer.type()) + " " + QString::number(options.headers().values().size()));
    }
    async::Future<void> answerIncomingCall(CallId callId, SessionDescription) override {
        return note("answerIncomingCall " + callId.value());
    }
    async::Future<void> rejectIncomingCall(CallId callId, CallRejectReason reason) override {
        return note("rejectIncomingCall " + callId.value() + " " + wireName(reason));
    }
    async::Future<void> cancelCall(CallId callId) override { return note("cancelCall " + callId.value()); }
    async::Future<void> hangupCall(CallId callId) override { return note("hangupCall " + callId.value()); }
    async::Future<void> setCallHeld(CallId callId, bool held, SessionDescription, DateTime deadline,
                                    qint64 operationId, bool refresh) override {
        return note(QStringLiteral("setCallHeld %1 %2 %3 %4 %5")
                        .arg(callId.value())
                        .arg(held ? "true" : "false")
                        .arg(deadline.toIso8601String())
                        .arg(operationId)
                        .arg(refresh ? "true" : "false"));
    }
    void cancelCallHeld(const CallId &callId, qint64 operationId) override {
        calls.push_back(QStringLiteral("cancelCallHeld %1 %2").arg(callId.value()).arg(operationId));
    }
    async::Future<void> sendDtmf(CallId callId, QString tone) override {
        return note("sendDtmf " + callId.value() + " " + tone);
    }
    async::Future<void> answerRemoteOffer(CallId callId, qint64 cseq, SessionDescription) override {
        return note(QStringLiteral("answerRemoteOffer %1 %2").arg(callId.value()).arg(cseq));
    }
    async::Future<void> rejectRemoteOffer(CallId callId, qint64 cseq, QString reasonPhrase,
                                          int statusCode) override {
        return note(QStringLiteral("rejectRemoteOffer %1 %2 %3 %4")
                        .arg(callId.value())
                        .arg(cseq)
                        .arg(reasonPhrase)
                        .arg(statusCode));
    }
    async::Future<void> attendedTransfer(CallId primary, CallId consultation) override {
        return note("attendedTransfer " + primary.value() + " " + consultation.value());
    }
    async::Future<CallingMessageReceipt> sendMessage(CallingMessageRequest request) override {
        calls.push_back("sendMessage " + request.recipient().value());
        return messages.emplace_back().future();
    }
    async::Future<void> dispose() override { return note("dispose"); }

    // The completion of the latest call whose text starts with `prefix`.
    async::Completer<void> &pending(const QString &prefix) {
        for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
            if (it->first.startsWith(prefix)) return it->second;
        }
        ADD_FAILURE() << "no call " << prefix.toStdString();
        static async::Completer<void> none;
        return none;
    }

    void diagnose(int count, const QString &prefix = QStringLiteral("d")) {
        for (int i = 0; i < count; ++i) {
            callbacks.onDiagnostic(
                CallingDiagnostic{.occurredAt = DateTime::fromMicrosecondsSinceEpoch(i, true),
                                  .severity = CallingDiagnosticSeverity::trace,
                                  .category = CallingDiagnosticCategory::sip,
                                  .message = prefix + QString::number(i)});
        }
    }

    SipEngineWorkerCallbacks callbacks;
    WorkerCallingTokenProvider &tokenProvider;
    QStringList calls;
    std::vector<std::pair<QString, async::Completer<void>>> waiting;
    std::deque<async::Completer<CallingMessageReceipt>> messages;

private:
    async::Future<void> note(QString call) {
        calls.push_back(call);
        return waiting.emplace_back(std::move(call), async::Completer<void>()).second.future();
    }
};

// A worker on the test's scheduler after its handshake, with every report of it collected.
struct WorkerOnVirtualTime {
    WorkerOnVirtualTime()
        : worker(Worker::spawnOn(
              scheduler, sipEngineWorkerDebugName,
              sipEngineWorkerEntry(
                  [this](SipEngineWorkerCallbacks callbacks, WorkerCallingTokenProvider &provider) {
                      auto standIn = std::make_unique<StandInController>(std::move(callbacks), provider);
                      controller = standIn.get();
                      return standIn;
                  }),
              host.sendPort(),
              {.onError = errors.sendPort(), .onExit = exits.sendPort(), .exitMessage = "exited"})) {
        run();
        EXPECT_EQ(host.types(), QStringList{"ready"});
        const Value &ready = host.messages.at(0);
        EXPECT_EQ(*ready.find("protocolVersion"), Value(runtimeProtocolVersion));
        commands = ready.find("commandPort")->asPort();
        host.messages.clear();
    }
    ~WorkerOnVirtualTime() { worker.kill(); }

    // Runs what is due now, without moving time.
    void run() { scheduler.advance(0us); }
    void send(Value message) {
        commands->send(std::move(message));
        run();
    }
    static Value command(const char *type, qint64 requestId,
                         std::vector<std::pair<QString, Value>> keys = {}) {
        std::vector<std::pair<QString, Value>> entries{{"type", type}, {"requestId", requestId}};
        for (auto &key : keys) entries.push_back(std::move(key));
        return Value::map(std::move(entries));
    }
    // The message counts of the "diagnostics" batches received so far, and the texts of the others.
    QStringList deliveries() const {
        QStringList out;
        for (const Value &m : host.messages) {
            const QString type = m.find("type")->asString();
            if (type == "diagnostics") {
                out << QStringLiteral("diagnostics %1").arg(m.find("diagnostics")->asList().size());
            } else if (type == "diagnostic") {
                out << "diagnostic " + m.find("diagnostic")->find("message")->asString();
            } else if (const Value *id = m.find("requestId")) {
                out << QStringLiteral("%1 %2").arg(type).arg(id->asInt());
            } else {
                out << type;
            }
        }
        return out;
    }
    QStringList batchMessages(std::size_t index) const {
        QStringList out;
        std::size_t seen = 0;
        for (const Value &m : host.messages) {
            if (m.find("type")->asString() != "diagnostics") continue;
            if (seen++ != index) continue;
            for (const Value &d : m.find("diagnostics")->asList()) out << d.find("message")->asString();
        }
        return out;
    }

    async::FakeScheduler scheduler;
    Inbox host, errors, exits;
    StandInController *controller = nullptr;
    Worker worker;
    std::optional<SendPort> commands;
};

const Value hangup42 = WorkerOnVirtualTime::command("hangupCall", 42, {{"callId", "call-1"}});

TEST(SipEngineWorker,
     OneHundredFiftyDiagnosticsWithinTwentyMillisecondsDropTheOldestFiftyAndFollowInBatchesOfTwenty) {
    WorkerOnVirtualTime w;
    w.controller->diagnose(100);
    w.scheduler.advance(19ms);
    w.controller->diagnose(50, "late");
    w.scheduler.advance(1ms);
    EXPECT_EQ(w.deliveries(), (QStringList{"diagnostic Dropped 50 runtime diagnostics before host delivery.",
                                           "diagnostics 20"}));
    // The oldest 50 went; what is left starts at the 51st, oldest first.
    EXPECT_EQ(w.batchMessages(0).front(), "d50");
    EXPECT_EQ(w.batchMessages(0).back(), "d69");
    const Value &warning = *w.host.messages.at(0).find("diagnostic");
    EXPECT_EQ(*warning.find("severity"), Value("warning"));
    EXPECT_EQ(*warning.find("category"), Value("runtime"));
    EXPECT_EQ(*warning.find("occurredAtMicros"), Value(w.scheduler.now().microsecondsSinceEpoch()));

    for (int batch = 1; batch <= 4; ++batch) {
        w.scheduler.advance(20ms - 1us);
        EXPECT_EQ(w.host.messages.size(), static_cast<std::size_t>(batch + 1)) << batch;
        w.scheduler.advance(1us);
        ASSERT_EQ(w.host.messages.size(), static_cast<std::size_t>(batch + 2)) << batch;
        EXPECT_EQ(w.batchMessages(batch).size(), 20) << batch;
    }
    EXPECT_EQ(w.batchMessages(4).back(), "late49");
    w.scheduler.advance(1s);
    EXPECT_EQ(w.host.messages.size(), 6u);
}

TEST(SipEngineWorker, ASingleDiagnosticIsDeliveredAloneTwentyMillisecondsAfterItWasQueued) {
    WorkerOnVirtualTime w;
    w.scheduler.advance(3ms);
    w.controller->diagnose(1);
    w.scheduler.advance(20ms - 1us);
    EXPECT_TRUE(w.host.messages.empty());
    w.scheduler.advance(1us);
    ASSERT_EQ(w.deliveries(), QStringList{"diagnostics 1"});
    EXPECT_EQ(
        w.host.messages[0].find("diagnostics")->asList()[0],
        encodeCallingDiagnostic(CallingDiagnostic{.occurredAt = DateTime::fromMicrosecondsSinceEpoch(0, true),
                                                  .severity = CallingDiagnosticSeverity::trace,
                                                  .category = CallingDiagnosticCategory::sip,
                                                  .message = "d0"}));
}

TEST(SipEngineWorker, ACommandThatCompletesWhileFiveDiagnosticsWaitSendsThemInOneBatchBeforeItsReply) {
    WorkerOnVirtualTime w;
    w.send(hangup42);
    EXPECT_EQ(w.controller->calls, QStringList{"hangupCall call-1"});
    w.controller->diagnose(5);
    w.scheduler.advance(10ms);
    w.controller->pending("hangupCall").complete();
    w.run();
    EXPECT_EQ(w.deliveries(), (QStringList{"diagnostics 5", "commandCompleted 42"}));
    w.scheduler.advance(1s);  // the flush timer went with the batch
    EXPECT_EQ(w.host.messages.size(), 2u);
}

TEST(SipEngineWorker, StopWithFortyFiveWaitingDiagnosticsSendsTwentyTwentyAndFiveThenStoppedAndEnds) {
    WorkerOnVirtualTime w;
    w.controller->diagnose(45);
    w.send(Value::map({{"type", "stop"}}));
    EXPECT_EQ(w.controller->calls, QStringList{"dispose"});
    EXPECT_TRUE(w.host.messages.empty());
    w.controller->pending("dispose").complete();
    w.run();
    EXPECT_EQ(w.deliveries(), (QStringList{"diagnostics 20", "diagnostics 20", "diagnostics 5", "stopped"}));
    EXPECT_EQ(w.exits.messages, std::vector<Value>{"exited"});
    EXPECT_TRUE(w.errors.messages.empty());
    EXPECT_TRUE(w.worker.waitForEnd(0ms));
    w.scheduler.advance(1s);
    EXPECT_EQ(w.host.messages.size(), 4u);
}

TEST(SipEngineWorker, ADisposeThatFailsEndsTheWorkerWithItsErrorAndNoStopped) {
    WorkerOnVirtualTime w;
    w.send(Value::map({{"type", "stop"}}));
    w.send(Value::map({{"type", "stop"}}));  // a second one does nothing
    EXPECT_EQ(w.controller->calls, QStringList{"dispose"});
    w.controller->pending("dispose").completeError(StateError("The transport would not close."));
    w.run();
    EXPECT_TRUE(w.host.messages.empty()) << w.deliveries().join(", ").toStdString();
    ASSERT_EQ(w.errors.messages.size(), 1u);
    EXPECT_EQ(w.errors.messages[0].asList().at(0), Value("Bad state: The transport would not close."));
    EXPECT_EQ(w.exits.messages, std::vector<Value>{"exited"});
    EXPECT_TRUE(w.worker.waitForEnd(0ms));
}

TEST(SipEngineWorker, AfterStopCommandsGetNoReplyWhileTokenAnswersAreStillHandled) {
    WorkerOnVirtualTime w;
    auto token = w.controller->tokenProvider.requestToken(
        CallingTokenRequest(CallingTokenRequestReason::registration, false));
    w.run();
    ASSERT_EQ(w.deliveries(), QStringList{"tokenRequest 1"});
    const Value request = w.host.messages[0];
    w.host.messages.clear();

    w.send(Value::map({{"type", "stop"}}));
    w.send(hangup42);
    w.send(Value::map({{"type", "ping"}, {"sequence", 3}, {"sentAtMicros", 5}}));
    w.send(Value::map({{"type", "tokenFailure"},
                       {"requestId", *request.find("requestId")},
                       {"tokenGeneration", *request.find("tokenGeneration")},
                       {"tokenFailureCode", "provider_missing"}}));
    EXPECT_THAT(token, FailsWith<StateError>("Dynamic SIP token request failed (provider_missing)."));
    EXPECT_EQ(w.controller->calls, QStringList{"dispose"});
    w.scheduler.advance(200s);
    EXPECT_TRUE(w.host.messages.empty()) << w.deliveries().join(", ").toStdString();
}

TEST(SipEngineWorker, CommandsWithoutAnIntegerRequestIdAreNeitherRunNorAnswered) {
    WorkerOnVirtualTime w;
    const Value configuration = encodeCallingConfiguration(testing::sampleCallingConfiguration());
    w.send(Value::map({{"type", "register"}, {"configuration", configuration}}));
    w.send(Value::map({{"type", "register"}, {"requestId", "1"}, {"configuration", configuration}}));
    w.send(Value::map({{"type", "cancelCallHeld"}, {"requestId", "7"}, {"callId", "call-1"}}));
    w.send(Value::map({{"type", "cancelCallHeld"}, {"requestId", 7}, {"callId", " "}}));
    w.send(Value::map({{"type", "sendMessage"}, {"applicationMessage", 3}}));
    w.send(Value::map({{"type", "noSuchCommand"}, {"requestId", 8}}));
    w.send(Value::list({"register"}));
    w.scheduler.advance(1s);
    EXPECT_TRUE(w.controller->calls.isEmpty()) << w.controller->calls.join(", ").toStdString();
    EXPECT_TRUE(w.host.messages.empty()) << w.deliveries().join(", ").toStdString();

    // A usable one goes to the controller at once and is never answered itself.
    w.send(Value::map({{"type", "cancelCallHeld"}, {"requestId", 7}, {"callId", "call-1"}}));
    EXPECT_EQ(w.controller->calls, QStringList{"cancelCallHeld call-1 7"});
    w.scheduler.advance(1s);
    EXPECT_TRUE(w.host.messages.empty());
}

TEST(SipEngineWorker, OverlappingCommandsReplyInTheOrderTheyFinishAndAPingIsAnsweredMeanwhile) {
    WorkerOnVirtualTime w;
    w.send(WorkerOnVirtualTime::command("hangupCall", 1, {{"callId", "first"}}));
    w.send(WorkerOnVirtualTime::command("hangupCall", 2, {{"callId", "second"}}));
    w.scheduler.advance(2ms);
    w.send(Value::map({{"type", "ping"}, {"sequence", 3}, {"sentAtMicros", 11}}));
    ASSERT_EQ(w.deliveries(), QStringList{"pong"});
    const Value &pong = w.host.messages[0];
    EXPECT_EQ(*pong.find("sequence"), Value(3));
    EXPECT_EQ(*pong.find("sentAtMicros"), Value(11));
    EXPECT_EQ(*pong.find("receivedAtMicros"), Value(w.scheduler.now().microsecondsSinceEpoch()));
    EXPECT_EQ(*pong.find("respondedAtMicros"), Value(w.scheduler.now().microsecondsSinceEpoch()));

    w.controller->pending("hangupCall second").complete();
    w.run();
    w.controller->pending("hangupCall first").completeError(StateError("Call first is gone."));
    w.run();
    EXPECT_EQ(w.deliveries(), (QStringList{"pong", "commandCompleted 2", "commandFailed 1"}));
    EXPECT_EQ(*w.host.messages[2].find("failure"),
              encodeCallingFailure(CallingFailure("runtime.invalid_state", CallingFailureKind::invalidState,
                                                  "Call first is gone.")));
}

TEST(SipEngineWorker, APingsValuesGoBackUnchecked) {
    WorkerOnVirtualTime w;
    w.send(Value::map({{"type", "ping"}, {"sequence", "three"}}));
    ASSERT_EQ(w.deliveries(), QStringList{"pong"});
    EXPECT_EQ(*w.host.messages[0].find("sequence"), Value("three"));
    EXPECT_EQ(*w.host.messages[0].find("sentAtMicros"), Value());
}

TEST(SipEngineWorker, EveryCommandReachesItsControllerOperationDecoded) {
    const Value description =
        encodeSessionDescription(SessionDescription(SessionDescriptionType::offer, "v=0"));
    const DateTime deadline = DateTime::utc(2024, 1, 1, 0, 3);
    struct Case {
        Value command;
        QString call;
    };
    const std::vector<Case> cases{
        {WorkerOnVirtualTime::command(
             "register", 1,
             {{"configuration", encodeCallingConfiguration(testing::sampleCallingConfiguration())},
              {"sipAuthorizationDiagnosticMode", "maskedDynamicRegisterBearerTokenEdges"}}),
         "register " + testing::sampleCallingConfiguration().addressOfRecord().toString() +
             " maskedDynamicRegisterBearerTokenEdges"},
        {WorkerOnVirtualTime::command("stopRegistration", 2), "stop"},
        {WorkerOnVirtualTime::command("startOutgoingCall", 3,
                                      {{"callId", "c"},
                                       {"target", encodeCallTarget(CallTarget("sip:bob@example.org"))},
                                       {"description", description},
                                       {"headers", Value::map({{"X-Queue", Value::list({"7"})}})}}),
         "startOutgoingCall c sip:bob@example.org offer 1"},
        {WorkerOnVirtualTime::command("answerIncomingCall", 4,
                                      {{"callId", "c"}, {"description", description}}),
         "answerIncomingCall c"},
        {WorkerOnVirtualTime::command("rejectIncomingCall", 5, {{"callId", "c"}, {"rejectReason", "busy"}}),
         "rejectIncomingCall c busy"},
        {WorkerOnVirtualTime::command("cancelCall", 6, {{"callId", "c"}}), "cancelCall c"},
        {WorkerOnVirtualTime::command("setCallHeld", 7,
                                      {{"callId", "c"},
                                       {"description", description},
                                       {"held", true},
                                       {"refresh", false},
                                       {"operationDeadlineMicros", deadline.microsecondsSinceEpoch()}}),
         "setCallHeld c true 2024-01-01T00:03:00.000Z 7 false"},
        {WorkerOnVirtualTime::command("sendDtmf", 8, {{"callId", "c"}, {"tone", "#"}}), "sendDtmf c #"},
        {WorkerOnVirtualTime::command(
             "answerRemoteOffer", 9,
             {{"callId", "c"}, {"remoteOfferCSeq", 12}, {"description", description}}),
         "answerRemoteOffer c 12"},
        {WorkerOnVirtualTime::command(
             "rejectRemoteOffer", 10,
             {{"callId", "c"}, {"remoteOfferCSeq", 13}, {"statusCode", 488}, {"reason", "Not Here"}}),
         "rejectRemoteOffer c 13 Not Here 488"},
        {WorkerOnVirtualTime::command("attendedTransfer", 11,
                                      {{"primaryCallId", "a"}, {"consultationCallId", "b"}}),
         "attendedTransfer a b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call.toStdString());
        WorkerOnVirtualTime w;
        w.send(c.command);
        ASSERT_EQ(w.controller->calls, QStringList{c.call});
        EXPECT_TRUE(w.host.messages.empty());
        w.controller->waiting.back().second.complete();
        w.run();
        EXPECT_EQ(
            w.deliveries(),
            QStringList{QStringLiteral("commandCompleted %1").arg(c.command.find("requestId")->asInt())});
    }
}

TEST(SipEngineWorker, AnAdmissionPolicyIsAppliedAtOnceAndAMessageIsAnsweredWithItsReceipt) {
    WorkerOnVirtualTime w;
    w.send(WorkerOnVirtualTime::command(
        "setIncomingCallAdmissionPolicy", 1,
        {{"policy", encodeIncomingCallAdmissionPolicy(
                        IncomingCallAdmissionPolicy(true, IncomingCallRejectionReason::busy, 2, false))}}));
    EXPECT_EQ(w.controller->calls.size(), 1);
    EXPECT_EQ(w.deliveries(), QStringList{"commandCompleted 1"});

    const CallingMessageRequest request(CallingMessageAddress("sip:bob@example.org"), "hi", "text/plain");
    w.send(WorkerOnVirtualTime::command("sendMessage", 2,
                                        {{"applicationMessage", encodeCallingMessageRequest(request)}}));
    w.controller->diagnose(2);
    const CallingMessageReceipt receipt{
        .id = "m1", .request = request, .completedAt = w.scheduler.now().toUtc()};
    w.controller->messages.back().complete(receipt);
    w.run();
    ASSERT_EQ(w.deliveries(), (QStringList{"commandCompleted 1", "diagnostics 2", "messageReceipt 2"}));
    EXPECT_EQ(*w.host.messages[2].find("receipt"), encodeCallingMessageReceipt(receipt));

    w.send(WorkerOnVirtualTime::command("sendMessage", 3,
                                        {{"applicationMessage", encodeCallingMessageRequest(request)}}));
    w.controller->messages.back().completeError(CallingException::of(
        "message.registration_required", CallingFailureKind::invalidState, "Register first."));
    w.run();
    ASSERT_EQ(w.deliveries().back(), "commandFailed 3");
    EXPECT_EQ(*w.host.messages.back().find("failure")->find("code"), Value("message.registration_required"));
}

TEST(SipEngineWorker, AFailedCommandIsAnsweredWithTheFailureItsErrorMapsTo) {
    struct Case {
        const char *name;
        std::exception_ptr error;
        CallingFailure failure;
    };
    const CallingFailure own("call.not_found", CallingFailureKind::notFound, "Call c does not exist.", true,
                             TextMap{{"callId", "c"}});
    const CallingFailure invalidCommand("runtime.invalid_command", CallingFailureKind::protocol,
                                        "The SIP runtime command is invalid.");
    const CallingFailure registrationFailed("registration.failed", CallingFailureKind::registration,
                                            "SIP registration failed. See the registration snapshot.");
    const std::vector<Case> cases{
        {"calling exception", std::make_exception_ptr(CallingException(own)), own},
        {"state error", std::make_exception_ptr(StateError("Not now.")),
         CallingFailure("runtime.invalid_state", CallingFailureKind::invalidState, "Not now.")},
        {"format error", std::make_exception_ptr(FormatError("Bad.")), invalidCommand},
        {"argument error", std::make_exception_ptr(ArgumentError("Bad.", "x")), invalidCommand},
        {"range error", std::make_exception_ptr(RangeError::value(3, "n")), invalidCommand},
        {"index error", std::make_exception_ptr(IndexError(5, 3)), invalidCommand},
        {"time-out", std::make_exception_ptr(TimeoutError("Late.")), registrationFailed},
        {"other", std::make_exception_ptr(std::runtime_error("boom")), registrationFailed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkerOnVirtualTime w;
        w.send(hangup42);
        w.controller->pending("hangupCall").completeError(c.error);
        w.run();
        ASSERT_EQ(w.deliveries(), QStringList{"commandFailed 42"});
        EXPECT_EQ(*w.host.messages[0].find("failure"), encodeCallingFailure(c.failure));
        EXPECT_EQ(encodeCallingFailure(runtimeCommandFailure(c.error)), encodeCallingFailure(c.failure));
    }
}

TEST(SipEngineWorker, MalformedCommandsAreAnsweredAsInvalidAndTheWorkerCarriesOn) {
    const Value invalid = encodeCallingFailure(CallingFailure(
        "runtime.invalid_command", CallingFailureKind::protocol, "The SIP runtime command is invalid."));
    for (const Value &command : std::vector<Value>{
             WorkerOnVirtualTime::command("rejectIncomingCall", 5,
                                          {{"callId", "c"}, {"rejectReason", "rude"}}),
             WorkerOnVirtualTime::command("cancelCall", 5, {{"callId", "  "}}),
             WorkerOnVirtualTime::command("register", 5),
             WorkerOnVirtualTime::command("sendMessage", 5, {{"applicationMessage", "hi"}}),
             WorkerOnVirtualTime::command("startOutgoingCall", 5,
                                          {{"callId", "c"},
                                           {"target", encodeCallTarget(CallTarget("sip:bob@example.org"))},
                                           {"description", encodeSessionDescription(SessionDescription(
                                                               SessionDescriptionType::offer, "v=0"))},
                                           {"headers", Value::map({{"via", Value::list({"x"})}})}}),
             WorkerOnVirtualTime::command("rejectRemoteOffer", 5,
                                          {{"callId", "c"},
                                           {"remoteOfferCSeq", 1},
                                           {"statusCode", qint64{1} << 32 | 488},
                                           {"reason", "x"}}),
         }) {
        SCOPED_TRACE(command.debugText().toStdString());
        WorkerOnVirtualTime w;
        w.send(command);
        EXPECT_TRUE(w.controller->calls.isEmpty()) << w.controller->calls.join(", ").toStdString();
        ASSERT_EQ(w.deliveries(), QStringList{"commandFailed 5"});
        EXPECT_EQ(*w.host.messages[0].find("failure"), invalid);
        w.send(hangup42);
        EXPECT_EQ(w.controller->calls, QStringList{"hangupCall call-1"});
    }
}

TEST(SipEngineWorker, ControllerReportsOtherThanDiagnosticsAreSentAtOnce) {
    WorkerOnVirtualTime w;
    w.controller->diagnose(1);
    const RegistrationSnapshot registration{.state = RegistrationState::registering, .sequence = 2};
    w.controller->callbacks.onRegistrationSnapshot(registration);
    w.controller->callbacks.onSignalingConnectionSnapshot(
        SignalingConnectionSnapshot{.state = SignalingConnectionState::connected, .sequence = 1});
    w.run();
    EXPECT_EQ(w.deliveries(), (QStringList{"registrationSnapshot", "signalingConnectionSnapshot"}));
    EXPECT_EQ(*w.host.messages[0].find("snapshot"), encodeRegistrationSnapshot(registration));
    w.scheduler.advance(20ms);
    EXPECT_EQ(w.deliveries().back(), "diagnostics 1");
}

// The application's side of a conversation with a worker on its own thread: a real loop, waited on
// with a bound.
struct ThreadLoop {
    bool runUntil(const std::function<bool()> &done) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < until) context.run_one_for(50ms);
        return done();
    }
    boost::asio::io_context context;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> busy =
        boost::asio::make_work_guard(context);
    async::AsioScheduler scheduler{context};
    async::Scheduler::CurrentScope current{scheduler};
};

TEST(SipEngineWorkerThread, TheRealWorkerAnnouncesItselfAnswersAPingAndEndsAfterStopped) {
    ThreadLoop loop;
    Inbox host, errors, exits;
    Worker worker =
        Worker::spawn(sipEngineWorkerDebugName, sipEngineWorkerMain, host.sendPort(),
                      {.onError = errors.sendPort(), .onExit = exits.sendPort(), .exitMessage = "exited"});
    ASSERT_TRUE(loop.runUntil([&] { return !host.messages.empty(); }));
    ASSERT_EQ(host.types(), QStringList{"ready"});
    const SendPort commands = host.messages[0].find("commandPort")->asPort();

    commands.send(Value::map({{"type", "ping"}, {"sequence", 1}, {"sentAtMicros", 5}}));
    commands.send(WorkerOnVirtualTime::command("hangupCall", 2, {{"callId", "c"}}));
    commands.send(Value::map({{"type", "stop"}}));
    ASSERT_TRUE(loop.runUntil([&] { return !exits.messages.empty(); }))
        << host.types().join(", ").toStdString();
    EXPECT_EQ(host.types(), (QStringList{"ready", "pong", "commandFailed", "stopped"}));
    EXPECT_EQ(*host.messages[2].find("failure")->find("code"), Value("runtime.invalid_state"));
    EXPECT_TRUE(errors.messages.empty());
    EXPECT_TRUE(worker.waitForEnd(10s));
}

}  // namespace
}  // namespace vexo
