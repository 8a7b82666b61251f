#include <gtest/gtest.h>

#include <QRegularExpression>

#include "platform/async/fake_scheduler.h"
#include "vexo_calling/contracts/calling_id_generator.h"
#include "vexo_calling/contracts/cancellable_calling_delay.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

TEST(SystemCallingScheduler, RunsATaskOnceAfterItsDelayOnVirtualTime) {
    async::FakeScheduler fake;
    SystemCallingScheduler scheduler(fake);
    int runs = 0;
    bool activeInside = true;
    std::unique_ptr<ScheduledCallingTask> task;
    task = scheduler.schedule(5s, [&] {
        ++runs;
        activeInside = task->isActive();
    });
    fake.advance(4999ms);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(task->isActive());
    fake.advance(1ms);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(activeInside);
    EXPECT_FALSE(task->isActive());
    fake.runUntilIdle();
    EXPECT_EQ(runs, 1);
}

TEST(SystemCallingScheduler, ACancelledOrDroppedTaskNeverRuns) {
    async::FakeScheduler fake;
    SystemCallingScheduler scheduler(fake);
    int runs = 0;
    auto cancelled = scheduler.schedule(1s, [&] { ++runs; });
    cancelled->cancel();
    cancelled->cancel();
    EXPECT_FALSE(cancelled->isActive());
    scheduler.schedule(1s, [&] { ++runs; });  // the handle is dropped at once
    fake.advance(2s);
    EXPECT_EQ(runs, 0);
}

TEST(SystemCallingScheduler, TheSharedInstanceUsesTheSchedulerOfTheCallingThread) {
    async::FakeScheduler fake(DateTime::fromMicrosecondsSinceEpoch(1'000'000, true));
    SystemCallingScheduler &scheduler = SystemCallingScheduler::instance();
    EXPECT_EQ(scheduler.now(), DateTime::fromMicrosecondsSinceEpoch(1'000'000, false));
    bool ran = false;
    auto task = scheduler.schedule(3s, [&] { ran = true; });
    fake.advance(3s);
    EXPECT_TRUE(ran);
    EXPECT_EQ(scheduler.now().microsecondsSinceEpoch(), 4'000'000);
}

TEST(CancellableCallingDelay, CompletesAtItsDeadline) {
    async::FakeScheduler fake;
    SystemCallingScheduler scheduler(fake);
    CancellableCallingDelay delay(scheduler, 2s);
    fake.advance(1999ms);
    EXPECT_FALSE(delay.future().isCompleted());
    fake.advance(1ms);
    EXPECT_TRUE(delay.future().hasValue());
    EXPECT_FALSE(delay.isActive());
    delay.cancel();  // after the deadline: nothing changes
    EXPECT_TRUE(delay.future().hasValue());
}

TEST(CancellableCallingDelay, CancelCompletesNormallyAtOnceAndStopsTheTimer) {
    async::FakeScheduler fake;
    SystemCallingScheduler scheduler(fake);
    CancellableCallingDelay delay(scheduler, 2s);
    delay.cancel();
    EXPECT_TRUE(delay.future().hasValue());
    EXPECT_FALSE(delay.isActive());
    EXPECT_EQ(fake.pendingTimers(), 0u);
    delay.cancel();
    fake.runUntilIdle();
    EXPECT_TRUE(fake.uncaughtErrors().empty());
}

TEST(SystemCallingIdGenerator, GivesThirtySixLowerCaseHexDigitsFromEighteenRandomBytes) {
    SystemCallingIdGenerator ids;
    const QRegularExpression hex(QStringLiteral("^[0-9a-f]{36}$"));
    const CallId first = ids.nextCallId();
    const CallId second = ids.nextCallId();
    EXPECT_TRUE(hex.match(first.value()).hasMatch()) << first.value().toStdString();
    EXPECT_TRUE(hex.match(second.value()).hasMatch()) << second.value().toStdString();
    EXPECT_NE(first, second);
}

TEST(SystemCallingIdGenerator, WritesEachByteAsTwoPaddedDigitsInDrawOrder) {
    QRandomGenerator random(42), same(42);
    QString expected;
    for (int i = 0; i < 18; ++i)
        expected += QStringLiteral("%1").arg(same.bounded(256u), 2, 16, QLatin1Char('0'));
    SystemCallingIdGenerator ids(random);
    EXPECT_EQ(ids.nextCallId().value(), expected);
}

}  // namespace
}  // namespace vexo
