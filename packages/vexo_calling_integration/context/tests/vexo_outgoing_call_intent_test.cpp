#include "vexo_calling_integration/context/vexo_outgoing_call_intent.h"

#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/testing/expect_calling_exception.h"
#include "vexo_calling_integration/context/vexo_call_context.h"
#include "vexo_calling_integration/context/vexo_supervisor_spy_planner.h"

namespace vexo {
namespace {

TEST(VexoOutgoingCallIntentTest, AnEmptyDestinationIsAnArgumentErrorNotAnInvalidTarget) {
    for (const QString &text : {QString(), QStringLiteral("   ")}) {
        try {
            VexoOutgoingCallIntent::manual(text);
            ADD_FAILURE() << "expected ArgumentError";
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.name(), "destination");
            EXPECT_EQ(error.message(), "destination must not be empty.");
        }
    }
}

TEST(VexoOutgoingCallIntentTest, ADialTextWithoutWhiteSpaceReachesTheTargetUnchanged) {
    EXPECT_EQ(VexoOutgoingCallIntent::manual(" <sip:a;b>@x ").callTarget(), CallTarget("<sip:a;b>@x"));
    EXPECT_EQ(VexoOutgoingCallIntent::manual("+7 912 345").callTarget(), CallTarget("+7912345"));
}

TEST(VexoOutgoingCallIntentTest, OnlyAQueueIntentDefersOutboundAudioRecovery) {
    const auto queue = VexoOutgoingCallIntent::queue("8800", "q7", QStringLiteral("Sales"));
    EXPECT_TRUE(queue.callOptions().deferOutboundAudioRecoveryUntilApplicationReady());
    EXPECT_EQ(queue.displayInfo().source, "queue-intent");
    EXPECT_EQ(queue.callOptions().headers(), SignalingHeaders({{"x-current-contact-phone", {"8800"}},
                                                               {"x-current-contact-name", {"Sales"}}}));
    EXPECT_FALSE(VexoOutgoingCallIntent::manual("8800")
                     .callOptions()
                     .deferOutboundAudioRecoveryUntilApplicationReady());
    const VexoOutgoingCallIntent queueNotWaiting("8800", {.purpose = VexoCallPurpose::queue});
    EXPECT_FALSE(queueNotWaiting.callOptions().deferOutboundAudioRecoveryUntilApplicationReady());
}

TEST(VexoOutgoingCallIntentTest, TheTargetIsNamedByThePartyBeforeTheDisplayInfo) {
    VexoCallDisplayInfo info;
    info.displayName = "Shown";
    const VexoOutgoingCallIntent both(
        "101", {.initialParty = VexoPartyReference{.displayName = "Party"}, .displayInfo = info});
    EXPECT_EQ(both.callTarget(), CallTarget("101", QStringLiteral("Party")));
    const VexoOutgoingCallIntent infoOnly("101", {.initialParty = VexoPartyReference{}, .displayInfo = info});
    EXPECT_EQ(infoOnly.callTarget(), CallTarget("101", QStringLiteral("Shown")));
    const VexoOutgoingCallIntent blank("101", {.initialParty = VexoPartyReference{.displayName = " "}});
    EXPECT_EQ(blank.callTarget().displayName(), std::nullopt);
}

TEST(VexoOutgoingCallIntentTest, APartyWithALineBreakInItsNameCanBeCalled) {
    const VexoOutgoingCallIntent intent(
        "2001", {.initialParty = VexoPartyReference{.kind = VexoPartyKind::user,
                                                    .displayName = QStringLiteral("Анна\r\nПетрова"),
                                                    .phone = "2001"}});
    EXPECT_EQ(intent.callOptions().headers().valueOf("x-current-contact-name"),
              QStringLiteral("Анна Петрова"));
}

TEST(VexoSupervisorSpyPlannerTest, PlansAListenInCallOnTheUser) {
    const auto plan =
        VexoSupervisorSpyPlanner::plan({.displayName = QStringLiteral("Anna"), .userId = " 42 "});
    EXPECT_EQ(plan.intent.destination(), "user_spy#42");
    EXPECT_EQ(plan.intent.purpose(), VexoCallPurpose::supervisorSpy);
    EXPECT_EQ(plan.intent.initialParty()->id, "42");
    EXPECT_EQ(plan.intent.displayInfo().userId, "42");
    EXPECT_EQ(plan.intent.displayInfo().source, "supervisor-spy");
    EXPECT_EQ(plan.intent.callTarget(), CallTarget("user_spy#42", QStringLiteral("Anna")));
    EXPECT_EQ(dtmfOf(VexoSupervisorSpyMode::listenOnly), "0");
    EXPECT_EQ(dtmfOf(VexoSupervisorSpyMode::whisperToOperator), "2");
}

TEST(VexoSupervisorSpyPlannerTest, RefusesABlankIdAndOneWithABlank) {
    try {
        VexoSupervisorSpyPlanner::plan({.userId = "  "});
        ADD_FAILURE() << "expected ArgumentError";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), "userId");
        EXPECT_EQ(error.message(), "userId must not be empty.");
    }
    const auto failure =
        testing::expectCallingException([] { VexoSupervisorSpyPlanner::plan({.userId = "a b"}); });
    EXPECT_EQ(failure.code(), "call.invalid_target");
}

}  // namespace
}  // namespace vexo
