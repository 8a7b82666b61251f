#pragma once

// FakeScheduler: a Scheduler with virtual time for tests. Time moves only when told, and nothing
// runs unless the test drives it:
//   - flushMicrotasks() runs microtasks, including those they post, until none is left;
//   - advance(d) runs every task due within d: microtasks first, then tasks posted from other
//     threads, then timers by deadline (first-in-first-out among equal deadlines), each followed by
//     its microtasks; now() stands at each timer's deadline while it runs, and at start + d after;
//   - runUntilIdle() does the same without a time limit until nothing is left; with a periodic
//     timer active it would never end, so it reports a broken invariant and returns instead (as
//     both do when tasks keep scheduling each other without end).
// While it exists it is Scheduler::current() of the thread that made it. runInBackground() runs
// the work on this thread in a microtask. Uncaught errors are logged and kept for uncaughtErrors().
//
//     async::FakeScheduler scheduler;
//     auto done = async::delay(scheduler, 5s);
//     scheduler.advance(5s);   // done completes exactly at 5 s

#include <vector>

#include "platform/async/scheduler.h"

namespace vexo::async {

class FakeScheduler : public Scheduler {
public:
    // 2024-01-01 00:00:00 UTC, read as local time.
    static constexpr qint64 defaultStartMicroseconds = 1'704'067'200'000'000;

    explicit FakeScheduler(DateTime start = DateTime::fromMicrosecondsSinceEpoch(defaultStartMicroseconds));
    ~FakeScheduler() override;

    DateTime now() const override;
    Duration elapsed() const override { return elapsed_; }

    void flushMicrotasks();
    void advance(Duration duration);
    void runUntilIdle();

    // Timers that are still to fire.
    std::size_t pendingTimers() const { return activeTimerCount(); }
    const std::vector<AsyncError> &uncaughtErrors() const { return uncaughtErrors_; }

    void runInBackground(Callback work, BackgroundDelivery deliver, QString threadName = {}) override;

private:
    // Runs one step due by `limit`; false when nothing was due.
    bool step(Duration limit);

    CurrentScope installed_;
    DateTime start_;
    Duration elapsed_{0};
    std::vector<AsyncError> uncaughtErrors_;
};

}  // namespace vexo::async
