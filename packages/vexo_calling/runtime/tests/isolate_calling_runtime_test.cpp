// The calling runtime on virtual time against a scripted worker: the runtime starts a worker on the
// test's FakeScheduler that only stays alive, and the test plays the worker's side of the protocol
// itself, on the ports the runtime handed over, message by message.
#include "vexo_calling/runtime/isolate_calling_runtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"
#include "vexo_calling/runtime_protocol/calling_value_maps.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using async::testing::Completes;
using async::testing::CompletesWith;
using async::testing::FailsWith;
using async::testing::IsPending;
using async::testing::outcomeText;
using value::Value;
using worker::ReceivePort;
using worker::SendPort;
using worker::Worker;

struct Inbox {
    Inbox() {
        port.listen([this](const Value &message) { messages.push_back(message); });
    }
    SendPort sendPort() const { return port.sendPort(); }
    QStringList types() const {
        QStringList names;
        for (const Value &m : messages) names << m.find("type")->asString();
        return names;
    }
    const Value &last() const { return messages.back(); }
    ReceivePort port;
    std::vector<Value> messages;
};

// A worker that does nothing but live until it is killed; the test speaks for it.
void idleWorkerMain(const Value &) {
    auto port = std::make_shared<ReceivePort>();
    port->listen([port](const Value &) {});
}

const CallId callId(QStringLiteral("call-1"));
const SessionDescription offer(SessionDescriptionType::offer, QStringLiteral("v=0"));

struct RuntimeOnVirtualTime {
    RuntimeOnVirtualTime() {
        runtime.diagnostics().listen(lifetime,
                                     [this](const CallingDiagnostic &d) { diagnostics.push_back(d); });
        runtime.registrationSnapshots().listen(
            lifetime, [this](const RegistrationSnapshot &s) { registrations.push_back(s); });
        runtime.signalingConnectionSnapshots().listen(
            lifetime, [this](const SignalingConnectionSnapshot &s) { connections.push_back(s); });
        runtime.callSignalingEvents().listen(lifetime,
                                             [this](const CallSignalingEvent &e) { events.push_back(e); });
        runtime.incomingMessages().listen(lifetime,
                                          [this](const IncomingCallingMessage &m) { received.push_back(m); });
    }
    ~RuntimeOnVirtualTime() {
        for (Worker &w : workers) w.kill();
    }

    void run() { scheduler.advance(0us); }
    void toWorkerHost(Value message) {
        host->send(std::move(message));
        run();
    }
    void ready(Value version = runtimeProtocolVersion) {
        toWorkerHost(Value::map(
            {{"type", "ready"}, {"protocolVersion", version}, {"commandPort", commands.sendPort()}}));
    }
    void started() {
        auto start = runtime.start();
        run();
        ready();
        ASSERT_THAT(start, Completes());
    }
    void reply(const char *type, qint64 requestId, std::vector<std::pair<QString, Value>> keys = {}) {
        std::vector<std::pair<QString, Value>> entries{{"type", type}, {"requestId", requestId}};
        for (auto &key : keys) entries.push_back(std::move(key));
        toWorkerHost(Value::map(std::move(entries)));
    }
    qint64 lastRequestId() const { return commands.last().find("requestId")->asInt(); }
    bool workerKilled(std::size_t index = 0) const { return workers.at(index).waitForEnd(0ms); }
    QStringList diagnosticTexts(CallingDiagnosticCategory category) const {
        QStringList out;
        for (const auto &d : diagnostics) {
            if (d.category == category) out << d.message;
        }
        return out;
    }
    const CallingDiagnostic *diagnostic(const QString &message) const {
        for (const auto &d : diagnostics) {
            if (d.message == message) return &d;
        }
        return nullptr;
    }

    async::FakeScheduler scheduler;
    SystemCallingScheduler calling{scheduler};
    Inbox commands;
    std::optional<SendPort> host, errors, exits;
    std::vector<Worker> workers;
    IsolateCallingRuntime runtime{
        {.startWorker =
             [this](Value start, worker::SpawnOptions options) {
                 host = start.asPort();
                 errors = options.onError;
                 exits = options.onExit;
                 workers.push_back(Worker::spawnOn(scheduler, "scripted", idleWorkerMain, Value(), options));
                 return workers.back();
             },
         .scheduler = &calling}};
    std::vector<CallingDiagnostic> diagnostics;
    std::vector<RegistrationSnapshot> registrations;
    std::vector<SignalingConnectionSnapshot> connections;
    std::vector<CallSignalingEvent> events;
    std::vector<IncomingCallingMessage> received;
    async::Lifetime lifetime;
};

Value invalidFailureMap() {
    return Value::map({{"kind", "noSuchKind"}, {"code", "x"}, {"message", "y"}, {"recoverable", false}});
}

// ---- start

