#pragma once

// What every call of the transport shares, the unary call, the server stream and the parsed stream
// alike: it settles once, it hooks its abort signal while it runs and unhooks it when it settles,
// and it lets go of what it held then.
//
// The hook is a removable registration: a child of the caller's signal that only this call holds.
// The caller's signal keeps its children weakly, so a call that settles drops its listener with the
// child, instead of leaving it (and through it the whole call) on a signal that may live for the
// whole session and never fire.
//
//     ConnectCallState state;
//     state.hook(options.signal, [call] { call->fail(connectAbortErrorPointer(...)); });
//     if (state.settle()) done.complete(value);   // the first settle wins and unhooks
//
// Use on the scheduler's thread.

#include <memory>
#include <optional>

#include "platform/async/cancellation.h"
#include "platform/async/unique_function.h"

namespace vexo::api {

// A listener on a signal that goes away with its handle.
class ConnectSignalHook {
public:
    ConnectSignalHook() = default;
    // `fired` runs (on a microtask) once `signal` fires, unless the hook was reset first.
    ConnectSignalHook(const async::CancellationSignal &signal, async::UniqueFunction<void()> fired)
        : child_(std::make_unique<async::CancellationSignal>(async::CancellationSignal::childOf(signal))) {
        child_->whenCancelled().then([fired = std::move(fired)]() mutable { fired(); }).ignore();
    }
    ConnectSignalHook(ConnectSignalHook &&) noexcept = default;
    ConnectSignalHook &operator=(ConnectSignalHook &&) noexcept = default;

    bool isHooked() const { return child_ != nullptr; }
    void reset() { child_.reset(); }

private:
    // Held through a pointer, not an optional: GCC 12 at -O2 reports the optional's move assignment
    // as a maybe-uninitialised read of the signal's state.
    std::unique_ptr<async::CancellationSignal> child_;
};

class ConnectCallState {
public:
    bool isSettled() const { return settled_; }

    // Hooks `fired` on the signal while the call runs; nothing when there is no signal or the call
    // has settled already.
    void hook(const std::optional<async::CancellationSignal> &signal, async::UniqueFunction<void()> fired) {
        if (!signal || settled_) return;
        hook_ = ConnectSignalHook(*signal, std::move(fired));
    }

    // True the first time only: the caller then delivers the outcome. The signal is unhooked.
    bool settle() {
        if (settled_) return false;
        settled_ = true;
        hook_.reset();
        return true;
    }

private:
    bool settled_ = false;
    ConnectSignalHook hook_;
};

}  // namespace vexo::api
