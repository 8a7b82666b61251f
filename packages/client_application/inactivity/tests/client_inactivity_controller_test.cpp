#include "client_application/inactivity/client_inactivity_controller.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

// The event loop's timer, counting how often the controller arms it.
class CountingScheduler : public ClientInactivityScheduler {
public:
    explicit CountingScheduler(async::Scheduler &scheduler, int &count) : timers_(scheduler), count_(count) {}

    std::unique_ptr<ClientInactivityScheduledTask> schedule(async::Duration delay,
                                                            async::Callback callback) override {
        ++count_;
        return timers_.schedule(delay, std::move(callback));
    }

private:
    TimerClientInactivityScheduler timers_;
    int &count_;
};

class ClientInactivityControllerTest : public ::testing::Test {
protected:
    async::Future<void> act() {
        ++actions;
        actedAt = scheduler.elapsed();
        return pending ? pending->future() : async::Future<void>::completed();
    }

    async::FakeScheduler scheduler;
    int actions = 0;
    int armings = 0;
    async::Duration actedAt{};
    std::optional<async::Completer<void>> pending;
    ClientInactivityController controller{30s, [this] { return act(); }, scheduler,
                                          std::make_unique<CountingScheduler>(scheduler, armings)};
};

TEST_F(ClientInactivityControllerTest, WithoutActivityTheActionRunsOnceAtTheTimeout) {
    controller.start();
    scheduler.advance(29'999ms);
    EXPECT_EQ(actions, 0);
    scheduler.advance(1ms);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(actedAt, 30s);
    scheduler.advance(5min);
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(controller.expired());
}

TEST_F(ClientInactivityControllerTest, PointerMovesKeepTheActionAwayAndReArmAtMostOnceASecond) {
    controller.start();
    for (int n = 0; n < 300; ++n) {  // a minute of moves
        scheduler.advance(200ms);
        controller.reportActivity();
    }
    EXPECT_EQ(actions, 0);
    EXPECT_LE(armings, 1 + 60);
    EXPECT_GE(armings, 2);

    // The last move counts in full: the action comes 30 s after it, not after the last arming.
    scheduler.advance(29'900ms);
    EXPECT_EQ(actions, 0);
    scheduler.advance(100ms);
    EXPECT_EQ(actions, 1);
}

TEST_F(ClientInactivityControllerTest, AForcedReportReArmsEveryTime) {
    controller.start();
    const int before = armings;
    for (int n = 0; n < 5; ++n) {
        scheduler.advance(100ms);
        controller.reportActivity(true);
    }
    EXPECT_EQ(armings, before + 5);
}

TEST_F(ClientInactivityControllerTest, ADeadlineWhileBusyWaitsForTheCallToEnd) {
    controller.start(true);
    scheduler.advance(31s);
    EXPECT_EQ(actions, 0);
    EXPECT_TRUE(controller.expired());
    controller.setBusy(false);
    EXPECT_EQ(actions, 1);
}

TEST_F(ClientInactivityControllerTest, ActivityWhileBusyAfterTheDeadlineCancelsIt) {
    controller.start();
    controller.setBusy(true);
    scheduler.advance(31s);
    controller.reportActivity();
    controller.setBusy(false);
    EXPECT_EQ(actions, 0);
    scheduler.advance(29s);
    EXPECT_EQ(actions, 0);
    scheduler.advance(1s);
    EXPECT_EQ(actions, 1);
}

TEST_F(ClientInactivityControllerTest, ReportsBeforeStartOrAfterDisposeDoNothingAndStartArmsOnce) {
    controller.reportActivity(true);
    controller.setBusy(true);
    EXPECT_EQ(armings, 0);
    EXPECT_FALSE(controller.busy());

    controller.start();
    controller.start(true);
    EXPECT_EQ(armings, 1);
    EXPECT_FALSE(controller.busy());

    controller.dispose();
    controller.reportActivity(true);
    EXPECT_EQ(armings, 1);
    scheduler.advance(1h);
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

TEST_F(ClientInactivityControllerTest, AReportDuringTheActionIsIgnored) {
    pending.emplace();
    controller.start();
    scheduler.advance(30s);
    ASSERT_TRUE(controller.actionRunning());
    const int before = armings;
    controller.reportActivity(true);
    EXPECT_EQ(armings, before);
    EXPECT_TRUE(controller.expired());

    pending->complete();
    scheduler.flushMicrotasks();
    EXPECT_FALSE(controller.actionRunning());
    controller.reportActivity(true);
    EXPECT_FALSE(controller.expired());
    scheduler.advance(30s);
    EXPECT_EQ(actions, 2);
}

TEST_F(ClientInactivityControllerTest, AFailingActionOnlyEndsTheRunningMark) {
    pending.emplace();
    controller.start();
    scheduler.advance(30s);
    pending->completeError(StateError(QStringLiteral("sign-out failed")));
    scheduler.flushMicrotasks();
    EXPECT_FALSE(controller.actionRunning());
    EXPECT_TRUE(scheduler.uncaughtErrors().empty());
    scheduler.advance(5min);
    EXPECT_EQ(actions, 1);
}

}  // namespace
}  // namespace vexo
