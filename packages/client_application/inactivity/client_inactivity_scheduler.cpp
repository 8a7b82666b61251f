#include "client_application/inactivity/client_inactivity_scheduler.h"

namespace vexo {

namespace {

class TimerClientInactivityScheduledTask : public ClientInactivityScheduledTask {
public:
    explicit TimerClientInactivityScheduledTask(async::Timer timer) : timer_(std::move(timer)) {}
    void cancel() override { timer_.cancel(); }

private:
    async::Timer timer_;
};

}  // namespace

std::unique_ptr<ClientInactivityScheduledTask> TimerClientInactivityScheduler::schedule(
    async::Duration delay, async::Callback callback) {
    return std::make_unique<TimerClientInactivityScheduledTask>(
        scheduler_.schedule(delay, std::move(callback)));
}

}  // namespace vexo
