#include "testing/support/event_loop_wait.h"

#include <gtest/gtest.h>
#include <time.h>

#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

namespace vexo::testing {
namespace {

using namespace std::chrono_literals;

// CPU time of the calling thread, in milliseconds.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

TEST(EventLoopWait, SleepsInTheLoopForTheWholeWait) {
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = threadCpuMs();
    runFor(300ms);
    const double cpu = threadCpuMs() - cpuBefore;
    EXPECT_GE(wall.elapsed(), 300);
    // A loop over processEvents with a time bound spends the whole wait on the processor.
    EXPECT_LT(cpu, 100.0) << "the wait spun for " << cpu << " ms of CPU in " << wall.elapsed() << " ms";
}

TEST(EventLoopWait, EndsAtTheEventThatMakesTheConditionHold) {
    bool fired = false;
    QTimer::singleShot(50ms, [&] { fired = true; });
    QElapsedTimer wall;
    wall.start();
    EXPECT_TRUE(runUntil([&] { return fired; }, 10s));
    EXPECT_LT(wall.elapsed(), 5000);
}

TEST(EventLoopWait, SeesAConditionThatAnotherThreadChangesWithoutAnEvent) {
    std::atomic<bool> set{false};
    std::thread other([&] {
        std::this_thread::sleep_for(50ms);
        set = true;
    });
    QElapsedTimer wall;
    wall.start();
    EXPECT_TRUE(runUntil([&] { return set.load(); }, 10s));
    EXPECT_LT(wall.elapsed(), 5000);
    other.join();
}

TEST(EventLoopWait, GivesUpAtTheBoundAndSaysSo) {
    QElapsedTimer wall;
    wall.start();
    EXPECT_FALSE(runUntil([] { return false; }, 200ms));
    EXPECT_GE(wall.elapsed(), 200);
    EXPECT_LT(wall.elapsed(), 5000);
}

TEST(EventLoopWait, AZeroBoundHandlesWhatIsPendingOnce) {
    bool ran = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(runUntil([&] { return ran; }, 0ms));
    EXPECT_FALSE(runUntil([] { return false; }, 0ms));
}

}  // namespace
}  // namespace vexo::testing
