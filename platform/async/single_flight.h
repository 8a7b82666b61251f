#pragma once

// SingleFlight<T>: at most one operation of a kind at a time. run(op) starts op() (which returns a
// Future<T>) when none is running, and otherwise hands the caller the future of the running one.
// The slot empties as soon as that future completes: a call made after completion starts afresh.
// Use on one scheduler's thread.
//
//     async::SingleFlight<Token> tokenRequest_;
//     async::Future<Token> token() { return tokenRequest_.run([this] { return fetchToken(); }); }

#include <cstdint>
#include <memory>

#include "platform/async/future.h"

namespace vexo::async {

template <class T>
class SingleFlight {
public:
    template <class F>
    Future<T> run(F operation) {
        if (isRunning()) return slot_->current;
        Future<T> started;
        try {
            started = operation();
        } catch (...) {
            return Future<T>::failed(std::current_exception());
        }
        slot_->current = started;
        const auto generation = ++slot_->generation;
        // Bookkeeping only: leaves an error to whoever holds the operation's future.
        detail::stateOf(started)->addListener(
            [weak = std::weak_ptr<Slot>(slot_), generation] {
                auto slot = weak.lock();
                if (slot && slot->generation == generation) slot->current = Future<T>();
            },
            false);
        return started;
    }

    bool isRunning() const { return slot_->current.isValid() && !slot_->current.isCompleted(); }

private:
    struct Slot {
        Future<T> current;
        std::uint64_t generation = 0;
    };
    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

}  // namespace vexo::async
