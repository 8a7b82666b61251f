#include "apps/vexo/calling_session/application_operator_sip_recovery_coordinator.h"

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"

namespace vexo {
namespace {

using async::testing::Completes;
using async::testing::IsPending;

class ApplicationOperatorSipRecoveryCoordinatorTest : public ::testing::Test {
protected:
    // Each reconciliation waits until the test completes it (unless `answerAtOnce`).
    ApplicationOperatorSipRecoveryCoordinator::Reconcile reconcile() {
        return [this]() -> async::Future<void> {
            ++reconciliations;
            if (answerAtOnce) return async::Future<void>::completed();
            pending.emplace_back(scheduler);
            return pending.back().future();
        };
    }
    void finishNext(bool fail = false) {
        auto next = std::move(pending.front());
        pending.pop_front();
        if (fail) {
            next.completeError(std::make_exception_ptr(StateError(QStringLiteral("no repository"))));
        } else {
            next.complete();
        }
        scheduler.runUntilIdle();
    }

    async::FakeScheduler scheduler;
    ApplicationSipRegistrationConfirmationHub hub;
    std::deque<async::Completer<void>> pending;
    int reconciliations = 0;
    bool answerAtOnce = false;
};

TEST_F(ApplicationOperatorSipRecoveryCoordinatorTest, OnlyNewerRevisionsAreReconciledOneAtATime) {
    ApplicationOperatorSipRecoveryCoordinator coordinator(hub, false, reconcile());
    hub.add({7});
    scheduler.runUntilIdle();
    hub.add({7});
    hub.add({5});
    hub.add({9});
    scheduler.runUntilIdle();
    EXPECT_EQ(reconciliations, 1);  // 9 waits for 7
    finishNext(true);               // a failure does not stop the coordinator
    EXPECT_EQ(reconciliations, 2);
    finishNext();
    EXPECT_EQ(reconciliations, 2);
    EXPECT_TRUE(pending.empty());
}

TEST_F(ApplicationOperatorSipRecoveryCoordinatorTest, WhilePausedConfirmationsWaitForResume) {
    hub.add({3});  // handed to the new coordinator at once
    ApplicationOperatorSipRecoveryCoordinator coordinator(hub, true, reconcile());
    hub.add({4});
    EXPECT_EQ(reconciliations, 0);
    auto resumed = coordinator.resume();
    scheduler.runUntilIdle();
    EXPECT_EQ(reconciliations, 1);
    EXPECT_THAT(resumed, IsPending());
    finishNext();
    EXPECT_EQ(reconciliations, 2);
    EXPECT_THAT(resumed, IsPending());
    finishNext();
    EXPECT_THAT(resumed, Completes());
}

TEST_F(ApplicationOperatorSipRecoveryCoordinatorTest, PauseAndCloseWaitForTheRunningReconciliation) {
    ApplicationOperatorSipRecoveryCoordinator coordinator(hub, false, reconcile());
    hub.add({1});
    scheduler.runUntilIdle();
    auto paused = coordinator.pause();
    hub.add({2});
    scheduler.runUntilIdle();
    EXPECT_THAT(paused, IsPending());
    finishNext();
    EXPECT_THAT(paused, Completes());
    EXPECT_EQ(reconciliations, 1);

    auto resumed = coordinator.resume();
    scheduler.runUntilIdle();
    EXPECT_EQ(reconciliations, 2);
    auto closed = coordinator.close();
    scheduler.runUntilIdle();
    EXPECT_THAT(closed, IsPending());
    hub.add({3});
    finishNext();
    EXPECT_THAT(closed, Completes());
    EXPECT_THAT(resumed, Completes());
    EXPECT_EQ(reconciliations, 2);
}

}  // namespace
}  // namespace vexo
