#include "vexo_calling/contracts/cancellable_calling_delay.h"

namespace vexo {
namespace {

void completeOnce(async::Completer<void> &completion) {
    if (!completion.isCompleted()) completion.complete();
}

}  // namespace

CancellableCallingDelay::CancellableCallingDelay(CallingScheduler &scheduler, Duration delay)
    : completion_(std::make_shared<async::Completer<void>>()),
      future_(completion_->future()),
      task_(scheduler.schedule(delay, [completion = completion_] { completeOnce(*completion); })) {}

void CancellableCallingDelay::cancel() {
    task_->cancel();
    completeOnce(*completion_);
}

}  // namespace vexo
