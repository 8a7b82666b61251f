#include <gtest/gtest.h>

#include "client_fixture.h"

namespace vexo::testing {
namespace {

using namespace std::chrono_literals;

using RuntimeCallingClientTest = CallingClientTest;

CallingFailure failure(const char *code, CallingFailureKind kind = CallingFailureKind::registration) {
    return CallingFailure(QString::fromLatin1(code), kind, QStringLiteral("scripted"));
}

TEST_F(RuntimeCallingClientTest, IsBuiltWithOneMediaEngineAndFixedLimitsAndPublishesNothingYet) {
    EXPECT_EQ(engineFactoryCalls, 1);
    EXPECT_EQ(client->sessionLimits(), (CallingSessionLimits{8, true, true, true}));
    EXPECT_EQ(client->snapshot().revision(), 0);
    EXPECT_EQ(client->snapshot().registration(), RegistrationSnapshot{});
    EXPECT_EQ(client->snapshot().signalingConnection(), SignalingConnectionSnapshot{});
    EXPECT_FALSE(client->snapshot().controlRestriction());
    EXPECT_TRUE(client->snapshot().calls().isEmpty());
    EXPECT_EQ(client->messages().availability(), CallingMessageChannelAvailability::unavailable);
    scheduler.flushMicrotasks();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(runtime.commands().empty());
}

TEST_F(RuntimeCallingClientTest, EveryReplacementOfTheSnapshotRaisesTheRevisionByOneFromOne) {
    const DateTime reported = DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
    runtime.pushRegistration({.state = RegistrationState::connecting, .sequence = 1, .occurredAt = reported});
    runtime.pushConnection({.state = SignalingConnectionState::connecting, .sequence = 1});
    scheduler.flushMicrotasks();
    auto refused =
        client->setIncomingCallAdmissionPolicy({true, IncomingCallRejectionReason::busy, 1, false});
    scheduler.flushMicrotasks();
    EXPECT_EQ(failureOf(refused).code(), "runtime.not_running");

    ASSERT_EQ(events.size(), 3u);
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(revisionOf(events[i]), qint64(i + 1));
    EXPECT_EQ(client->snapshot().revision(), 3);

    const auto &registration = std::get<RegistrationChangedEvent>(events[0]);
    EXPECT_EQ(registration.occurredAt, reported);
    EXPECT_EQ(registration.previous, RegistrationSnapshot{});
    EXPECT_EQ(registration.current.state, RegistrationState::connecting);
    const auto &connection = std::get<SignalingConnectionChangedEvent>(events[1]);
    EXPECT_EQ(connection.occurredAt, scheduler.now());
    EXPECT_EQ(connection.previous, SignalingConnectionSnapshot{});
    EXPECT_EQ(connection.current.state, SignalingConnectionState::connecting);
    EXPECT_EQ(client->snapshot().registration().state, RegistrationState::connecting);
    EXPECT_EQ(client->snapshot().signalingConnection().state, SignalingConnectionState::connecting);
}

TEST_F(RuntimeCallingClientTest, StartOnAStoppedRuntimeStartsItThenRegistersAndTracksTheResult) {
    auto started = client->start(configuration());
    scheduler.flushMicrotasks();
    ASSERT_TRUE(started.hasValue());
    EXPECT_EQ(runtime.commandTypes(), QStringList({"start", "register"}));
    EXPECT_EQ(runtime.lastConfiguration(), configuration());
    EXPECT_EQ(client->snapshot().registration().state, RegistrationState::registered);
    EXPECT_EQ(client->snapshot().signalingConnection().state, SignalingConnectionState::connected);
    EXPECT_EQ(client->messages().availability(), CallingMessageChannelAvailability::ready);
}

TEST_F(RuntimeCallingClientTest, StartTellsTheEngineThatCaptureIsSharedExactlyUnderTheSharedPolicy) {
    struct Case {
        MicrophoneControlPolicy policy;
        const char *call;
    };
    for (const Case &c : {Case{MicrophoneControlPolicy::shared, "setSharedAudioCapture(true)"},
                          Case{MicrophoneControlPolicy::perCall, "setSharedAudioCapture(false)"}}) {
        SCOPED_TRACE(c.call);
        auto stopped = client->stopRegistration();
        auto started = client->start(configuration(c.policy));
        scheduler.flushMicrotasks();
        ASSERT_TRUE(started.hasValue());
        EXPECT_EQ(engine->calls().last(), c.call);
    }
}

TEST_F(RuntimeCallingClientTest, AnEngineRefusingTheCaptureModeFailsTheStartBeforeTheRuntimeIsTouched) {
    engine->setSharedAudioCapture(true);
    auto offer = engine->createOffer(CallId("call-1"));  // the engine now holds a call's media
    scheduler.flushMicrotasks();

    auto started = client->start(configuration(MicrophoneControlPolicy::perCall));
    scheduler.flushMicrotasks();
    EXPECT_EQ(failureOf(started).code(), "media.audio_capture_mode_in_use");
    EXPECT_TRUE(runtime.commands().empty());
    EXPECT_TRUE(offer.hasValue());
}

TEST_F(RuntimeCallingClientTest, StartWhileRegisteredCompletesAtOnceAndIgnoresAnotherConfiguration) {
    startRegistered();
    const auto before = runtime.commands().size();
    auto again = client->start(configuration(MicrophoneControlPolicy::perCall));
    EXPECT_TRUE(again.hasValue());  // without waiting for anything
    scheduler.flushMicrotasks();
    EXPECT_EQ(runtime.commands().size(), before);
    EXPECT_EQ(engine->calls().count("setSharedAudioCapture(false)"), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(RuntimeCallingClientTest, TwoStartsShareOne) {
    runtime.holdNext("register");
    auto first = client->start(configuration());
    auto second = client->start(configuration(MicrophoneControlPolicy::perCall));
    EXPECT_TRUE(first == second);
    scheduler.flushMicrotasks();
    runtime.release("register");
    scheduler.flushMicrotasks();
    EXPECT_TRUE(first.hasValue());
    EXPECT_EQ(runtime.commandTypes(), QStringList({"start", "register"}));
}

TEST_F(RuntimeCallingClientTest, AStartDuringAStopWaitsForTheStopAndThenRegisters) {
    startRegistered();
    runtime.holdNext("stopRegistration");
    auto stopped = client->stopRegistration();
    auto started = client->start(configuration());
    scheduler.flushMicrotasks();
    EXPECT_EQ(runtime.commandTypes(), QStringList({"start", "register", "stopRegistration"}));
    EXPECT_FALSE(started.isCompleted());

    runtime.release("stopRegistration");
    scheduler.flushMicrotasks();
    EXPECT_TRUE(stopped.hasValue());
    ASSERT_TRUE(started.hasValue());
    EXPECT_EQ(runtime.commandTypes(), QStringList({"start", "register", "stopRegistration", "register"}));
    EXPECT_EQ(client->snapshot().registration().state, RegistrationState::registered);
}

TEST_F(RuntimeCallingClientTest, AStartWaitingForAStopThatFailsFailsWithTheStopsError) {
    startRegistered();
    const CallingFailure refused = failure("registration.unregister_failed");
    runtime.holdNext("stopRegistration");
    auto stopped = client->stopRegistration();
    auto started = client->start(configuration());
    scheduler.flushMicrotasks();
    runtime.releaseWithFailure("stopRegistration", refused);
    scheduler.flushMicrotasks();
    EXPECT_EQ(failureOf(stopped), refused);
    EXPECT_EQ(failureOf(started), refused);
    EXPECT_EQ(runtime.commandTypes(), QStringList({"start", "register", "stopRegistration"}));
}

TEST_F(RuntimeCallingClientTest, AStartDuringTheStopOfADisposeFailsAsDisposedAndRegistersNothing) {
    startRegistered();
    runtime.holdNext("stopRegistration");
    auto disposed = client->dispose();
    scheduler.flushMicrotasks();
    auto started = client->start(configuration());
    scheduler.flushMicrotasks();
    runtime.release("stopRegistration");
    scheduler.flushMicrotasks();
    ASSERT_TRUE(disposed.hasValue());
    EXPECT_EQ(errorTextOf(started), "Bad state: RuntimeCallingClient is disposed.");
    EXPECT_EQ(runtime.commandTypes(), QStringList({"start", "register", "stopRegistration"}));
    EXPECT_EQ(runtime.registrationSnapshot().state, RegistrationState::stopped);
}

TEST_F(RuntimeCallingClientTest, AStopDuringTheRuntimeStartCancelsTheStartAtItsNextCheck) {
    runtime.holdNext("start");
    auto started = client->start(configuration());
    auto stopped = client->stopRegistration();
    scheduler.flushMicrotasks();
    EXPECT_FALSE(started.isCompleted());
    runtime.release("start");
    scheduler.flushMicrotasks();

    const CallingFailure canceled = failureOf(started);
    EXPECT_EQ(canceled.code(), "registration.start_canceled");
    EXPECT_EQ(canceled.kind(), CallingFailureKind::canceled);
    EXPECT_EQ(canceled.message(), "SIP registration start was canceled by a stop request.");
    ASSERT_EQ(failureEvents().size(), 1u);
    EXPECT_EQ(failureEvents()[0].failure, canceled);
    EXPECT_TRUE(stopped.hasValue());
    // The start had started the runtime, so it stops it again; "register" never went out.
    EXPECT_EQ(runtime.commandTypes(), QStringList({"start", "stop"}));
    EXPECT_EQ(runtime.state(), CallingRuntimeState::stopped);
}

TEST_F(RuntimeCallingClientTest, AStartInsideRegisterWaitsForTheAnswerAndTheStopSendsItsCommandAgainAfter) {
    auto runtimeStarted = runtime.start();
    scheduler.flushMicrotasks();
    runtime.holdNext("register");
    auto started = client->start(configuration());
    scheduler.flushMicrotasks();
    auto stopped = client->stopRegistration();
    scheduler.flushMicrotasks();
    EXPECT_EQ(runtime.commandTypes(), QStringList({"start", "register", "stopRegistration"}));
    EXPECT_FALSE(started.isCompleted());
    EXPECT_FALSE(stopped.isCompleted());

    runtime.release("register");
    scheduler.flushMicrotasks();
    EXPECT_EQ(failureOf(started).code(), "registration.start_canceled");
    ASSERT_TRUE(stopped.hasValue());
    // The runtime was running before this start, so the start leaves it running.
    EXPECT_EQ(runtime.commandTypes(),
              QStringList({"start", "register", "stopRegistration", "stopRegistration"}));
    EXPECT_EQ(runtime.state(), CallingRuntimeState::running);
    EXPECT_EQ(client->snapshot().registration().state, RegistrationState::stopped);
}

TEST_F(RuntimeCallingClientTest, AStartThatStartedTheRuntimeStopsItAgainWhenRegisterFails) {
    const CallingFailure refused = failure("registration.failed");
    runtime.failNext("register", refused);
    auto started = client->start(configuration());
    scheduler.flushMicrotasks();
    EXPECT_EQ(failureOf(started), refused);
    EXPECT_EQ(runtime.commandTypes(), QStringList({"start", "register", "stop"}));
    EXPECT_EQ(runtime.state(), CallingRuntimeState::stopped);

    // The registration is still wanted, so a later start runs again.
    auto retried = client->start(configuration());
    scheduler.flushMicrotasks();
    EXPECT_TRUE(retried.hasValue());
    EXPECT_EQ(runtime.commandTypes(), QStringList({"start", "register", "stop", "start", "register"}));
}

TEST_F(RuntimeCallingClientTest, ARuntimeThatIsNotRunningAfterItsStartFailsTheStart) {
    runtime.beforeNextAnswer("start", [this] { runtime.setState(CallingRuntimeState::failed); });
    auto started = client->start(configuration());
    scheduler.flushMicrotasks();
    const CallingFailure notRunning = failureOf(started);
    EXPECT_EQ(notRunning.code(), "runtime.not_running");
    EXPECT_EQ(notRunning.kind(), CallingFailureKind::invalidState);
    EXPECT_EQ(notRunning.message(), "The calling runtime is not running.");
    ASSERT_EQ(failureEvents().size(), 1u);
    EXPECT_EQ(failureEvents()[0].failure, notRunning);
    EXPECT_EQ(runtime.commandTypes(), QStringList({"start", "stop"}));
}

TEST_F(RuntimeCallingClientTest, AStartOnARuntimeThatCannotStartPassesItsErrorOn) {
    runtime.failNextWith("start",
                         std::make_exception_ptr(StateError("Calling runtime protocol version mismatch.")));
    auto started = client->start(configuration());
    scheduler.flushMicrotasks();
    EXPECT_EQ(errorTextOf(started), "Bad state: Calling runtime protocol version mismatch.");
    EXPECT_EQ(runtime.commandTypes(), QStringList({"start"}));
    EXPECT_TRUE(failureEvents().empty());
}

TEST_F(RuntimeCallingClientTest, StopRegistrationSendsItsCommandWhileTheRuntimeRuns) {
    startRegistered();
    auto stopped = client->stopRegistration();
    auto joined = client->stopRegistration();
    EXPECT_TRUE(stopped == joined);
    scheduler.flushMicrotasks();
    EXPECT_TRUE(stopped.hasValue());
    EXPECT_EQ(runtime.commandTypes(), QStringList({"start", "register", "stopRegistration"}));
    EXPECT_EQ(client->snapshot().registration().state, RegistrationState::stopped);
    EXPECT_EQ(runtime.state(), CallingRuntimeState::running);  // never stopped by the client
}

TEST_F(RuntimeCallingClientTest, StopRegistrationStopsAFailedRuntime) {
    startRegistered();
    runtime.setState(CallingRuntimeState::failed);
    auto stopped = client->stopRegistration();
    scheduler.flushMicrotasks();
    EXPECT_TRUE(stopped.hasValue());
    EXPECT_EQ(runtime.commandTypes(), QStringList({"start", "register", "stop"}));
    EXPECT_EQ(runtime.state(), CallingRuntimeState::stopped);
}

TEST_F(RuntimeCallingClientTest, StopRegistrationFailsWithTheRegistrationErrorBeforeTheRuntimeError) {
    struct Case {
        const char *name;
        bool registrationFails;
        bool runtimeFails;
        const char *expected;
    };
    for (const Case &c : {Case{"both", true, true, "registration.stop_failed"},
                          Case{"registration only", true, false, "registration.stop_failed"},
                          Case{"runtime only", false, true, "runtime.stop_failed"}}) {
        SCOPED_TRACE(c.name);
        startRegistered();
        if (c.registrationFails) runtime.failNext("stopRegistration", failure("registration.stop_failed"));
        // The runtime fails while the registration stops, so the stop must stop it too.
        runtime.beforeNextAnswer("stopRegistration",
                                 [this] { runtime.setState(CallingRuntimeState::failed); });
        if (c.runtimeFails)
            runtime.failNext("stop", failure("runtime.stop_failed", CallingFailureKind::internal));
        auto stopped = client->stopRegistration();
        scheduler.flushMicrotasks();
        EXPECT_EQ(failureOf(stopped).code(), c.expected);
        EXPECT_EQ(runtime.commandTypes().last(), "stop");
        EXPECT_EQ(runtime.state(), CallingRuntimeState::stopped);
    }
}

TEST_F(RuntimeCallingClientTest, ALossOfSignallingWithoutLiveCallsSetsNoRestriction) {
    startRegistered();
    runtime.pushConnectionState(SignalingConnectionState::reconnecting);
    scheduler.flushMicrotasks();
    ASSERT_EQ(events.size(), 1u);
    const auto &changed = std::get<SignalingConnectionChangedEvent>(events[0]);
    EXPECT_EQ(changed.previous.state, SignalingConnectionState::connected);
    EXPECT_EQ(changed.current.state, SignalingConnectionState::reconnecting);
    EXPECT_FALSE(client->snapshot().controlRestriction());
}

TEST_F(RuntimeCallingClientTest, TheAdmissionPolicyNeedsARunningRuntimeAndGoesOutWithAFiveSecondTimeOut) {
    const IncomingCallAdmissionPolicy policy(false, IncomingCallRejectionReason::temporarilyUnavailable, 2,
                                             true);
    auto refused = client->setIncomingCallAdmissionPolicy(policy);
    scheduler.flushMicrotasks();
    const CallingFailure notRunning = failureOf(refused);
    EXPECT_EQ(notRunning.code(), "runtime.not_running");
    ASSERT_EQ(failureEvents().size(), 1u);
    EXPECT_EQ(failureEvents()[0].failure, notRunning);
    EXPECT_TRUE(runtime.commands().empty());

    startRegistered();
    auto sent = client->setIncomingCallAdmissionPolicy(policy);
    scheduler.flushMicrotasks();
    EXPECT_TRUE(sent.hasValue());
    const auto &command = runtime.lastCommand("setIncomingCallAdmissionPolicy");
    EXPECT_EQ(command.timeout, 5s);
    EXPECT_EQ(*command.values.find("policy"), encodeIncomingCallAdmissionPolicy(policy));
}

TEST_F(RuntimeCallingClientTest, DisposeStopsTheRegistrationFirstThenReleasesWhatTheClientOwnsInOrder) {
    startRegistered();
    runtime.holdNext("stopRegistration");
    engine->holdNext("dispose");
    auto disposed = client->dispose();
    scheduler.flushMicrotasks();
    EXPECT_TRUE(runtime.isWaiting("stopRegistration"));
    EXPECT_FALSE(engine->isDisposed());
    EXPECT_TRUE(runtime.hasListeners());

    runtime.release("stopRegistration");
    scheduler.flushMicrotasks();
    EXPECT_FALSE(runtime.hasListeners());
    EXPECT_TRUE(engine->isWaiting("dispose"));
    EXPECT_FALSE(ringer->isDisposed());  // the engine first

    engine->release("dispose");
    scheduler.flushMicrotasks();
    EXPECT_TRUE(ringer->isDisposed());
    ASSERT_TRUE(disposed.hasValue());
    EXPECT_TRUE(eventsDone);
    EXPECT_EQ(runtime.state(), CallingRuntimeState::running);  // the client never disposes the runtime
}

TEST_F(RuntimeCallingClientTest, ADisposeWhoseStopFailsLeavesTheClientUsable) {
    startRegistered();
    const CallingFailure refused = failure("registration.stop_failed");
    runtime.failNext("stopRegistration", refused);
    auto disposed = client->dispose();
    scheduler.flushMicrotasks();
    EXPECT_EQ(failureOf(disposed), refused);
    EXPECT_FALSE(engine->isDisposed());
    EXPECT_FALSE(ringer->isDisposed());
    EXPECT_FALSE(eventsDone);

    auto started = client->start(configuration());
    scheduler.flushMicrotasks();
    EXPECT_TRUE(started.hasValue());
    EXPECT_EQ(runtime.commandTypes().last(), "register");
}

TEST_F(RuntimeCallingClientTest, ASecondDisposeReturnsAtOnce) {
    auto first = client->dispose();
    scheduler.flushMicrotasks();
    ASSERT_TRUE(first.hasValue());
    const auto commands = runtime.commands().size();
    auto second = client->dispose();
    EXPECT_TRUE(second.hasValue());
    scheduler.flushMicrotasks();
    EXPECT_EQ(runtime.commands().size(), commands);
}

TEST_F(RuntimeCallingClientTest, AfterDisposeGuardedOperationsFailQuietlyAndUpdatesAreIgnored) {
    startRegistered();
    runtime.setAutoSnapshots(false);
    auto disposed = client->dispose();
    scheduler.flushMicrotasks();
    ASSERT_TRUE(disposed.hasValue());
    events.clear();
    const auto commands = runtime.commands().size();
    const CallingSnapshot before = client->snapshot();

    auto started = client->start(configuration());
    auto policy = client->setIncomingCallAdmissionPolicy({true, IncomingCallRejectionReason::busy, 1, false});
    auto stopped = client->stopRegistration();
    runtime.pushRegistrationState(RegistrationState::recovering);
    runtime.pushConnectionState(SignalingConnectionState::reconnecting);
    scheduler.flushMicrotasks();

    for (const QString &text : {errorTextOf(started), errorTextOf(policy)})
        EXPECT_EQ(text, "Bad state: RuntimeCallingClient is disposed.");
    EXPECT_TRUE(stopped.hasValue());
    EXPECT_EQ(runtime.commands().size(), commands);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(client->snapshot().revision(), before.revision());
    EXPECT_EQ(client->snapshot().registration(), before.registration());
    EXPECT_EQ(client->snapshot().signalingConnection(), before.signalingConnection());
}

}  // namespace
}  // namespace vexo::testing
