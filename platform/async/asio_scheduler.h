#pragma once

// AsioScheduler: the Scheduler of a thread that runs a Boost.Asio io_context (the SIP worker's
// loop). It is Scheduler::current() inside every handler it runs and during run().
//   - Microtasks run in a posted handler of their own, and right after every timer and posted task
//     that this scheduler runs, so they come before the next timer or posted task.
//   - Timers keep microsecond deadlines and fire in deadline order (scheduling order for equal
//     deadlines), never early.
//   - post() may be called from any thread; tasks from one thread run in their order.
//   - now() is the system clock (local time); elapsed() is monotonic from construction.
// Make, use and destroy it on the thread that runs the context; other code may keep using the
// context for its own handlers (sockets, resolvers) alongside.
//
//     boost::asio::io_context context;
//     async::AsioScheduler scheduler(context);
//     scheduler.run();   // context.run() with this scheduler current

#include <atomic>
#include <chrono>
#include <memory>

#include "platform/async/scheduler.h"

namespace boost::asio {
class io_context;
}

namespace vexo::async {

class AsioScheduler : public Scheduler {
public:
    explicit AsioScheduler(boost::asio::io_context &context);
    ~AsioScheduler() override;

    DateTime now() const override;
    Duration elapsed() const override;

    boost::asio::io_context &context() const { return context_; }
    // Runs the context on this thread until it stops or runs out of work.
    void run();

private:
    struct Impl;

    void microtaskPending() override;
    void wakeUp() override;
    void timersChanged() override;

    boost::asio::io_context &context_;
    std::chrono::steady_clock::time_point origin_;
    std::shared_ptr<Impl> impl_;
    bool drainPending_ = false;
    std::atomic<bool> wakePending_{false};
};

}  // namespace vexo::async
