// The group-number models: absent agents, the snapshot's order, look-up and duplicate check, the
// agents snapshot, and the detail page's mismatch failure.
#include "vexo_client_contracts/supervisor/supervisor_group_numbers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

TEST(SupervisorAgentsAbsent, IsTotalLessActiveAndPausedWithinZeroAndTotal) {
    struct Case {
        int total, active, paused, absent;
    };
    for (const Case &c : std::initializer_list<Case>{
             {10, 7, 5, 0}, {10, 3, 2, 5}, {10, 0, 0, 10}, {0, 0, 0, 0}, {4, -3, 0, 4}, {-2, 0, 0, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.total << "/" << c.active << "/" << c.paused);
        const SupervisorGroupNumberSummary summary({.queueId = QStringLiteral("q1"),
                                                    .agentsTotal = c.total,
                                                    .agentsPaused = c.paused,
                                                    .agentsActive = c.active});
        EXPECT_EQ(summary.agentsAbsent(), c.absent);
    }
}

TEST(SupervisorGroupNumberSummary, TrimsItsIdsAndRefusesABlankQueueId) {
    const SupervisorGroupNumberSummary summary(
        {.queueId = QStringLiteral(" Q1 "), .extension = QStringLiteral(" 100 ")});
    EXPECT_EQ(summary.queueId(), "Q1");
    EXPECT_EQ(summary.extension(), "100");
    try {
        SupervisorGroupNumberSummary({.queueId = QStringLiteral("  ")});
        FAIL() << "nothing thrown";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), QStringLiteral("queueId"));
        EXPECT_EQ(error.message(), "Must not be empty.");
    }
}

TEST(SupervisorGroupNumbersSnapshot, SortsByCanonicalIdAndFindsAnIdInAnyCaseWithBlanks) {
    const SupervisorGroupNumbersSnapshot snapshot(
        {SupervisorGroupNumberSummary({.queueId = QStringLiteral("b")}),
         SupervisorGroupNumberSummary({.queueId = QStringLiteral("q1"), .callsLost = 4}),
         SupervisorGroupNumberSummary({.queueId = QStringLiteral("A")})},
        DateTime::local(2024, 1, 2));
    QStringList ids;
    for (const auto &group : snapshot.groups()) ids.append(group.queueId());
    EXPECT_EQ(ids, QStringList({"A", "b", "q1"}));
    EXPECT_EQ(snapshot.groupsByQueueId().keys(), QStringList({"a", "b", "q1"}));
    ASSERT_TRUE(snapshot.byQueueId(QStringLiteral(" Q1 ")).has_value());
    EXPECT_EQ(snapshot.byQueueId(QStringLiteral(" Q1 "))->callsLost(), 4);
    EXPECT_FALSE(snapshot.byQueueId(QStringLiteral("q2")).has_value());
    EXPECT_TRUE(snapshot.fetchedAt().isUtc());
}

TEST(SupervisorGroupNumbersSnapshot, CaseTwinsAreRefused) {
    try {
        SupervisorGroupNumbersSnapshot({SupervisorGroupNumberSummary({.queueId = QStringLiteral("Q1")}),
                                        SupervisorGroupNumberSummary({.queueId = QStringLiteral("q1")})},
                                       DateTime::utc(2024));
        FAIL() << "nothing thrown";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), QStringLiteral("groups"));
        EXPECT_EQ(error.message(), "Duplicate queue id.");
        EXPECT_TRUE(error.value() == QStringLiteral("\"q1\"") || error.value() == QStringLiteral("\"Q1\""));
    }
}

TEST(SupervisorGroupNumberAgentsSnapshot, SortsAgentsAndRefusesCaseTwins) {
    const SupervisorGroupNumberAgentsSnapshot snapshot(
        QStringLiteral(" q1 "), true,
        {SupervisorCampaignAgent({.userId = QStringLiteral("u2")}),
         SupervisorCampaignAgent({.userId = QStringLiteral("U1")})},
        DateTime::utc(2024));
    EXPECT_EQ(snapshot.queueId(), "q1");
    EXPECT_TRUE(snapshot.active());
    ASSERT_EQ(snapshot.agents().size(), 2);
    EXPECT_EQ(snapshot.agents()[0].userId(), "U1");
    try {
        SupervisorGroupNumberAgentsSnapshot(QStringLiteral("q1"), false,
                                            {SupervisorCampaignAgent({.userId = QStringLiteral("u1")}),
                                             SupervisorCampaignAgent({.userId = QStringLiteral("U1")})},
                                            DateTime::utc(2024));
        FAIL() << "nothing thrown";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), QStringLiteral("agents"));
        EXPECT_EQ(error.message(), "Duplicate user id.");
    }
}

TEST(GroupNumbersQueueIdentityMismatchFailure, NamesTheExpectedAndTheActualQueue) {
    const VexoClientFailure failure =
        groupNumbersQueueIdentityMismatchFailure(QStringLiteral("Q1"), QStringLiteral("q1"));
    EXPECT_EQ(failure.code(), "supervisor.group_numbers.queue_identity_mismatch");
    EXPECT_EQ(failure.message(), "The server returned agents for another group-number queue.");
    EXPECT_EQ(failure.operation(), "supervisor.group_numbers.list_agents");
    EXPECT_EQ(failure.source(), "supervisor_group_numbers");
    EXPECT_EQ(failure.retryability(), VexoClientFailureRetryability::never);
    EXPECT_EQ(failure.details(),
              value::ValueMap({{QStringLiteral("expected_queue_id"), QStringLiteral("q1")},
                               {QStringLiteral("actual_queue_id"), QStringLiteral("Q1")}}));
}

}  // namespace
}  // namespace vexo
