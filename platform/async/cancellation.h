#pragma once

// CancellationSignal: a one-shot signal with a reason, shared by handle. cancel(reason) fires it
// once (later calls do nothing); whenCancelled() then completes (it never fails). A child made with
// childOf(parent) also fires when its parent does, with the parent's reason, and takes over the
// parent's deadline. withDeadline() makes a signal that fires with its own reason when its time-out
// runs out (counted from its creation), or earlier with the parent's reason; its deadline is the
// earlier of its own and the parent's. Deadlines are on the scheduler's elapsed() clock. Parents
// do not keep their children alive. Use on one scheduler's thread.
//
//     async::CancellationSignal closing;                   // a repository's root signal
//     auto request = async::CancellationSignal::withDeadline(scheduler_, 15s, timedOut, &closing);
//     closing.cancel(std::make_exception_ptr(StateError("Repository closed.")));   // request fires too
//
// CancellableDelay: a delay that can be ended early. future() completes when the delay has passed
// or at once on cancel(), whichever comes first, and never fails; isActive() is its timer's state.
//
//     async::CancellableDelay pause(scheduler_, 20s);
//     co_await pause.future();   // pause.cancel() from elsewhere ends the wait now

#include <memory>
#include <optional>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/timer.h"

namespace vexo::async {

class CancellationSignal {
public:
    // A root signal on the current scheduler.
    CancellationSignal();

    static CancellationSignal childOf(const CancellationSignal &parent);
    static CancellationSignal withDeadline(Scheduler &scheduler, Duration timeout, std::exception_ptr reason,
                                           const CancellationSignal *parent = nullptr);

    void cancel(std::exception_ptr reason = nullptr);
    template <class E>
    requires(!std::is_same_v<std::decay_t<E>, std::exception_ptr> &&
             !std::is_same_v<std::decay_t<E>, std::nullptr_t>) void cancel(E &&reason) {
        cancel(std::make_exception_ptr(std::forward<E>(reason)));
    }

    bool isCancelled() const;
    // The reason given to the cancel that fired the signal (null when none was given or not fired).
    std::exception_ptr reason() const;
    Future<void> whenCancelled() const;
    std::optional<Duration> deadline() const;

    friend bool operator==(const CancellationSignal &a, const CancellationSignal &b) {
        return a.state_ == b.state_;
    }

private:
    struct State;
    explicit CancellationSignal(std::shared_ptr<State> state) : state_(std::move(state)) {}
    static void fire(const std::shared_ptr<State> &state, std::exception_ptr reason);
    void adopt(const CancellationSignal &parent);

    std::shared_ptr<State> state_;
};

class CancellableDelay {
public:
    CancellableDelay(Scheduler &scheduler, Duration delay);
    CancellableDelay(const CancellableDelay &) = delete;
    CancellableDelay &operator=(const CancellableDelay &) = delete;

    Future<void> future() const { return completion_.future(); }
    void cancel();
    bool isActive() const { return task_.isActive(); }

private:
    Completer<void> completion_;
    Timer task_;
};

}  // namespace vexo::async
