#pragma once

// The one-shot timer the inactivity controller arms; a seam so that tests can count the
// re-armings. TimerClientInactivityScheduler puts the timer on the event loop's scheduler.

#include <memory>

#include "platform/async/scheduler.h"
#include "platform/async/timer.h"
#include "platform/async/unique_function.h"

namespace vexo {

class ClientInactivityScheduledTask {
public:
    virtual ~ClientInactivityScheduledTask() = default;
    virtual void cancel() = 0;
};

class ClientInactivityScheduler {
public:
    virtual ~ClientInactivityScheduler() = default;
    virtual std::unique_ptr<ClientInactivityScheduledTask> schedule(async::Duration delay,
                                                                    async::Callback callback) = 0;
};

class TimerClientInactivityScheduler : public ClientInactivityScheduler {
public:
    explicit TimerClientInactivityScheduler(async::Scheduler &scheduler) : scheduler_(scheduler) {}

    std::unique_ptr<ClientInactivityScheduledTask> schedule(async::Duration delay,
                                                            async::Callback callback) override;

private:
    async::Scheduler &scheduler_;
};

}  // namespace vexo