TEST(IsolateCallingRuntime, StartReachesRunningOnReadyAndTwoStartsShareOneWorker) {
    RuntimeOnVirtualTime r;
    auto first = r.runtime.start();
    auto second = r.runtime.start();
    r.run();
    EXPECT_EQ(r.runtime.state(), CallingRuntimeState::starting);
    ASSERT_EQ(r.workers.size(), 1u);
    r.ready();
    EXPECT_THAT(first, Completes());
    EXPECT_THAT(second, Completes());
    EXPECT_EQ(r.runtime.state(), CallingRuntimeState::running);
    EXPECT_EQ(r.diagnosticTexts(CallingDiagnosticCategory::lifecycle),
              (QStringList{"Calling runtime state changed to starting.",
                           "Calling runtime state changed to running."}));
    EXPECT_EQ(r.diagnostics.back().message, "Calling runtime started in a dedicated isolate.");
    EXPECT_EQ(r.diagnostics[0].runtimeState, CallingRuntimeState::starting);
    EXPECT_THAT(r.runtime.start(), Completes());
}

TEST(IsolateCallingRuntime, WithoutReadyTheStartFailsAtFiveSecondsAndTheWorkerIsKilled) {
    RuntimeOnVirtualTime r;
    auto start = r.runtime.start();
    r.scheduler.advance(5s - 1us);
    EXPECT_THAT(start, IsPending());
    r.scheduler.advance(1us);
    EXPECT_THAT(start, FailsWith<TimeoutError>("Future not completed"));
    EXPECT_EQ(r.runtime.state(), CallingRuntimeState::stopped);
    EXPECT_TRUE(r.workerKilled());
    EXPECT_EQ(
        r.diagnosticTexts(CallingDiagnosticCategory::lifecycle),
        (QStringList{"Calling runtime state changed to starting.", "Calling runtime state changed to failed.",
                     "Calling runtime state changed to stopped."}));
    ASSERT_NE(r.diagnostic("Failed to start calling runtime."), nullptr);
    EXPECT_EQ(r.diagnostic("Failed to start calling runtime.")->error,
              "TimeoutException after 0:00:05.000000: Future not completed");
}

TEST(IsolateCallingRuntime, AReadyOfAnotherVersionFailsTheStartAndOneWithoutAPortIsIgnored) {
    {
        RuntimeOnVirtualTime r;
        auto start = r.runtime.start();
        r.run();
        r.ready(2);
        EXPECT_THAT(start, FailsWith<StateError>("Calling runtime protocol version mismatch."));
        EXPECT_EQ(r.runtime.state(), CallingRuntimeState::stopped);
        EXPECT_TRUE(r.workerKilled());
    }
    {
        RuntimeOnVirtualTime r;
        auto start = r.runtime.start();
        r.run();
        r.toWorkerHost(Value::map({{"type", "ready"}, {"protocolVersion", 3}, {"commandPort", "port"}}));
        r.scheduler.advance(5s - 1us);
        EXPECT_THAT(start, IsPending());
        r.scheduler.advance(1us);
        EXPECT_THAT(start, FailsWith<TimeoutError>("Future not completed"));
    }
}

TEST(IsolateCallingRuntime, AWorkerThatEndsDuringTheStartFailsIt) {
    RuntimeOnVirtualTime r;
    auto start = r.runtime.start();
    r.run();
    r.exits->send(Value());
    r.run();
    EXPECT_THAT(start, FailsWith<StateError>("Calling runtime isolate exited."));
    EXPECT_EQ(r.runtime.state(), CallingRuntimeState::stopped);
    ASSERT_NE(r.diagnostic("Calling runtime isolate exited unexpectedly."), nullptr);
    // A new start makes a new worker.
    auto again = r.runtime.start();
    r.run();
    r.ready();
    EXPECT_THAT(again, Completes());
    EXPECT_EQ(r.workers.size(), 2u);
}

TEST(IsolateCallingRuntime, StopAndDisposeWhileStartingAreRefusedAndLeaveTheRuntimeUsable) {
    RuntimeOnVirtualTime r;
    auto start = r.runtime.start();
    r.run();
    EXPECT_THAT(r.runtime.stop(),
                FailsWith<StateError>("Cannot stop calling runtime from CallingRuntimeState.starting."));
    auto dispose = r.runtime.dispose();
    r.run();
    EXPECT_THAT(dispose,
                FailsWith<StateError>("Cannot stop calling runtime from CallingRuntimeState.starting."));
    r.ready();
    EXPECT_THAT(start, Completes());
    auto hangup = r.runtime.hangupCall(callId);
    r.run();
    EXPECT_EQ(r.commands.types(), QStringList{"hangupCall"});
    hangup.ignore();
}

// ---- refusals

TEST(IsolateCallingRuntime, RequestsBeforeRunningAndAfterDisposeAreRefused) {
    RuntimeOnVirtualTime r;
    EXPECT_THAT(r.runtime.hangupCall(callId), FailsWith<StateError>("Calling runtime is not running."));
    EXPECT_THAT(r.runtime.ping(), FailsWith<StateError>("Calling runtime is not running."));
    EXPECT_THAT(r.runtime.registerWith(testing::sampleCallingConfiguration()),
                FailsWith<StateError>("Calling runtime is not running."));
    auto disposed = r.runtime.dispose();
    r.run();
    ASSERT_THAT(disposed, Completes());
    EXPECT_THAT(r.runtime.dispose(), Completes());
    for (auto future : std::vector<async::Future<void>>{
             r.runtime.start(), r.runtime.hangupCall(callId), r.runtime.sendCommand("sendDtmf"),
             r.runtime.registerWith(testing::sampleCallingConfiguration()),
             r.runtime.setCallHeld(callId, true, offer)})
        EXPECT_THAT(future, FailsWith<StateError>("Calling runtime is disposed."));
    EXPECT_THAT(r.runtime.ping(), FailsWith<StateError>("Calling runtime is disposed."));
    EXPECT_THAT(r.runtime.start(), FailsWith<StateError>("Calling runtime is disposed."));
    EXPECT_EQ(r.runtime.state(), CallingRuntimeState::stopped);
}

