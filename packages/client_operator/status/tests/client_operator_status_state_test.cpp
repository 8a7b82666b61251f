#include "client_operator/status/client_operator_status_state.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

VexoClientFailure failure(const char *code) {
    return VexoClientFailure(QString::fromUtf8(code), QStringLiteral("Failed."),
                             QStringLiteral("operator.set_status"), QStringLiteral("operator"));
}

TEST(ClientOperatorStatusState, StartsUnknownAvailableIdleAndWithoutFailure) {
    const ClientOperatorStatusState state;
    EXPECT_EQ(state.snapshot(), OperatorStatusSnapshot({}));
    EXPECT_EQ(state.snapshot().status(), OperatorWorkStatus::unknown);
    EXPECT_EQ(state.selectedManualStatus(), OperatorManualStatus::available);
    EXPECT_EQ(state.queuePolicy(), OperatorQueuePostProcessingPolicy::empty());
    EXPECT_FALSE(state.loading());
    EXPECT_FALSE(state.commandPending());
    EXPECT_EQ(state.failure(), nullptr);
}

TEST(ClientOperatorStatusState, CopyReplacesOnlyWhatIsGiven) {
    const ClientOperatorStatusState state;
    const OperatorStatusSnapshot onBreak(
        {.status = OperatorWorkStatus::onBreak, .comment = QStringLiteral("Lunch")});
    const OperatorQueuePostProcessingPolicy policy({{QStringLiteral("q1"), 30s}});
    const auto next = state.copyWith({.snapshot = onBreak,
                                      .selectedManualStatus = OperatorManualStatus::onBreak,
                                      .queuePolicy = policy,
                                      .loading = true});
    EXPECT_EQ(next.snapshot(), onBreak);
    EXPECT_EQ(next.selectedManualStatus(), OperatorManualStatus::onBreak);
    EXPECT_EQ(next.queuePolicy(), policy);
    EXPECT_TRUE(next.loading());
    EXPECT_FALSE(next.commandPending());

    const auto pending = next.copyWith({.commandPending = true});
    EXPECT_EQ(pending.snapshot(), onBreak);
    EXPECT_EQ(pending.queuePolicy(), policy);
    EXPECT_TRUE(pending.loading());
    EXPECT_TRUE(pending.commandPending());
    EXPECT_NE(pending, next);
    EXPECT_EQ(pending.copyWith({.commandPending = false}), next);
}

TEST(ClientOperatorStatusState, KeepsTheFailureUntilReplacedOrCleared) {
    const auto failed = ClientOperatorStatusState().copyWith({.failure = failure("operator.first")});
    ASSERT_NE(failed.failure(), nullptr);
    EXPECT_EQ(failed.failure()->code(), QStringLiteral("operator.first"));

    const auto kept = failed.copyWith({.loading = true});
    ASSERT_NE(kept.failure(), nullptr);
    EXPECT_EQ(kept.failure()->code(), QStringLiteral("operator.first"));
    EXPECT_EQ(kept.copyWith({.loading = false}), failed);  // the same failure carried over

    const auto replaced = failed.copyWith({.failure = failure("operator.second")});
    EXPECT_EQ(replaced.failure()->code(), QStringLiteral("operator.second"));

    EXPECT_EQ(failed.copyWith({.clearFailure = true}).failure(), nullptr);
    EXPECT_EQ(failed.copyWith({.failure = failure("operator.ignored"), .clearFailure = true}).failure(),
              nullptr);
    EXPECT_EQ(failed.copyWith({.clearFailure = true}), ClientOperatorStatusState());
}

TEST(ClientOperatorStatusState, TwoFailuresOfTheSameCodeAreNotTheSameFailure) {
    const ClientOperatorStatusState state;
    EXPECT_NE(state.copyWith({.failure = failure("operator.same")}),
              state.copyWith({.failure = failure("operator.same")}));
}

}  // namespace
}  // namespace vexo
