#pragma once

// The CallingScheduler over platform/async timers. The shared instance serves every thread: each
// call goes to the scheduler current on the calling thread (the UI thread's QtScheduler, the SIP
// worker's AsioScheduler, a test's FakeScheduler). One made over a given scheduler uses that one.
//
//     auto &scheduler = SystemCallingScheduler::instance();
//     auto task = scheduler.schedule(5s, [] { ... });
//     SystemCallingScheduler onFake(fakeScheduler);   // tests: virtual time
//
// Use a task on the thread that scheduled it.

#include "platform/async/scheduler.h"
#include "vexo_calling/contracts/calling_scheduler.h"

namespace vexo {

class SystemCallingScheduler : public CallingScheduler {
public:
    // Follows Scheduler::current() of whichever thread calls it.
    SystemCallingScheduler() = default;
    explicit SystemCallingScheduler(async::Scheduler &scheduler) : scheduler_(&scheduler) {}

    static SystemCallingScheduler &instance();

    DateTime now() const override;
    std::unique_ptr<ScheduledCallingTask> schedule(Duration delay, async::Callback callback) override;

private:
    async::Scheduler &scheduler() const;

    async::Scheduler *scheduler_ = nullptr;
};

}  // namespace vexo
