#include "platform/async/fake_scheduler.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>

namespace vexo::async {
namespace {

using namespace std::chrono_literals;

TEST(FakeScheduler, RunsMicrotasksBeforeTimersAndTimersByDeadlineThenSchedulingOrder) {
    FakeScheduler scheduler;
    QStringList log;
    auto late = scheduler.schedule(2ms, [&] { log << "2ms"; });
    auto firstAt1 = scheduler.schedule(1ms, [&] {
        log << "1ms-a";
        scheduler.postMicrotask([&] { log << "micro-of-1ms-a"; });
    });
    auto secondAt1 = scheduler.schedule(1ms, [&] { log << "1ms-b"; });
    auto zero = scheduler.schedule(0us, [&] { log << "0"; });
    scheduler.postMicrotask([&] {
        log << "micro";
        scheduler.postMicrotask([&] { log << "micro-of-micro"; });
    });
    scheduler.advance(2ms);
    EXPECT_EQ(log, QStringList({"micro", "micro-of-micro", "0", "1ms-a", "micro-of-1ms-a", "1ms-b", "2ms"}));
}

TEST(FakeScheduler, FiresATimerAtItsDeadlineAndNotOneMicrosecondBefore) {
    FakeScheduler scheduler;
    const auto start = scheduler.now();
    int fired = 0;
    DateTime firedAt;
    auto timer = scheduler.schedule(5s, [&] {
        ++fired;
        firedAt = scheduler.now();
    });
    scheduler.advance(5s - 1us);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(timer.isActive());
    scheduler.advance(1us);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(firedAt.difference(start), 5s);
}

TEST(FakeScheduler, NowStandsAtEachDeadlineWhileItsTimerRuns) {
    FakeScheduler scheduler;
    const auto start = scheduler.now();
    std::vector<Duration> seen;
    auto a = scheduler.schedule(3ms, [&] { seen.push_back(scheduler.now().difference(start)); });
    auto b = scheduler.schedule(7ms, [&] { seen.push_back(scheduler.elapsed()); });
    scheduler.advance(10ms);
    EXPECT_EQ(seen, (std::vector<Duration>{3ms, 7ms}));
    EXPECT_EQ(scheduler.now().difference(start), 10ms);
}

TEST(FakeScheduler, CancelledTimerNeverFiresAndReleasesItsCallback) {
    FakeScheduler scheduler;
    auto captured = std::make_shared<int>(0);
    int fired = 0;
    auto timer = scheduler.schedule(1s, [&fired, captured] { ++fired; });
    timer.cancel();
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(captured.use_count(), 1);
    {
        auto dropped = scheduler.schedule(1s, [&fired] { ++fired; });
    }
    Timer reassigned = scheduler.schedule(1s, [&fired] { ++fired; });
    reassigned = scheduler.schedule(2s, [&fired] { fired += 10; });
    scheduler.advance(5s);
    EXPECT_EQ(fired, 10);
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

TEST(FakeScheduler, TimerCancelledByAnEarlierTimerAtTheSameDeadlineDoesNotFire) {
    FakeScheduler scheduler;
    int fired = 0;
    Timer second;
    auto first = scheduler.schedule(1s, [&] { second.cancel(); });
    second = scheduler.schedule(1s, [&] { ++fired; });
    scheduler.advance(1s);
    EXPECT_EQ(fired, 0);
}

TEST(FakeScheduler, PeriodicTimerTicksEveryPeriodUntilCancelledFromItsOwnCallback) {
    FakeScheduler scheduler;
    std::vector<Duration> ticks;
    Timer periodic;
    periodic = scheduler.schedulePeriodic(10ms, [&] {
        ticks.push_back(scheduler.elapsed());
        if (ticks.size() == 3) periodic.cancel();
    });
    scheduler.advance(100ms);
    EXPECT_EQ(ticks, (std::vector<Duration>{10ms, 20ms, 30ms}));
    EXPECT_FALSE(periodic.isActive());
}

TEST(FakeScheduler, RunUntilIdleRunsEverythingIncludingTimersScheduledOnTheWay) {
    FakeScheduler scheduler;
    int fired = 0;
    Timer inner;
    auto outer = scheduler.schedule(1h, [&] {
        ++fired;
        inner = scheduler.schedule(1h, [&] { ++fired; });
    });
    scheduler.runUntilIdle();
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(scheduler.elapsed(), 2h);
}

TEST(FakeScheduler, RunUntilIdleRefusesToSpinOnAPeriodicTimer) {
    FakeScheduler scheduler;
    int ticks = 0;
    auto periodic = scheduler.schedulePeriodic(1s, [&] { ++ticks; });
    EXPECT_NONFATAL_FAILURE(scheduler.runUntilIdle(), "hasActivePeriodicTimer");
    EXPECT_EQ(ticks, 0);
}

TEST(FakeScheduler, AdvanceRefusesToSpinOnTimersThatRescheduleThemselvesAtOneInstant) {
    FakeScheduler scheduler;
    Timer timer;
    std::function<void()> again = [&] { timer = scheduler.schedule(0us, [&] { again(); }); };
    again();
    EXPECT_NONFATAL_FAILURE(scheduler.advance(1s), "stepsAtOneInstantLimit");
    timer.cancel();
}

TEST(FakeScheduler, IsCurrentWhileItExists) {
    EXPECT_EQ(Scheduler::currentOrNull(), nullptr);
    {
        FakeScheduler scheduler;
        EXPECT_EQ(&Scheduler::current(), &scheduler);
    }
    EXPECT_EQ(Scheduler::currentOrNull(), nullptr);
}

TEST(FakeScheduler, ReportsWhatATaskThrowsAndCarriesOn) {
    FakeScheduler scheduler;
    int ran = 0;
    scheduler.postMicrotask([] { throw std::runtime_error("boom"); });
    scheduler.postMicrotask([&] { ++ran; });
    scheduler.flushMicrotasks();
    EXPECT_EQ(ran, 1);
    ASSERT_EQ(scheduler.uncaughtErrors().size(), 1u);
    EXPECT_EQ(errorText(scheduler.uncaughtErrors()[0].exception), "boom");
}

// A delay a peer chose may reach the end of the clock: the deadline stops there instead of
// wrapping round to a time long past.
TEST(FakeScheduler, DeadlinesPastTheEndOfTheClockSaturateInsteadOfFallingDue) {
    FakeScheduler scheduler;
    scheduler.advance(1s);
    int fired = 0;
    auto oneShot = scheduler.schedule(Duration::max(), [&] { ++fired; });
    auto periodic = scheduler.schedulePeriodic(Duration::max(), [&] { ++fired; });
    scheduler.advance(1h);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(scheduler.pendingTimers(), 2u);
}

TEST(FakeScheduler, APeriodicTimerWhoseNextTickIsPastTheEndOfTheClockTicksNoMore) {
    FakeScheduler scheduler;
    const Duration period(std::int64_t{1} << 62);
    int ticks = 0;
    auto periodic = scheduler.schedulePeriodic(period, [&] { ++ticks; });
    scheduler.advance(period);
    EXPECT_EQ(ticks, 1);
    scheduler.advance(1h);
    EXPECT_EQ(ticks, 1);
}

TEST(FakeScheduler, AdvancePastTheEndOfTheClockStopsThere) {
    FakeScheduler scheduler;
    scheduler.advance(1s);
    scheduler.advance(Duration::max());
    EXPECT_EQ(scheduler.elapsed(), Duration::max());
}

}  // namespace
}  // namespace vexo::async
