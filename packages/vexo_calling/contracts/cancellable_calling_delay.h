#pragma once

// A delay on a CallingScheduler that can be ended early. `future()` completes when the delay has
// passed or at once on `cancel()`, whichever comes first, and never fails.
//
//     CancellableCallingDelay delay(scheduler, 2s);
//     co_await delay.future();   // elsewhere: delay.cancel() ends the wait now
//
// Use it on its scheduler's thread. Destroying the delay cancels its timer without completing the
// future: whoever still waits is released (a waiting coroutine is destroyed), so keep the delay
// alive while its future is awaited.

#include <memory>

#include "platform/async/future.h"
#include "vexo_calling/contracts/calling_scheduler.h"

namespace vexo {

class CancellableCallingDelay {
public:
    CancellableCallingDelay(CallingScheduler &scheduler, Duration delay);

    async::Future<void> future() const { return future_; }
    void cancel();
    // The scheduled completion is still to come.
    bool isActive() const { return task_->isActive(); }

private:
    std::shared_ptr<async::Completer<void>> completion_;
    async::Future<void> future_;
    std::unique_ptr<ScheduledCallingTask> task_;
};

}  // namespace vexo
