#include <gtest/gtest.h>

#include "call_client_fixture.h"

namespace vexo::testing {
namespace {

TEST(RuntimeCallingClientQueue, QueuedOperationsRunOneAfterAnotherAndAGuardRefusesAtItsTurn) {
    CallClientFixture f;
    f.startRegistered();
    f.media->holdNext("createOffer");
    auto first = f.client->startOutgoingCall(bob(), OutgoingCallOptions());
    f.flush();
    auto second = f.client->startOutgoingCall(bob(), OutgoingCallOptions());
    f.flush();
    EXPECT_EQ(f.countMediaCalls("createOffer"), 1);  // the second waits for the first to end
    EXPECT_FALSE(second.isCompleted());

    // Something published while the second waits takes a revision before the second's refusal.
    f.runtime.pushConnectionState(SignalingConnectionState::connected);
    f.flush();
    const qint64 published = revisionOf(f.events.back());

    f.media->release("createOffer");
    f.flush();
    ASSERT_TRUE(first.hasValue()) << CallClientFixture::outcome(first);
    const CallingFailure busy = f.failureOf(second);
    EXPECT_EQ(busy.code(), "call.activation_busy");  // the first call is still being set up
    ASSERT_FALSE(f.failureEvents().empty());
    const CallingFailureEvent refusal = f.failureEvents().back();
    EXPECT_EQ(refusal.failure, busy);
    EXPECT_GT(refusal.revision, published);
    EXPECT_EQ(f.countMediaCalls("createOffer"), 1);
}

TEST(RuntimeCallingClientQueue, AFailedQueuedOperationDoesNotBlockTheNext) {
    CallClientFixture f;
    f.startRegistered();
    const CallingFailure refused(QStringLiteral("media.vexo_native_engine_unavailable"),
                                 CallingFailureKind::media, QStringLiteral("scripted"));
    f.media->failNext("createOffer", refused);
    auto first = f.client->startOutgoingCall(bob(), OutgoingCallOptions());
    auto second = f.client->startOutgoingCall(bob(), OutgoingCallOptions());
    f.flush();
    EXPECT_EQ(f.failureOf(first), refused);
    ASSERT_TRUE(second.hasValue()) << CallClientFixture::outcome(second);
    EXPECT_EQ(f.state(second.value()), CallState::inviting);
    EXPECT_EQ(f.countCommands("startOutgoingCall"), 1);
}

}  // namespace
}  // namespace vexo::testing
