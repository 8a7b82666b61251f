#pragma once

// LoopScheduler: a Scheduler that runs a plain event loop on the thread that calls run(): microtasks,
// then tasks posted from any thread (post() wakes the loop), then due timers, sleeping on a condition
// variable in between. It is the loop of a worker thread, and lets a test thread wait for what a
// worker sends (runUntil with a bound). The clocks are the system ones.
//
//     worker::LoopScheduler loop;
//     ReceivePort replies;                      // on `loop`, made while it is current
//     bool done = loop.runUntil([&] { return received == 1000; }, 10s);

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/async/scheduler.h"

namespace vexo::worker {

class LoopScheduler final : public async::Scheduler {
public:
    // Current on the constructing thread until destroyed (or until run() makes it current elsewhere).
    LoopScheduler();
    ~LoopScheduler() override;

    DateTime now() const override;
    async::Duration elapsed() const override;

    // Runs until stop(); tasks still queued then stay queued.
    void run();
    // Runs until `done` returns true (checked after each step) or `bound` has passed; returns done().
    bool runUntil(const std::function<bool()> &done, std::chrono::milliseconds bound);
    // Runs what is ready now (microtasks, posted tasks, due timers) without waiting.
    void runReady();
    // Any thread: makes run() return after the task it is running.
    void stop();

private:
    bool runOnce(const std::function<bool()> &done, std::chrono::steady_clock::time_point until);
    bool isStopped();
    void wakeUp() override;

    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    bool woken_ = false;
    std::optional<CurrentScope> installed_;
};

}  // namespace vexo::worker