TEST(IsolateCallingRuntime, DynamicTokenCredentialsAreRefusedAtRegister) {
    RuntimeOnVirtualTime r;
    r.started();
    auto fields = testing::sampleCallingConfigurationFields();
    fields.authorization = CallingDynamicTokenCredentials("alice");
    auto registered = r.runtime.registerWith(CallingConfiguration(fields));
    ASSERT_TRUE(registered.hasError());
    try {
        std::rethrow_exception(registered.error().exception);
    } catch (const CallingException &e) {
        EXPECT_EQ(e.failure().code(), "registration.dynamic_token_provider_missing");
        EXPECT_EQ(e.failure().kind(), CallingFailureKind::authentication);
        EXPECT_EQ(e.failure().message(), "Dynamic SIP token authorization requires a host token provider.");
    }
    r.run();
    EXPECT_TRUE(r.commands.messages.empty());
}

// ---- commands and their waits

TEST(IsolateCallingRuntime, EachCommandFailsWithItsTimeOutExactlyAtItsWait) {
    struct Case {
        const char *type;
        Duration wait;
        std::function<async::Future<void>(CallingRuntime &)> send;
    };
    const auto configuration = testing::sampleCallingConfiguration();  // connect time-out 7 s
    const std::vector<Case> cases{
        {"register", 257s, [&](CallingRuntime &rt) { return rt.registerWith(configuration); }},
        {"stopRegistration", 180s, [](CallingRuntime &rt) { return rt.stopRegistration(); }},
        {"setIncomingCallAdmissionPolicy", 5s,
         [](CallingRuntime &rt) {
             return rt.setIncomingCallAdmissionPolicy({true, IncomingCallRejectionReason::busy, 1, false});
         }},
        {"startOutgoingCall", 120s,
         [](CallingRuntime &rt) {
             return rt.startOutgoingCall(callId, offer, OutgoingCallOptions(),
                                         CallTarget("sip:bob@example.org"));
         }},
        {"answerIncomingCall", 5s,
         [](CallingRuntime &rt) {
             return rt.answerIncomingCall(callId, SessionDescription(SessionDescriptionType::answer, "v=0"));
         }},
        {"rejectIncomingCall", 5s,
         [](CallingRuntime &rt) { return rt.rejectIncomingCall(callId, CallRejectReason::busy); }},
        {"cancelCall", 120s, [](CallingRuntime &rt) { return rt.cancelCall(callId); }},
        {"hangupCall", 120s, [](CallingRuntime &rt) { return rt.hangupCall(callId); }},
        {"sendDtmf", 120s, [](CallingRuntime &rt) { return rt.sendDtmf(callId, "5"); }},
        {"answerRemoteOffer", 5s,
         [](CallingRuntime &rt) {
             return rt.answerRemoteOffer(callId, 3,
                                         SessionDescription(SessionDescriptionType::answer, "v=0"));
         }},
        {"rejectRemoteOffer", 5s,
         [](CallingRuntime &rt) { return rt.rejectRemoteOffer(callId, 3, "Not Here", 488); }},
        {"attendedTransfer", 180s,
         [](CallingRuntime &rt) { return rt.attendedTransfer(callId, CallId("call-2")); }},
        {"custom", 7s, [](CallingRuntime &rt) { return rt.sendCommand("custom", 7s); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        RuntimeOnVirtualTime r;
        r.started();
        auto sent = c.send(r.runtime);
        r.scheduler.advance(c.wait - 1us);
        ASSERT_EQ(r.commands.types(), QStringList{c.type});
        EXPECT_THAT(sent, IsPending());
        r.scheduler.advance(1us);
        EXPECT_THAT(sent,
                    FailsWith<TimeoutError>(QStringLiteral("Runtime command %1 timed out.").arg(c.type)));
        try {
            std::rethrow_exception(sent.error().exception);
        } catch (const TimeoutError &e) {
            EXPECT_EQ(e.duration(), c.wait);
        }
        // A late reply is ignored.
        r.reply("commandCompleted", r.lastRequestId());
        EXPECT_TRUE(r.scheduler.uncaughtErrors().empty());
    }
}

TEST(IsolateCallingRuntime, CommandsCarryTheirKeysAndSettleOnTheirReplies) {
    RuntimeOnVirtualTime r;
    r.started();
    auto registered = r.runtime.registerWith(testing::sampleCallingConfiguration());
    auto call =
        r.runtime.startOutgoingCall(callId, offer, OutgoingCallOptions(SignalingHeaders{{"X-Queue", {"7"}}}),
                                    CallTarget("sip:bob@example.org"));
    auto dtmf = r.runtime.sendCommand("sendDtmf", 120s, {{"callId", callId.value()}, {"tone", "5"}});
    r.run();
    ASSERT_EQ(r.commands.types(), (QStringList{"register", "startOutgoingCall", "sendDtmf"}));
    EXPECT_EQ(
        r.commands.messages[0],
        Value::map({{"type", "register"},
                    {"requestId", 1},
                    {"configuration", encodeCallingConfiguration(testing::sampleCallingConfiguration())},
                    {"sipAuthorizationDiagnosticMode", "fullyRedacted"}}));
    EXPECT_EQ(r.commands.messages[1],
              Value::map({{"type", "startOutgoingCall"},
                          {"requestId", 2},
                          {"callId", "call-1"},
                          {"target", encodeCallTarget(CallTarget("sip:bob@example.org"))},
                          {"description", encodeSessionDescription(offer)},
                          {"headers", Value::map({{"x-queue", Value::list({"7"})}})}}));
    EXPECT_EQ(r.commands.messages[2],
              Value::map({{"type", "sendDtmf"}, {"requestId", 3}, {"callId", "call-1"}, {"tone", "5"}}));

    r.reply("commandCompleted", 2);
    const CallingFailure failure("registration.authentication", CallingFailureKind::authentication,
                                 "Refused.", true, TextMap{{"statusCode", "403"}});
    r.reply("commandFailed", 1, {{"failure", encodeCallingFailure(failure)}});
    r.toWorkerHost(
        Value::map({{"type", "commandCompleted"}, {"requestId", "3"}}));  // not an integer: ignored
    EXPECT_THAT(call, Completes());
    ASSERT_TRUE(registered.hasError());
    try {
        std::rethrow_exception(registered.error().exception);
    } catch (const CallingException &e) {
        EXPECT_EQ(encodeCallingFailure(e.failure()), encodeCallingFailure(failure));
    }
    EXPECT_THAT(dtmf, IsPending());
    r.reply("commandCompleted", 2);  // already settled: ignored
    r.reply("commandCompleted", 3);
    EXPECT_THAT(dtmf, Completes());
}

TEST(IsolateCallingRuntime, RequestIdentifiersAreSharedByCommandsPingsAndMessagesAndContinueAfterARestart) {
    RuntimeOnVirtualTime r;
    r.started();
    r.runtime.hangupCall(callId).ignore();
    r.runtime.ping().ignore();
    r.runtime
        .sendMessage(CallingMessageRequest(CallingMessageAddress("sip:bob@example.org"), "hi", "text/plain"))
        .ignore();
    r.run();
    ASSERT_EQ(r.commands.types(), (QStringList{"hangupCall", "ping", "sendMessage"}));
    EXPECT_EQ(*r.commands.messages[0].find("requestId"), Value(1));
    EXPECT_EQ(*r.commands.messages[1].find("sequence"), Value(2));
    EXPECT_EQ(*r.commands.messages[1].find("sentAtMicros"),
              Value(r.scheduler.now().microsecondsSinceEpoch()));
    EXPECT_EQ(*r.commands.messages[2].find("requestId"), Value(3));

    auto stopped = r.runtime.stop();
    r.run();
    r.toWorkerHost(Value::map({{"type", "stopped"}}));
    ASSERT_THAT(stopped, Completes());
    r.started();
    r.runtime.hangupCall(callId).ignore();
    r.run();
    EXPECT_EQ(*r.commands.last().find("requestId"), Value(4));
}

// ---- hold

TEST(IsolateCallingRuntime, AHoldUnansweredAfter185SecondsIsCanceledAndItsLateAnswerDecides) {
    RuntimeOnVirtualTime r;
    r.started();
    const DateTime sentAt = r.scheduler.now();
    auto hold = r.runtime.setCallHeld(callId, true, offer);
    r.run();
    ASSERT_EQ(r.commands.types(), QStringList{"setCallHeld"});
    const qint64 id = r.lastRequestId();
    EXPECT_EQ(r.commands.last(),
              Value::map({{"type", "setCallHeld"},
                          {"requestId", id},
                          {"callId", "call-1"},
                          {"description", encodeSessionDescription(offer)},
                          {"held", true},
                          {"refresh", false},
                          {"operationDeadlineMicros", sentAt.add(180s).microsecondsSinceEpoch()}}));
    r.scheduler.advance(185s - 1us);
    EXPECT_EQ(r.commands.types(), QStringList{"setCallHeld"});
    r.scheduler.advance(1us);
    ASSERT_EQ(r.commands.types(), (QStringList{"setCallHeld", "cancelCallHeld"}));
    EXPECT_EQ(r.commands.last(),
              Value::map({{"type", "cancelCallHeld"}, {"requestId", id}, {"callId", "call-1"}}));
    r.scheduler.advance(5s);
    EXPECT_THAT(hold, IsPending());
    r.reply("commandCompleted", id);
    EXPECT_THAT(hold, Completes());
}

TEST(IsolateCallingRuntime, AHoldNeverAnsweredHasAnUnknownOutcomeAfter225Seconds) {
    RuntimeOnVirtualTime r;
    r.started();
    auto hold = r.runtime.setCallHeld(callId, false, offer);
    r.scheduler.advance(225s - 1us);
    EXPECT_THAT(hold, IsPending());
    r.scheduler.advance(1us);
    ASSERT_TRUE(hold.hasError());
    try {
        std::rethrow_exception(hold.error().exception);
    } catch (const CallingException &e) {
        EXPECT_EQ(e.failure().code(), "call.hold_outcome_unknown");
        EXPECT_EQ(e.failure().kind(), CallingFailureKind::protocol);
        EXPECT_EQ(e.failure().message(), "The SIP worker could not settle the canceled hold operation.");
    }
    r.reply("commandCompleted", 1);  // too late, and ignored
    EXPECT_TRUE(r.scheduler.uncaughtErrors().empty());
}

// ---- the mend: an answer whose failure cannot be decoded

TEST(IsolateCallingRuntime, AnUndecodableCommandFailureSettlesItsRequestAtOnceAsAnInvalidReply) {
    struct Case {
        const char *name;
        std::function<async::Future<void>(CallingRuntime &)> send;
    };
    const std::vector<Case> cases{
        {"command", [](CallingRuntime &rt) { return rt.hangupCall(callId); }},
        {"message",
         [](CallingRuntime &rt) {
             return rt
                 .sendMessage(
                     CallingMessageRequest(CallingMessageAddress("sip:bob@example.org"), "hi", "text/plain"))
                 .then([](const CallingMessageReceipt &) {});
         }},
        {"hold", [](CallingRuntime &rt) { return rt.setCallHeld(callId, true, offer); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RuntimeOnVirtualTime r;
        r.started();
        auto sent = c.send(r.runtime);
        r.run();
        r.reply("commandFailed", r.lastRequestId(), {{"failure", invalidFailureMap()}});
        ASSERT_TRUE(sent.hasError());
        try {
            std::rethrow_exception(sent.error().exception);
        } catch (const CallingException &e) {
            EXPECT_EQ(
                encodeCallingFailure(e.failure()),
                encodeCallingFailure(CallingFailure("runtime.invalid_reply", CallingFailureKind::protocol,
                                                    "The SIP runtime reply is invalid.")));
        } catch (...) {
            ADD_FAILURE() << outcomeText(sent).toStdString();
        }
        const CallingDiagnostic *reported = r.diagnostic("Runtime command failure could not be decoded.");
        ASSERT_NE(reported, nullptr);
        EXPECT_EQ(reported->severity, CallingDiagnosticSeverity::error);
        EXPECT_EQ(reported->category, CallingDiagnosticCategory::runtime);
        EXPECT_TRUE(reported->error->startsWith("FormatException: No enum value with that name"))
            << reported->error->toStdString();
        EXPECT_TRUE(r.scheduler.uncaughtErrors().empty());
        r.scheduler.advance(300s);
        EXPECT_EQ(r.commands.messages.size(), 1u) << r.commands.types().join(", ").toStdString();
    }
}

// ---- heartbeat

TEST(IsolateCallingRuntime, APongCompletesItsPingWithTheFourTimes) {
    RuntimeOnVirtualTime r;
    r.started();
    const DateTime sentAt = r.scheduler.now();
    auto ping = r.runtime.ping();
    r.scheduler.advance(3ms);
    const qint64 base = sentAt.microsecondsSinceEpoch();
    r.toWorkerHost(Value::map({{"type", "pong"},
                               {"sequence", 1},
                               {"sentAtMicros", base},
                               {"receivedAtMicros", base + 1000},
                               {"respondedAtMicros", base + 1200}}));
    ASSERT_THAT(ping, Completes());
    EXPECT_EQ(ping.value().dispatchDelay(), 1000us);
    EXPECT_EQ(ping.value().workerProcessing(), 200us);
    EXPECT_EQ(ping.value().roundTrip(), 3ms);
    const CallingDiagnostic *done = r.diagnostic("Runtime heartbeat 1 completed.");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->severity, CallingDiagnosticSeverity::trace);
    EXPECT_EQ(done->category, CallingDiagnosticCategory::heartbeat);
    EXPECT_EQ(done->ping, ping.value());
}

TEST(IsolateCallingRuntime, APongWithAStringSequenceIsIgnoredAndThePingTimesOut) {
    RuntimeOnVirtualTime r;
    r.started();
    auto ping = r.runtime.ping();
    r.run();
    r.toWorkerHost(Value::map({{"type", "pong"},
                               {"sequence", "1"},
                               {"sentAtMicros", 1},
                               {"receivedAtMicros", 2},
                               {"respondedAtMicros", 3}}));
    r.scheduler.advance(5s - 1us);
    EXPECT_THAT(ping, IsPending());
    r.scheduler.advance(1us);
    EXPECT_THAT(ping, FailsWith<TimeoutError>("Runtime heartbeat 1 timed out."));
    const CallingDiagnostic *reported = r.diagnostic("Runtime heartbeat 1 timed out.");
    ASSERT_NE(reported, nullptr);
    EXPECT_EQ(reported->severity, CallingDiagnosticSeverity::error);
    EXPECT_EQ(reported->error, "TimeoutException after 0:00:05.000000: Runtime heartbeat 1 timed out.");
}

// ---- messages

TEST(IsolateCallingRuntime, AMessageSendCompletesWithItsReceiptOrFailsWithItsFailureOrTimesOut) {
    RuntimeOnVirtualTime r;
    r.started();
    const CallingMessageRequest request(CallingMessageAddress("sip:bob@example.org"), "hi", "text/plain");
    auto first = r.runtime.sendMessage(request);
    auto second = r.runtime.sendMessage(request);
    auto third = r.runtime.sendMessage(request);
    r.run();
    EXPECT_EQ(r.commands.messages[0],
              Value::map({{"type", "sendMessage"},
                          {"requestId", 1},
                          {"applicationMessage", encodeCallingMessageRequest(request)}}));
    const CallingMessageReceipt receipt{
        .id = "m", .request = request, .completedAt = r.scheduler.now().toUtc()};
    r.reply("messageReceipt", 1, {{"receipt", encodeCallingMessageReceipt(receipt)}});
    r.reply("commandFailed", 2,
            {{"failure", encodeCallingFailure(
                             CallingFailure("message.rejected", CallingFailureKind::rejected, "No."))}});
    EXPECT_THAT(first, CompletesWith(receipt));
    ASSERT_TRUE(second.hasError());
    try {
        std::rethrow_exception(second.error().exception);
    } catch (const CallingException &e) {
        EXPECT_EQ(e.failure().code(), "message.rejected");
    }
    r.scheduler.advance(120s - 1us);
    EXPECT_THAT(third, IsPending());
    r.scheduler.advance(1us);
    EXPECT_THAT(third, FailsWith<TimeoutError>("Runtime MESSAGE command timed out."));
}

// ---- token requests

TEST(IsolateCallingRuntime, ATokenRequestIsAnsweredProviderMissingBeforeItsDeadlineAndRequestExpiredAfter) {
    RuntimeOnVirtualTime r;
    r.started();
    const qint64 now = r.scheduler.now().microsecondsSinceEpoch();
    for (const auto &[deadline, code] :
         std::vector<std::pair<qint64, const char *>>{{now + 1, "provider_missing"},
                                                      {now, "request_expired"},
                                                      {now - 20'000'000, "request_expired"}}) {
        r.toWorkerHost(Value::map({{"type", "tokenRequest"},
                                   {"requestId", 4},
                                   {"tokenGeneration", 2},
                                   {"tokenDeadlineMicros", deadline},
                                   {"tokenReason", "registration"},
                                   {"tokenForceRefresh", false}}));
        EXPECT_EQ(r.commands.last(), Value::map({{"type", "tokenFailure"},
                                                 {"requestId", 4},
                                                 {"tokenGeneration", 2},
                                                 {"tokenFailureCode", code}}));
    }
    r.toWorkerHost(Value::map({{"type", "tokenRequest"}, {"requestId", "4"}, {"tokenGeneration", 2}}));
    EXPECT_EQ(r.commands.messages.size(), 3u);
}

// ---- worker failures

TEST(IsolateCallingRuntime, AWorkerErrorWhileRunningFailsEveryPendingRequestAndTheRuntime) {
    RuntimeOnVirtualTime r;
    r.started();
    auto command = r.runtime.hangupCall(callId);
    auto ping = r.runtime.ping();
    auto message =
        r.runtime.sendMessage(CallingMessageRequest(CallingMessageAddress("sip:b@x"), "hi", "text/plain"));
    r.run();
    r.errors->send(Value::list({"Bad state: broken", "#0 somewhere"}));
    r.run();
    EXPECT_EQ(r.runtime.state(), CallingRuntimeState::failed);
    EXPECT_THAT(command, FailsWith<Error>("Bad state: broken"));
    EXPECT_THAT(ping, FailsWith<Error>("Bad state: broken"));
    EXPECT_THAT(message, FailsWith<Error>("Bad state: broken"));
    const CallingDiagnostic *reported = r.diagnostic("Calling runtime isolate failed.");
    ASSERT_NE(reported, nullptr);
    EXPECT_EQ(reported->error, "Bad state: broken");
    EXPECT_EQ(reported->stackTrace, "#0 somewhere");
    EXPECT_THAT(r.runtime.hangupCall(callId), FailsWith<StateError>("Calling runtime is not running."));
    EXPECT_THAT(r.runtime.start(),
                FailsWith<StateError>("Cannot start calling runtime from CallingRuntimeState.failed."));

    // A failed runtime stops without a "stop" to the worker.
    auto stopped = r.runtime.stop();
    r.run();
    EXPECT_THAT(stopped, Completes());
    EXPECT_EQ(r.runtime.state(), CallingRuntimeState::stopped);
    EXPECT_EQ(r.commands.types(), (QStringList{"hangupCall", "ping", "sendMessage"}));
}

// A worker that runs far ahead of the application's loop cannot grow its message port without bound:
// past the bound the runtime fails, every pending request with it, and the worker is killed.
TEST(IsolateCallingRuntime, AWorkerThatOverrunsItsMessagePortFailsTheRuntimeAndIsKilled) {
    RuntimeOnVirtualTime r;
    r.started();
    auto command = r.runtime.hangupCall(callId);
    r.run();
    const Value ignored = Value::map({{"type", "noSuchMessage"}});
    for (std::size_t i = 0; i < IsolateCallingRuntime::maxWaitingWorkerMessages; ++i) r.host->send(ignored);
    r.run();
    EXPECT_EQ(r.runtime.state(), CallingRuntimeState::running);  // the bound itself is no overflow
    for (std::size_t i = 0; i <= IsolateCallingRuntime::maxWaitingWorkerMessages; ++i) r.host->send(ignored);
    r.run();
    EXPECT_EQ(r.runtime.state(), CallingRuntimeState::failed);
    EXPECT_THAT(command, FailsWith<StateError>("Calling runtime isolate sent more than 10000 messages that "
                                               "were not handled yet."));
    ASSERT_NE(r.diagnostic("Calling runtime isolate overran its message port."), nullptr);
    EXPECT_TRUE(r.workerKilled());
}

TEST(IsolateCallingRuntime, AnUnexpectedWorkerExitFailsEveryPendingRequestWithTheExit) {
    RuntimeOnVirtualTime r;
    r.started();
    auto command = r.runtime.cancelCall(callId);
    r.run();
    r.exits->send(Value());
    r.run();
    EXPECT_EQ(r.runtime.state(), CallingRuntimeState::failed);
    EXPECT_THAT(command, FailsWith<StateError>("Calling runtime isolate exited."));
    ASSERT_NE(r.diagnostic("Calling runtime isolate exited unexpectedly."), nullptr);
}

TEST(IsolateCallingRuntime, WorkerErrorReportsOfOtherShapesStillFailTheRuntime) {
    for (const Value &report : std::vector<Value>{Value::list({Value(), 5}), Value(), Value("plain text")}) {
        SCOPED_TRACE(report.debugText().toStdString());
        RuntimeOnVirtualTime r;
        r.started();
        r.errors->send(report);
        r.run();
        EXPECT_EQ(r.runtime.state(), CallingRuntimeState::failed);
        const CallingDiagnostic *reported = r.diagnostic("Calling runtime isolate failed.");
        ASSERT_NE(reported, nullptr);
        EXPECT_EQ(reported->error, report.isString() ? "plain text" : "Unknown isolate error");
        EXPECT_EQ(reported->stackTrace, std::nullopt);
    }
}

// ---- events

TEST(IsolateCallingRuntime, EventsReachTheirStreamsWithADiagnosticEach) {
    RuntimeOnVirtualTime r;
    r.started();
    const DateTime at = DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
    const CallingFailure lost("transport.closed", CallingFailureKind::transport, "The connection closed.");
    const RegistrationSnapshot recovering{
        .state = RegistrationState::recovering, .sequence = 4, .occurredAt = at};
    const SignalingConnectionSnapshot disconnected{
        .state = SignalingConnectionState::disconnected, .sequence = 2, .failure = lost};
    const CallSignalingEvent ringing{
        .sequence = 1, .occurredAt = at, .callId = callId, .state = CallSignalingState::ringing};
    const IncomingCallingMessage message({.id = "m1",
                                          .sender = CallingMessageAddress("sip:bob@example.org"),
                                          .body = "hi",
                                          .contentType = "text/plain",
                                          .receivedAt = at});
    r.toWorkerHost(
        Value::map({{"type", "registrationSnapshot"}, {"snapshot", encodeRegistrationSnapshot(recovering)}}));
    r.toWorkerHost(Value::map({{"type", "signalingConnectionSnapshot"},
                               {"snapshot", encodeSignalingConnectionSnapshot(disconnected)}}));
    r.toWorkerHost(Value::map({{"type", "callEvent"}, {"snapshot", encodeCallSignalingEvent(ringing)}}));
    r.toWorkerHost(Value::map(
        {{"type", "incomingMessage"}, {"applicationMessage", encodeIncomingCallingMessage(message)}}));
    r.toWorkerHost(Value::map({{"type", "registrationSnapshot"}, {"snapshot", 3}}));  // not a map: dropped

    ASSERT_EQ(r.registrations.size(), 1u);
    EXPECT_EQ(r.registrations[0].state, RegistrationState::recovering);
    EXPECT_EQ(r.runtime.registrationSnapshot().state, RegistrationState::recovering);
    ASSERT_EQ(r.connections.size(), 1u);
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].state, CallSignalingState::ringing);
    ASSERT_EQ(r.received.size(), 1u);
    EXPECT_EQ(r.received[0].id(), "m1");

    const CallingDiagnostic *registration = r.diagnostic("Registration state changed to recovering.");
    ASSERT_NE(registration, nullptr);
    EXPECT_EQ(registration->severity, CallingDiagnosticSeverity::warning);
    EXPECT_EQ(registration->occurredAt, at);
    const CallingDiagnostic *connection = r.diagnostic("The connection closed.");
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->category, CallingDiagnosticCategory::transport);
    EXPECT_EQ(connection->severity, CallingDiagnosticSeverity::warning);
    EXPECT_EQ(connection->error, "CallingFailure(transport.closed, The connection closed.)");
    EXPECT_EQ(connection->occurredAt, r.scheduler.now());
    ASSERT_NE(r.diagnostic("Call call-1 signaling changed to ringing."), nullptr);
    const CallingDiagnostic *incoming =
        r.diagnostic("Incoming SIP MESSAGE received from sip:bob@example.org.");
    ASSERT_NE(incoming, nullptr);
    EXPECT_EQ(incoming->category, CallingDiagnosticCategory::sip);
}

