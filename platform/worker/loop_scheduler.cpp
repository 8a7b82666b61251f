#include "platform/worker/loop_scheduler.h"

namespace vexo::worker {

LoopScheduler::LoopScheduler() : start_(std::chrono::steady_clock::now()) { installed_.emplace(*this); }

LoopScheduler::~LoopScheduler() {
    installed_.reset();
    shutdown();
}

DateTime LoopScheduler::now() const {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return DateTime::fromMicrosecondsSinceEpoch(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count());
}

async::Duration LoopScheduler::elapsed() const {
    return std::chrono::duration_cast<async::Duration>(std::chrono::steady_clock::now() - start_);
}

void LoopScheduler::run() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = false;
    }
    const auto never = std::chrono::steady_clock::time_point::max();
    while (runOnce({}, never)) {
    }
}

bool LoopScheduler::runUntil(const std::function<bool()> &done, std::chrono::milliseconds bound) {
    {
        std::lock_guard lock(mutex_);
        stopped_ = false;
    }
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done() && std::chrono::steady_clock::now() < until && runOnce(done, until)) {
    }
    return done();
}

// One round: everything ready, or one wait for the next wake-up, deadline or `until`. False once stopped.
bool LoopScheduler::runOnce(const std::function<bool()> &done, std::chrono::steady_clock::time_point until) {
    CurrentScope scope(*this);
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return false;
        woken_ = false;
    }
    runMicrotasks();
    bool ran = runPosted();
    while (runNextTimerDueBy(elapsed())) {
        ran = true;
        if (isStopped()) return false;
        if (done && done()) return true;
    }
    if (ran || hasMicrotasks()) return true;
    if (done && done()) return true;
    std::unique_lock lock(mutex_);
    if (stopped_) return false;
    if (woken_) return true;
    auto wakeAt = until;
    if (const auto deadline = nextDeadline()) {
        const auto timerAt = start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(*deadline);
        wakeAt = std::min(wakeAt, timerAt);
    }
    if (wakeAt == std::chrono::steady_clock::time_point::max()) {
        wake_.wait(lock, [this] { return stopped_ || woken_; });
    } else {
        wake_.wait_until(lock, wakeAt, [this] { return stopped_ || woken_; });
    }
    return !stopped_;
}

void LoopScheduler::runReady() {
    CurrentScope scope(*this);
    for (;;) {
        runMicrotasks();
        const bool ran = runPosted();
        if (!runNextTimerDueBy(elapsed()) && !ran) return;
    }
}

bool LoopScheduler::isStopped() {
    std::lock_guard lock(mutex_);
    return stopped_;
}

void LoopScheduler::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    wake_.notify_all();
}

void LoopScheduler::wakeUp() {
    std::lock_guard lock(mutex_);
    woken_ = true;
    wake_.notify_all();
}

}  // namespace vexo::worker
