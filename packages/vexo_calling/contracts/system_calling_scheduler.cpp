#include "vexo_calling/contracts/system_calling_scheduler.h"

#include "platform/async/timer.h"

namespace vexo {
namespace {

class TimerCallingTask : public ScheduledCallingTask {
public:
    explicit TimerCallingTask(async::Timer timer) : timer_(std::move(timer)) {}
    bool isActive() const override { return timer_.isActive(); }
    void cancel() override { timer_.cancel(); }

private:
    async::Timer timer_;
};

}  // namespace

SystemCallingScheduler &SystemCallingScheduler::instance() {
    // Holds no state of its own (each call asks the calling thread for its scheduler), so one
    // instance is safe on every thread.
    static SystemCallingScheduler scheduler;
    return scheduler;
}

async::Scheduler &SystemCallingScheduler::scheduler() const {
    return scheduler_ ? *scheduler_ : async::Scheduler::current();
}

DateTime SystemCallingScheduler::now() const {
    return scheduler().now().toLocal();
}

std::unique_ptr<ScheduledCallingTask> SystemCallingScheduler::schedule(Duration delay,
                                                                       async::Callback callback) {
    return std::make_unique<TimerCallingTask>(scheduler().schedule(delay, std::move(callback)));
}

}  // namespace vexo
