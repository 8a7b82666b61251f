#include "vexo_calling_integration/messages/vexo_attended_transfer_message_planner.h"

#include <gtest/gtest.h>

#include "vexo_calling_integration/messages/vexo_calling_message_codec.h"

namespace vexo {
namespace {

const DateTime clockTime = DateTime::fromMicrosecondsSinceEpoch(1'704'164'645'000'001, true);

VexoPartyReference operatorParty(const char *id, const char *agentId) {
    return {.kind = VexoPartyKind::user,
            .id = QString::fromLatin1(id),
            .displayName = QStringLiteral("Name of ") + QString::fromLatin1(id),
            .phone = QStringLiteral(" 200 "),
            .agentId = QString::fromLatin1(agentId)};
}

VexoPartyReference externalParty(const char *phone) {
    return {.kind = VexoPartyKind::external, .phone = QString::fromLatin1(phone)};
}

VexoCallContext contextOf(const char *id, VexoPartyReference party, VexoCallContext::Changes changes = {}) {
    return VexoCallContext({.callId = CallId(QString::fromLatin1(id)), .connectedParty = std::move(party)})
        .copyWith(changes);
}

TEST(VexoAttendedTransferMessagePlanner, TellsEachOperatorWhoTheOtherSideIs) {
    QString label = QStringLiteral(" op-sender ");
    VexoAttendedTransferMessagePlanner planner([&] { return label; }, [] { return clockTime; });
    const auto consultation =
        contextOf("c", operatorParty("u1", "a1"),
                  {.interactionId = QStringLiteral("i-c"), .queueId = QStringLiteral("q-c")});
    const auto primary = contextOf("p", externalParty("+7900"),
                                   {.interactionId = QStringLiteral("i-p"),
                                    .queueId = QStringLiteral("q-p"),
                                    .campaignId = QStringLiteral("k-p")});

    const auto planned = planner.plan(consultation, primary);

    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0].target, CallingMessageAddress(QStringLiteral("u1")));
    EXPECT_EQ(
        VexoCallingMessageCodec().encode(planned[0].message).toStdString(),
        R"({"action":"AttendedTransferCallData","version":1,"message_id":"transfer-1704164645000001-1",)"
        R"("interaction_id":"i-c","from_id":"op-sender","phone":"+7900","queue_id":"q-p","campaing_id":"k-p"})");
}

TEST(VexoAttendedTransferMessagePlanner, DescribesAnOperatorByIdNameAndSipId) {
    VexoAttendedTransferMessagePlanner planner([] { return QString(); }, [] { return clockTime; });
    const auto planned =
        planner.plan(contextOf("c", operatorParty("u1", "a1")), contextOf("p", operatorParty("u2", "a2")));

    ASSERT_EQ(planned.size(), 2u);
    EXPECT_EQ(planned[0].target.value(), QStringLiteral("u1"));
    EXPECT_EQ(planned[0].message.fromId, QStringLiteral("-"));
    EXPECT_EQ(planned[0].message.toId, QStringLiteral("u2"));
    EXPECT_EQ(planned[0].message.userName, QStringLiteral("Name of u2"));
    EXPECT_EQ(planned[0].message.toSipId, QStringLiteral("a2"));
    EXPECT_EQ(planned[0].message.phone, QStringLiteral("200"));
    EXPECT_EQ(planned[1].target.value(), QStringLiteral("u2"));
    EXPECT_EQ(planned[1].message.toId, QStringLiteral("u1"));
    EXPECT_EQ(planned[1].message.envelope.messageId, QStringLiteral("transfer-1704164645000001-2"));
    // The sequence goes on from one plan to the next.
    EXPECT_EQ(planner.plan(contextOf("c", operatorParty("u1", "a1")), contextOf("p", externalParty("1")))[0]
                  .message.envelope.messageId,
              QStringLiteral("transfer-1704164645000001-3"));
}

TEST(VexoAttendedTransferMessagePlanner, PlansForOperatorsOnlyAndOncePerUser) {
    VexoAttendedTransferMessagePlanner planner([] { return QStringLiteral("me"); }, [] { return clockTime; });
    VexoPartyReference withoutAgent = operatorParty("u1", "a1");
    withoutAgent.agentId.reset();

    EXPECT_TRUE(planner.plan(contextOf("c", externalParty("1")), contextOf("p", externalParty("2"))).empty());
    EXPECT_TRUE(planner.plan(contextOf("c", withoutAgent), contextOf("p", externalParty("2"))).empty());
    EXPECT_EQ(
        planner.plan(contextOf("c", operatorParty("U1", "a1")), contextOf("p", operatorParty("u1", "a1")))
            .size(),
        1u);
}

}  // namespace
}  // namespace vexo
