#pragma once

// MonitorStableTimer: the period a reconnected watch stream must stay up before its recovery
// counts as over. start() begins the period unless one is already running, so the confirmations
// of one stream do not push the end further out; cancel() drops it. The callback runs once, when
// the period has passed uncancelled.
//
//     MonitorStableTimer stable(scheduler, 30s);
//     stable.start([this] { backoff_.reset(); });
//     stable.cancel();                       // the stream ended first
//
// Use on the scheduler's thread only.

#include "platform/async/scheduler.h"
#include "platform/async/timer.h"

namespace vexo {

class MonitorStableTimer {
public:
    MonitorStableTimer(async::Scheduler &scheduler, async::Duration period)
        : scheduler_(&scheduler), period_(period) {}

    async::Duration period() const { return period_; }
    bool isActive() const { return timer_.isActive(); }
    // Does nothing while a period runs.
    void start(async::Callback elapsed) {
        if (timer_.isActive()) return;
        timer_ = scheduler_->schedule(period_, std::move(elapsed));
    }
    void cancel() { timer_.cancel(); }

private:
    async::Scheduler *scheduler_;
    async::Duration period_;
    async::Timer timer_;
};

}  // namespace vexo