TEST(IsolateCallingRuntime, AnUndecodableEventReachesTheUncaughtErrorHandlerAndTheNextOneIsStillDelivered) {
    RuntimeOnVirtualTime r;
    r.started();
    r.toWorkerHost(Value::map({{"type", "callEvent"}, {"snapshot", Value::map({{"sequence", 1}})}}));
    ASSERT_EQ(r.scheduler.uncaughtErrors().size(), 1u);
    EXPECT_TRUE(async::errorText(r.scheduler.uncaughtErrors()[0].exception).startsWith("FormatException"));
    const CallSignalingEvent ringing{.sequence = 1,
                                     .occurredAt = r.scheduler.now(),
                                     .callId = callId,
                                     .state = CallSignalingState::ringing};
    r.toWorkerHost(Value::map({{"type", "callEvent"}, {"snapshot", encodeCallSignalingEvent(ringing)}}));
    EXPECT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.runtime.state(), CallingRuntimeState::running);
}

TEST(IsolateCallingRuntime, WorkerDiagnosticsArePassedOnAndAnUndecodableOneCostsOnlyItself) {
    RuntimeOnVirtualTime r;
    r.started();
    const auto d = [](const char *message) {
        return encodeCallingDiagnostic(
            CallingDiagnostic{.occurredAt = DateTime::fromMicrosecondsSinceEpoch(5), .message = message});
    };
    r.toWorkerHost(Value::map({{"type", "diagnostic"}, {"diagnostic", d("alone")}}));
    r.toWorkerHost(Value::map(
        {{"type", "diagnostics"},
         {"diagnostics", Value::list({d("one"), 7, Value::map({{"severity", "loud"}}), d("two")})}}));
    EXPECT_NE(r.diagnostic("alone"), nullptr);
    EXPECT_NE(r.diagnostic("one"), nullptr);
    EXPECT_NE(r.diagnostic("two"), nullptr);
    EXPECT_EQ(r.scheduler.uncaughtErrors().size(), 1u);
}

