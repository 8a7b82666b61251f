#include "platform/async/cancellation.h"

#include <algorithm>

namespace vexo::async {

struct CancellationSignal::State {
    explicit State(Scheduler &scheduler) : completer(scheduler) {}
    Completer<void> completer;
    std::exception_ptr reason;
    bool cancelled = false;
    std::optional<Duration> deadline;
    Timer timer;
    std::vector<std::weak_ptr<State>> children;
    std::size_t pruneAt = 16;
};

CancellationSignal::CancellationSignal() : state_(std::make_shared<State>(Scheduler::current())) {}

CancellationSignal CancellationSignal::childOf(const CancellationSignal &parent) {
    CancellationSignal child;
    child.adopt(parent);
    return child;
}

CancellationSignal CancellationSignal::withDeadline(Scheduler &scheduler, Duration timeout,
                                                    std::exception_ptr reason,
                                                    const CancellationSignal *parent) {
    CancellationSignal signal(std::make_shared<State>(scheduler));
    const Duration own = saturatingAdd(scheduler.elapsed(), std::max(timeout, Duration::zero()));
    signal.state_->deadline = own;
    if (parent) signal.adopt(*parent);
    if (signal.state_->cancelled) return signal;
    // A parent with an earlier deadline fires first, and fires this signal with its own reason.
    signal.state_->timer = scheduler.schedule(timeout, [weak = std::weak_ptr<State>(signal.state_), reason] {
        if (auto state = weak.lock()) fire(state, reason);
    });
    return signal;
}

void CancellationSignal::adopt(const CancellationSignal &parent) {
    State &own = *state_;
    const State &from = *parent.state_;
    if (from.deadline && (!own.deadline || *from.deadline < *own.deadline)) own.deadline = from.deadline;
    if (from.cancelled) {
        fire(state_, from.reason);
        return;
    }
    auto &children = parent.state_->children;
    if (children.size() >= parent.state_->pruneAt) {
        std::erase_if(children, [](const std::weak_ptr<State> &child) { return child.expired(); });
        parent.state_->pruneAt = std::max<std::size_t>(16, 2 * children.size());
    }
    children.push_back(state_);
}

void CancellationSignal::cancel(std::exception_ptr reason) {
    fire(state_, std::move(reason));
}

void CancellationSignal::fire(const std::shared_ptr<State> &state, std::exception_ptr reason) {
    if (state->cancelled) return;
    state->cancelled = true;
    state->reason = std::move(reason);
    state->timer.cancel();
    state->completer.complete();
    const auto children = std::move(state->children);
    state->children.clear();
    for (const auto &weak : children) {
        if (auto child = weak.lock()) fire(child, state->reason);
    }
}

bool CancellationSignal::isCancelled() const {
    return state_->cancelled;
}

std::exception_ptr CancellationSignal::reason() const {
    return state_->reason;
}

Future<void> CancellationSignal::whenCancelled() const {
    return state_->completer.future();
}

std::optional<Duration> CancellationSignal::deadline() const {
    return state_->deadline;
}

CancellableDelay::CancellableDelay(Scheduler &scheduler, Duration delay)
    : completion_(scheduler), task_(scheduler.schedule(delay, [completion = completion_]() mutable {
          if (!completion.isCompleted()) completion.complete();
      })) {}

void CancellableDelay::cancel() {
    task_.cancel();
    if (!completion_.isCompleted()) completion_.complete();
}

}  // namespace vexo::async
