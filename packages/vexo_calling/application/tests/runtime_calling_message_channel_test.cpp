#include <gtest/gtest.h>

#include "client_fixture.h"

namespace vexo::testing {
namespace {

using RuntimeCallingMessageChannelTest = CallingClientTest;

CallingMessageRequest request() {
    return CallingMessageRequest(CallingMessageAddress(QStringLiteral("sip:bob@pbx.example")),
                                 QStringLiteral("{\"type\":\"sos\"}"), QStringLiteral("application/json"));
}

TEST_F(RuntimeCallingMessageChannelTest, AfterDisposeItIsClosedEvenWhileTheRuntimeIsRegistered) {
    startRegistered();
    runtime.setAutoSnapshots(false);  // the runtime stays registered through the stop
    auto disposed = client->dispose();
    scheduler.flushMicrotasks();
    ASSERT_TRUE(disposed.hasValue());
    ASSERT_EQ(runtime.registrationSnapshot().state, RegistrationState::registered);
    const auto commands = runtime.commands().size();

    EXPECT_EQ(client->messages().availability(), CallingMessageChannelAvailability::closed);
    auto sent = client->messages().send(request());
    EXPECT_TRUE(sent.hasError());  // at once, not raised
    const CallingFailure closed = failureOf(sent);
    EXPECT_EQ(closed.code(), "message.channel_closed");
    EXPECT_EQ(closed.kind(), CallingFailureKind::invalidState);
    EXPECT_EQ(closed.message(), "The calling message channel is closed.");
    EXPECT_FALSE(closed.recoverable());
    EXPECT_EQ(runtime.commands().size(), commands);
}

TEST_F(RuntimeCallingMessageChannelTest, WhileRegisteredWithTheConnectionDownASendReachesTheRuntime) {
    startRegistered();
    runtime.pushConnectionState(SignalingConnectionState::disconnected);
    scheduler.flushMicrotasks();
    EXPECT_EQ(client->messages().availability(), CallingMessageChannelAvailability::ready);
    const auto before = events.size();

    auto sent = client->messages().send(request());
    scheduler.flushMicrotasks();
    ASSERT_TRUE(sent.hasValue());
    EXPECT_EQ(sent.value().request, request());
    EXPECT_EQ(runtime.lastCommand("sendMessage").values.find("recipient")->asString(), "sip:bob@pbx.example");
    EXPECT_EQ(events.size(), before);
}

TEST_F(RuntimeCallingMessageChannelTest,
       WhileRecoveringASendIsRefusedAsRecoverableWithoutReachingTheRuntime) {
    startRegistered();
    runtime.pushRegistrationState(RegistrationState::recovering);
    scheduler.flushMicrotasks();
    events.clear();
    const auto commands = runtime.commands().size();

    EXPECT_EQ(client->messages().availability(), CallingMessageChannelAvailability::unavailable);
    auto sent = client->messages().send(request());
    scheduler.flushMicrotasks();
    const CallingFailure required = failureOf(sent);
    EXPECT_EQ(required.code(), "message.registration_required");
    EXPECT_EQ(required.kind(), CallingFailureKind::registration);
    EXPECT_EQ(required.message(), "A confirmed SIP registration is required to send MESSAGE.");
    EXPECT_TRUE(required.recoverable());
    EXPECT_EQ(runtime.commands().size(), commands);
    EXPECT_TRUE(events.empty());
}

TEST_F(RuntimeCallingMessageChannelTest, ReadsTheRuntimeItselfSoAStoppedRuntimeIsUnavailable) {
    struct Case {
        const char *name;
        CallingRuntimeState state;
        RegistrationState registration;
        CallingMessageChannelAvailability expected;
    };
    for (const Case &c : {
             Case{"registered", CallingRuntimeState::running, RegistrationState::registered,
                  CallingMessageChannelAvailability::ready},
             Case{"refreshing", CallingRuntimeState::running, RegistrationState::refreshing,
                  CallingMessageChannelAvailability::ready},
             Case{"registering", CallingRuntimeState::running, RegistrationState::registering,
                  CallingMessageChannelAvailability::unavailable},
             Case{"failed runtime", CallingRuntimeState::failed, RegistrationState::registered,
                  CallingMessageChannelAvailability::unavailable},
         }) {
        SCOPED_TRACE(c.name);
        FakeCallingRuntime other;
        other.setState(c.state);
        other.pushRegistrationState(c.registration);
        RuntimeCallingMessageChannel channel(other, [] { return false; });
        EXPECT_EQ(channel.availability(), c.expected);
    }

    startRegistered();
    auto stopped = runtime.stop();
    scheduler.flushMicrotasks();
    ASSERT_TRUE(stopped.hasValue());
    EXPECT_EQ(client->messages().availability(), CallingMessageChannelAvailability::unavailable);
}

}  // namespace
}  // namespace vexo::testing
