#include "client_operator/testing/fake_operator_status_repository.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Operation = FakeOperatorStatusRepository::Operation;
using Answer = FakeOperatorStatusAnswer;

TEST(FakeOperatorStatusRepository, AnswersEachCallAsScriptedThenSucceeds) {
    async::FakeScheduler scheduler;
    FakeOperatorStatusRepository repository;
    repository.script(
        Operation::setManualStatus,
        {Answer::failure(QStringLiteral("operator.unavailable"), VexoClientFailureRetryability::safe),
         Answer::thrown(std::make_exception_ptr(std::runtime_error("boom")))});
    auto failed = repository.setManualStatus(OperatorManualStatus::onBreak, QStringLiteral("Lunch"));
    auto thrown = repository.setManualStatus(OperatorManualStatus::available);
    auto succeeded = repository.setManualStatus(OperatorManualStatus::notDisturb);
    scheduler.runUntilIdle();

    ASSERT_TRUE(failed.isCompleted() && failed.hasValue());
    ASSERT_TRUE(failed.value().isFailure());
    EXPECT_EQ(failed.value().failure().code(), QStringLiteral("operator.unavailable"));
    EXPECT_EQ(failed.value().failure().retryability(), VexoClientFailureRetryability::safe);
    ASSERT_TRUE(thrown.isCompleted());
    EXPECT_FALSE(thrown.hasValue());
    thrown.ignore();
    ASSERT_TRUE(succeeded.isCompleted() && succeeded.hasValue());
    EXPECT_TRUE(succeeded.value().isSuccess());

    ASSERT_EQ(repository.calls().size(), 3u);
    EXPECT_EQ(repository.calls()[0].status, OperatorManualStatus::onBreak);
    EXPECT_EQ(repository.calls()[0].comment, QStringLiteral("Lunch"));
    EXPECT_EQ(repository.calls()[1].comment, std::nullopt);
    EXPECT_EQ(repository.count(Operation::setManualStatus), 3);
    EXPECT_EQ(repository.count(Operation::loadStatus), 0);
}

TEST(FakeOperatorStatusRepository, HoldsACallUntilReleased) {
    async::FakeScheduler scheduler;
    FakeOperatorStatusRepository repository;
    repository.script(Operation::loadStatus, {Answer::held()});
    auto load = repository.loadStatus();
    scheduler.runUntilIdle();
    EXPECT_FALSE(load.isCompleted());
    EXPECT_EQ(repository.heldCount(Operation::loadStatus), 1);
    EXPECT_FALSE(repository.release(Operation::setPostProcessing, Answer::success()));

    const OperatorStatusSnapshot offline({.status = OperatorWorkStatus::offline});
    EXPECT_TRUE(repository.release(Operation::loadStatus, Answer::success(offline)));
    scheduler.runUntilIdle();
    ASSERT_TRUE(load.isCompleted() && load.hasValue());
    EXPECT_EQ(load.value().value(), offline);
    EXPECT_EQ(repository.heldCount(Operation::loadStatus), 0);
}

TEST(FakeOperatorStatusRepository, AnswersUnscriptedReadsWithItsStatusAndPolicy) {
    async::FakeScheduler scheduler;
    FakeOperatorStatusRepository repository;
    repository.status = OperatorStatusSnapshot({.status = OperatorWorkStatus::blocked});
    repository.queuePolicy =
        OperatorQueuePostProcessingPolicy({{QStringLiteral("q1"), std::chrono::seconds(30)}});
    auto status = repository.loadStatus();
    auto policy = repository.loadQueuePostProcessing();
    scheduler.runUntilIdle();
    EXPECT_EQ(status.value().value().status(), OperatorWorkStatus::blocked);
    EXPECT_EQ(policy.value().value(), repository.queuePolicy);
}

TEST(ScriptedRandom, AnswersTheValuesInTurnAndRepeatsTheLast) {
    auto random = scriptedRandom({0.1, 0.9});
    EXPECT_EQ(random(), 0.1);
    EXPECT_EQ(random(), 0.9);
    EXPECT_EQ(random(), 0.9);
}

}  // namespace
}  // namespace vexo