// ---- stop

TEST(IsolateCallingRuntime, AStopSendsStopFailsWhatIsPendingAndEndsStoppedWithStoppedSnapshots) {
    RuntimeOnVirtualTime r;
    r.started();
    r.toWorkerHost(Value::map(
        {{"type", "registrationSnapshot"},
         {"snapshot", encodeRegistrationSnapshot({.state = RegistrationState::registered, .sequence = 3})}}));
    auto command = r.runtime.hangupCall(callId);
    auto stopped = r.runtime.stop();
    auto joined = r.runtime.stop();
    r.run();
    EXPECT_EQ(r.runtime.state(), CallingRuntimeState::stopping);
    EXPECT_EQ(r.commands.types(), (QStringList{"hangupCall", "stop"}));
    EXPECT_THAT(command, IsPending());
    r.toWorkerHost(Value::map({{"type", "stopped"}}));
    EXPECT_THAT(stopped, Completes());
    EXPECT_THAT(joined, Completes());
    EXPECT_THAT(command, FailsWith<StateError>("Calling runtime stopped."));
    EXPECT_EQ(r.runtime.state(), CallingRuntimeState::stopped);
    EXPECT_TRUE(r.workerKilled());
    ASSERT_EQ(r.registrations.size(), 2u);
    EXPECT_EQ(r.registrations[1], RegistrationSnapshot());
    EXPECT_EQ(r.runtime.registrationSnapshot(), RegistrationSnapshot());
    EXPECT_TRUE(r.connections.empty());  // it was never other than stopped
    EXPECT_THAT(r.runtime.stop(), Completes());
}

