#pragma once

// QtScheduler: the Scheduler of a thread that runs a Qt event loop (the UI thread). Make it on
// that thread; from then until it is destroyed it is that thread's Scheduler::current().
//   - Microtasks run in a high-priority posted event, and right after every timer and posted task
//     that this scheduler runs, so they come before the next timer or posted task.
//   - Timers keep microsecond deadlines and fire in deadline order (scheduling order for equal
//     deadlines); the loop wakes for them with millisecond precision, never early.
//   - post() may be called from any thread; tasks from one thread run in their order.
//   - now() is the system clock (local time); elapsed() is monotonic from construction.
//
//     QCoreApplication app(argc, argv);
//     async::QtScheduler scheduler;
//     app.exec();

#include <atomic>
#include <chrono>
#include <memory>

#include "platform/async/scheduler.h"

namespace vexo::async {

class QtScheduler : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;

    DateTime now() const override;
    Duration elapsed() const override;

private:
    class Receiver;
    friend class Receiver;

    void microtaskPending() override;
    void wakeUp() override;
    void timersChanged() override;

    std::chrono::steady_clock::time_point origin_;
    std::unique_ptr<Receiver> receiver_;
    CurrentScope installed_;
    int qtTimerId_ = 0;
    bool drainPending_ = false;
    std::atomic<bool> wakePending_{false};
};

}  // namespace vexo::async
