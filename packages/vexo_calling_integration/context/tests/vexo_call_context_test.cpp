#include "vexo_calling_integration/context/vexo_call_context.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

CallSnapshot snapshotOf(CallDirection direction, const CallTarget &target, const SignalingHeaders &headers,
                        std::optional<SignalingDialogId> dialog = std::nullopt) {
    return CallSnapshot(
        {.callId = CallId("c1"),
         .direction = direction,
         .state = direction == CallDirection::incoming ? CallState::incoming : CallState::inviting,
         .target = target,
         .createdAt = DateTime::utc(2026, 1, 2),
         .signalingMetadata = CallSignalingMetadata(std::move(dialog), headers)});
}

TEST(VexoCallContextTest, AnIncomingCallIsFromTheUserOfItsRemotePartyId) {
    const auto snapshot =
        snapshotOf(CallDirection::incoming, CallTarget("sip:2001@pbx", QStringLiteral("Anna")),
                   SignalingHeaders({{"Remote-Party-ID", {"\"Anna\" <sip:2001@pbx;user=phone>"}},
                                     {"X-Campaign-Id", {"camp"}},
                                     {"Call-Info", {"<sip:x>;answer-after=3"}}}),
                   SignalingDialogId("sip-call", "l1"));
    const auto context = VexoCallContext::fromSnapshot(snapshot);
    ASSERT_TRUE(context.initialParty());
    EXPECT_EQ(context.initialParty()->kind, VexoPartyKind::user);
    EXPECT_EQ(context.initialParty()->id, "2001");
    EXPECT_EQ(context.initialParty()->phone, "2001");
    EXPECT_EQ(context.initialParty()->sipId, "sip:2001@pbx");
    EXPECT_EQ(context.initialParty()->displayName, "Anna");
    EXPECT_EQ(context.displayInfo().userId, "2001");
    EXPECT_EQ(context.displayInfo().campaignId, "camp");
    EXPECT_EQ(context.displayInfo().source, "signaling");
    EXPECT_EQ(context.campaignId(), "camp");
    EXPECT_EQ(context.answerAfter(), std::chrono::seconds(3));
    EXPECT_EQ(context.signalingDialog(), SignalingDialogId("sip-call", "l1"));
    EXPECT_EQ(context.purpose(), VexoCallPurpose::standard);
    EXPECT_FALSE(context.awaitingRemoteParty());
}

TEST(VexoCallContextTest, ThePurposeFollowsTheHeadersThenTheListenInAddress) {
    struct Case {
        const char *address;
        SignalingHeaders headers;
        VexoCallPurpose expected;
    };
    const Case cases[] = {
        {"sip:user_spy#42@pbx", {}, VexoCallPurpose::standard},
        {"USER_SPY#42", {}, VexoCallPurpose::supervisorSpy},
        {"101", {{"x-queue", {"q1"}}}, VexoCallPurpose::queue},
        {"101", {{"x-queue", {"q1"}}, {"x-direction-outboundcrm", {"yes"}}}, VexoCallPurpose::crm},
        {"USER_SPY#42", {{"x-queue", {"q1"}}}, VexoCallPurpose::queue},
    };
    for (const auto &c : cases) {
        const auto snapshot = snapshotOf(CallDirection::outgoing, CallTarget(c.address), c.headers);
        EXPECT_EQ(VexoCallContext::fromSnapshot(snapshot).purpose(), c.expected) << c.address;
    }
}

TEST(VexoCallContextTest, AnOutgoingQueueCallIsToTheQueue) {
    const auto snapshot = snapshotOf(CallDirection::outgoing, CallTarget("8800"), {{"x-queue", {"q1"}}});
    const auto context = VexoCallContext::fromSnapshot(snapshot);
    EXPECT_EQ(context.initialParty()->kind, VexoPartyKind::queue);
    EXPECT_EQ(context.initialParty()->id, "q1");
    EXPECT_EQ(context.initialParty()->phone, "8800");
    EXPECT_EQ(context.displayInfo().queueId, "q1");
    EXPECT_EQ(context.queueId(), "q1");
}

TEST(VexoCallContextTest, AnIntentWithoutPartyDescribesAnExternalParty) {
    VexoCallDisplayInfo info;
    info.displayName = " Anna ";
    info.customerId = "cust";
    const VexoOutgoingCallIntent intent("sip:2001@pbx", {.displayInfo = info});
    const auto context = VexoCallContext::fromIntent(CallId("c2"), intent);
    EXPECT_EQ(context.initialParty()->kind, VexoPartyKind::external);
    EXPECT_EQ(context.initialParty()->displayName, "Anna");
    EXPECT_EQ(context.initialParty()->phone, "2001");
    EXPECT_EQ(context.customerId(), "cust");
    EXPECT_EQ(context.initialParty()->customerId, "cust");
    EXPECT_EQ(context.displayInfo().source, "manual");
    EXPECT_EQ(context.target(), CallTarget("sip:2001@pbx", QStringLiteral(" Anna ")));

    const auto plain = VexoCallContext::fromIntent(CallId("c3"), VexoOutgoingCallIntent::manual("101"));
    EXPECT_EQ(plain.initialParty()->phone, "101");
    EXPECT_EQ(plain.displayInfo().source, "outgoing-intent");
}

TEST(VexoCallContextTest, IdentifiersComeFromThePartyThenTheDisplayInfo) {
    VexoCallDisplayInfo info;
    info.queueId = "from-info";
    info.campaignId = "campaign-info";
    const auto queue = VexoOutgoingCallIntent::queue("8800", "q7", QStringLiteral("Sales"));
    const VexoOutgoingCallIntent intent(
        "8800", {.purpose = VexoCallPurpose::queue,
                 .initialParty = VexoPartyReference{.kind = VexoPartyKind::queue, .queueId = " q7 "},
                 .displayInfo = info,
                 .awaitRemoteParty = true});
    const auto context = VexoCallContext::fromIntent(CallId("c4"), intent);
    EXPECT_EQ(context.queueId(), "q7");
    EXPECT_EQ(context.campaignId(), "campaign-info");
    EXPECT_TRUE(context.awaitingRemoteParty());
    EXPECT_EQ(context.purpose(), VexoCallPurpose::queue);
    EXPECT_EQ(VexoCallContext::fromIntent(CallId("c5"), queue).displayInfo().queueName, "Sales");
}

TEST(VexoCallContextTest, CopyWithKeepsWhatIsNotGiven) {
    const auto context = VexoCallContext::fromIntent(CallId("c6"), VexoOutgoingCallIntent::manual("101"));
    const auto next =
        context.copyWith({.connectedParty = VexoPartyReference{.id = "agent"}, .queueId = "q2"});
    EXPECT_EQ(next.connectedParty()->id, "agent");
    EXPECT_EQ(next.queueId(), "q2");
    EXPECT_EQ(next.initialParty(), context.initialParty());
    EXPECT_EQ(next.callId(), context.callId());
    EXPECT_EQ(next.target(), context.target());
    EXPECT_EQ(next.copyWith({.queueId = std::nullopt}).queueId(), "q2");
    EXPECT_TRUE(next.copyWith({.awaitingRemoteParty = true}).awaitingRemoteParty());
}

}  // namespace
}  // namespace vexo
