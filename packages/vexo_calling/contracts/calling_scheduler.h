#pragma once

// The clock and one-shot timers of the calling layer and the SIP stack. Code takes a
// CallingScheduler& so that tests drive it on virtual time (SystemCallingScheduler over an
// async::FakeScheduler) while the program uses the scheduler of the thread it runs on.
// Callbacks run on that scheduler's thread, once, after their delay, unless cancelled first.
//
//     SystemCallingScheduler &scheduler = SystemCallingScheduler::instance();
//     keepAlive_ = scheduler.schedule(30s, [this] { sendPing(); });   // a task handle
//     keepAlive_->cancel();                                            // or drop the handle
//
// Dropping a task handle cancels it, as an async::Timer does: keep the handle for as long as the
// callback should run.

#include <memory>

#include "platform/async/unique_function.h"
#include "platform/time/date_time.h"

namespace vexo {

class ScheduledCallingTask {
public:
    virtual ~ScheduledCallingTask() = default;
    // True while the callback has neither run nor been cancelled; false inside the callback.
    virtual bool isActive() const = 0;
    // The callback will not run; cancelling a task that ran or was cancelled does nothing.
    virtual void cancel() = 0;
};

class CallingScheduler {
public:
    virtual ~CallingScheduler() = default;
    // The current time, local.
    virtual DateTime now() const = 0;
    // Runs `callback` once on the event loop after `delay` unless the task is cancelled first.
    virtual std::unique_ptr<ScheduledCallingTask> schedule(Duration delay, async::Callback callback) = 0;
};

}  // namespace vexo
