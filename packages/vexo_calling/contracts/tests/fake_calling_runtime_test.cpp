#include "vexo_calling/contracts/testing/fake_calling_runtime.h"

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

QString errorTextOf(const async::Future<void> &future) {
    return async::errorText(future.error().exception);
}

TEST(FakeCallingRuntime, RefusesCommandsUntilStartedAndRecordsThemWithTheirTimeOuts) {
    async::FakeScheduler scheduler;
    FakeCallingRuntime runtime;
    auto early = runtime.hangupCall(CallId("call-1"));
    ASSERT_TRUE(early.hasError());
    EXPECT_EQ(errorTextOf(early), "Bad state: Calling runtime is not running.");

    auto started = runtime.start();
    EXPECT_EQ(runtime.state(), CallingRuntimeState::starting);
    scheduler.flushMicrotasks();
    ASSERT_TRUE(started.hasValue());
    EXPECT_EQ(runtime.state(), CallingRuntimeState::running);

    const CallingConfiguration configuration = testing::sampleCallingConfiguration();
    auto registered = runtime.registerWith(configuration);
    scheduler.flushMicrotasks();
    ASSERT_TRUE(registered.hasValue());
    EXPECT_EQ(runtime.registrationSnapshot().state, RegistrationState::registered);
    EXPECT_EQ(runtime.connectionSnapshot().state, SignalingConnectionState::connected);
    EXPECT_EQ(runtime.lastCommand("register").timeout, configuration.signalingConnectTimeout() + 250s);

    auto dtmf = runtime.sendDtmf(CallId("call-1"), "5");
    scheduler.flushMicrotasks();
    EXPECT_TRUE(dtmf.hasValue());
    const auto &command = runtime.lastCommand("sendDtmf");
    EXPECT_EQ(command.timeout, 120s);
    EXPECT_EQ(command.values.find("tone")->asString(), "5");
    EXPECT_EQ(runtime.commandTypes(), QStringList({"start", "register", "sendDtmf"}));
}

TEST(FakeCallingRuntime, AHeldCommandAnswersWhenReleasedOrTimesOut) {
    async::FakeScheduler scheduler;
    FakeCallingRuntime runtime;
    runtime.setState(CallingRuntimeState::running);
    runtime.holdNext("hangupCall");
    auto released = runtime.hangupCall(CallId("call-1"));
    scheduler.flushMicrotasks();
    EXPECT_TRUE(runtime.isWaiting("hangupCall"));
    runtime.release("hangupCall");
    scheduler.flushMicrotasks();
    EXPECT_TRUE(released.hasValue());

    runtime.holdNext("hangupCall");
    auto late = runtime.hangupCall(CallId("call-2"));
    scheduler.advance(119s);
    EXPECT_FALSE(late.isCompleted());
    scheduler.advance(1s);
    ASSERT_TRUE(late.hasError());
    EXPECT_EQ(errorTextOf(late),
              "TimeoutException after 0:02:00.000000: Runtime command hangupCall timed out.");
}

TEST(FakeCallingRuntime, AHoldNeverAnsweredIsCanceledAfter185SecondsAndUnknownAfter40More) {
    async::FakeScheduler scheduler;
    FakeCallingRuntime runtime;
    runtime.setState(CallingRuntimeState::running);
    runtime.holdNext("setCallHeld");
    auto held = runtime.setCallHeld(
        CallId("call-1"), true, SessionDescription(SessionDescriptionType::offer, "v=0\r\na=sendonly\r\n"));
    scheduler.advance(185s);
    EXPECT_EQ(runtime.commandTypes(), QStringList({"setCallHeld", "cancelCallHeld"}));
    EXPECT_FALSE(held.isCompleted());
    scheduler.advance(40s);
    ASSERT_TRUE(held.hasError());
    try {
        std::rethrow_exception(held.error().exception);
    } catch (const CallingException &exception) {
        EXPECT_EQ(exception.failure().code(), "call.hold_outcome_unknown");
    }
}

TEST(FakeCallingRuntime, StopFailsPendingCommandsAndResetsTheSnapshotsToStopped) {
    async::FakeScheduler scheduler;
    FakeCallingRuntime runtime;
    std::vector<RegistrationSnapshot> registrations;
    auto subscription = runtime.registrationSnapshots().listen(
        [&](const RegistrationSnapshot &snapshot) { registrations.push_back(snapshot); });
    auto started = runtime.start();
    scheduler.flushMicrotasks();
    auto registered = runtime.registerWith(testing::sampleCallingConfiguration());
    scheduler.flushMicrotasks();
    runtime.holdNext("cancelCall");
    auto pending = runtime.cancelCall(CallId("call-1"));

    auto stopped = runtime.stop();
    scheduler.flushMicrotasks();
    ASSERT_TRUE(stopped.hasValue());
    ASSERT_TRUE(pending.hasError());
    EXPECT_EQ(errorTextOf(pending), "Bad state: Calling runtime stopped.");
    EXPECT_EQ(runtime.state(), CallingRuntimeState::stopped);
    EXPECT_EQ(runtime.registrationSnapshot(), RegistrationSnapshot{});
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(registrations[1], RegistrationSnapshot{});
    EXPECT_TRUE(started.hasValue() && registered.hasValue());
}

}  // namespace
}  // namespace vexo