TEST(IsolateCallingRuntime, AWorkerThatEndsDuringTheStopHasStopped) {
    RuntimeOnVirtualTime r;
    r.started();
    auto stopped = r.runtime.stop();
    r.run();
    r.errors->send(Value::list({"Bad state: dispose failed", ""}));
    r.exits->send(Value());
    r.run();
    EXPECT_THAT(stopped, Completes());
    EXPECT_EQ(r.runtime.state(), CallingRuntimeState::stopped);
}

TEST(IsolateCallingRuntime, AWorkerThatNeverAnswersStopIsKilledAfter180Seconds) {
    RuntimeOnVirtualTime r;
    r.started();
    auto stopped = r.runtime.stop();
    r.scheduler.advance(180s - 1us);
    EXPECT_THAT(stopped, IsPending());
    r.scheduler.advance(1us);
    EXPECT_THAT(stopped, Completes());
    EXPECT_TRUE(r.workerKilled());
    EXPECT_EQ(r.runtime.state(), CallingRuntimeState::stopped);
    ASSERT_NE(r.diagnostic("Calling runtime did not stop gracefully."), nullptr);
}

TEST(IsolateCallingRuntime, DisposeStopsAndClosesEveryStream) {
    RuntimeOnVirtualTime r;
    r.started();
    bool eventsDone = false;
    auto subscription = r.runtime.callSignalingEvents().listen([](const CallSignalingEvent &) {}, nullptr,
                                                               [&] { eventsDone = true; });
    auto disposed = r.runtime.dispose();
    r.run();
    r.toWorkerHost(Value::map({{"type", "stopped"}}));
    EXPECT_THAT(disposed, Completes());
    EXPECT_TRUE(eventsDone);
    EXPECT_EQ(r.runtime.state(), CallingRuntimeState::stopped);
}

}  // namespace
}  // namespace vexo
