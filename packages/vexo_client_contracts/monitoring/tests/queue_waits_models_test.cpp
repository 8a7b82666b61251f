// The queue-waits values: the selection's canonical form and equality, the snapshot's changed
// queue and count rules, and the recovery policy's delays.
#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/monitoring/queue_waits.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

TEST(QueueWaitsSelection, KeepsTheFirstSpellingSortedAndComparesCanonically) {
    const QueueWaitsSelection selection(
        {QStringLiteral(" Q2"), QStringLiteral("q1"), QStringLiteral("q2"), QStringLiteral("  ")});
    EXPECT_EQ(selection.queueIds(), (QStringList{QStringLiteral("q1"), QStringLiteral("Q2")}));
    EXPECT_EQ(selection.canonicalQueueIds(), (QStringList{QStringLiteral("q1"), QStringLiteral("q2")}));
    EXPECT_EQ(selection, QueueWaitsSelection({QStringLiteral("Q1"), QStringLiteral("q2")}));
    EXPECT_NE(selection, QueueWaitsSelection({QStringLiteral("q1")}));
    EXPECT_NE(selection, QueueWaitsSelection({QStringLiteral("q1"), QStringLiteral("q3")}));
    EXPECT_TRUE(QueueWaitsSelection({QStringLiteral(" ")}).isEmpty());
    EXPECT_EQ(QueueWaitsSelection::empty(), QueueWaitsSelection());
}

TEST(QueueWaitsSnapshot, TheChangedCountGoesWithANonBlankQueueAndNeverBelowZero) {
    struct Case {
        const char *name;
        std::optional<QString> queue;
        std::optional<int> count;
        std::optional<QString> expectedQueue;
        std::optional<int> expectedCount;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"negative", QStringLiteral(" Q1 "), -3, QStringLiteral("q1"), 0},
             {"positive", QStringLiteral("q1"), 4, QStringLiteral("q1"), 4},
             {"blank queue", QStringLiteral("  "), 4, std::nullopt, std::nullopt},
             {"no queue", std::nullopt, 4, std::nullopt, std::nullopt},
         }) {
        const QueueWaitsSnapshot snapshot({.changedQueueId = c.queue, .changedCount = c.count});
        EXPECT_EQ(snapshot.changedQueueId(), c.expectedQueue) << c.name;
        EXPECT_EQ(snapshot.changedCount(), c.expectedCount) << c.name;
    }
    const QueueWaitsSnapshot initial;
    EXPECT_TRUE(initial.selection().isEmpty());
    EXPECT_FALSE(initial.connecting());
    EXPECT_FALSE(initial.live());
    EXPECT_EQ(initial.revision(), 0);
    EXPECT_EQ(initial.recoveryAttempt(), 0);
    EXPECT_FALSE(initial.recoveryExhausted());
}

TEST(VexoQueueWaitsRecoveryPolicy, DoublesFromOneSecondInWholeMillisecondsUpToTwentySeconds) {
    const VexoQueueWaitsRecoveryPolicy policy;
    EXPECT_EQ(policy.maxAttempts(), 5);
    EXPECT_EQ(policy.stablePeriod(), Duration(30s));
    const std::vector<Duration> expected{1s, 2s, 4s, 8s, 16s, 20s};
    for (int attempt = 1; attempt <= 6; ++attempt) {
        EXPECT_EQ(policy.retryDelay(attempt), expected[static_cast<std::size_t>(attempt - 1)]) << attempt;
    }
    const VexoQueueWaitsRecoveryPolicy odd({.initialDelay = 1500us, .maxDelay = 1s, .multiplier = 1.5});
    EXPECT_EQ(odd.retryDelay(2), Duration(3ms));  // 2.25 ms rounded up to whole milliseconds
    EXPECT_THROW(VexoQueueWaitsRecoveryPolicy({.maxAttempts = -1}), ArgumentError);
    EXPECT_THROW(VexoQueueWaitsRecoveryPolicy({.stablePeriod = 0s}), ArgumentError);
}

}  // namespace
}  // namespace vexo
