#pragma once

// CloseOnce: the close-once piece of a ClosableResource. The first run(shutdown) marks it closed,
// runs shutdown() (returning nothing or a Future<void>) and keeps the completion; every later run,
// also one made from inside the shutdown itself, gets that same future, succeeded or failed, and
// runs nothing. Unlike async::SingleFlight it never starts afresh once the work has completed.
// A shutdown that throws fails the completion with what it threw.
//
//     async::Future<void> ExampleRepository::close() {
//         return closing_.run([this] { signal_.cancel(StateError("Example repository closed.")); });
//     }
//     bool ExampleRepository::isClosed() const { return closing_.isClosed(); }
//
// Use on one scheduler's thread.

#include <exception>
#include <type_traits>

#include "platform/async/future.h"

namespace vexo {

class CloseOnce {
public:
    CloseOnce() = default;
    CloseOnce(const CloseOnce &) = delete;
    CloseOnce &operator=(const CloseOnce &) = delete;

    // True from the first run() on, already while its shutdown is still under way.
    bool isClosed() const { return completion_.isValid(); }

    // The completion of the first run(); an invalid future while still open.
    const async::Future<void> &completion() const { return completion_; }

    template <class F>
    async::Future<void> run(F shutdown) {
        if (isClosed()) return completion_;
        async::Completer<void> completer;
        // Kept before the shutdown starts, so a close() that the shutdown reaches answers it too.
        completion_ = completer.future();
        try {
            if constexpr (std::is_void_v<decltype(shutdown())>) {
                shutdown();
                completer.complete();
            } else {
                completer.complete(async::Future<void>(shutdown()));
            }
        } catch (...) {
            completer.completeError(std::current_exception());
        }
        return completion_;
    }

private:
    async::Future<void> completion_;
};

}  // namespace vexo
