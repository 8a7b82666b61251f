#pragma once

// SerialChain: operations that must not overlap run one after another, in the order given. Each
// starts in a microtask once everything queued before it has finished, whether that succeeded or
// failed: a failed operation does not block the next. run() returns the operation's own outcome;
// idle() completes (never fails) when everything queued so far has finished. Use on one
// scheduler's thread.
//
//     async::SerialChain mutations_;
//     auto saved = mutations_.run([this] { return save(snapshot_); });   // after earlier saves
//     co_await mutations_.idle();                                        // on close

#include "platform/async/future.h"

namespace vexo::async {

class SerialChain {
public:
    // operation() may return a Future<T>, a value or nothing.
    template <class F>
    auto run(F operation) {
        auto result = idle().then(std::move(operation));
        Completer<void> next(*detail::stateOf(result)->link()->scheduler());
        tail_ = next.future();
        // Bookkeeping only: leaves an error to whoever holds the result.
        detail::stateOf(result)->addListener([next = std::move(next)]() mutable { next.complete(); }, false);
        return result;
    }

    Future<void> idle() {
        if (!tail_.isValid()) tail_ = Future<void>::completed();
        return tail_;
    }

private:
    Future<void> tail_;
};

}  // namespace vexo::async
