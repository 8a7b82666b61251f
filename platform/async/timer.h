#pragma once

// Timer: the handle of a callback scheduled on a Scheduler. Destroying or reassigning the handle
// cancels the callback; a cancelled timer never fires, and its callback (with what it captured) is
// released at once. isActive() is true until a one-shot timer has fired or any timer is cancelled;
// inside its own callback a one-shot timer is already inactive. Use it on the scheduler's thread only.
//
//     refresh_ = scheduler_.schedule(10s, alive_.guard([this] { refresh(); }));
//     refresh_.cancel();                          // or let refresh_ go out of scope
//     scheduler_.schedule(1s, [] { ... }).detach();   // fire and forget

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/async/unique_function.h"

namespace vexo::async {

class Scheduler;

namespace detail {

struct TimerEntry {
    Callback callback;
    std::chrono::microseconds deadline{0};  // on the scheduler's monotonic clock
    std::chrono::microseconds period{0};    // zero for a one-shot timer
    std::uint64_t sequence = 0;             // ties between equal deadlines go in scheduling order
    Scheduler *scheduler = nullptr;         // null once cancelled, fired (one-shot) or the scheduler is gone
};

}  // namespace detail

class [[nodiscard]] Timer {
public:
    Timer() = default;
    explicit Timer(std::shared_ptr<detail::TimerEntry> entry) : entry_(std::move(entry)) {}
    Timer(Timer &&other) noexcept = default;
    Timer &operator=(Timer &&other) noexcept {
        if (this != &other) {
            cancel();
            entry_ = std::move(other.entry_);
        }
        return *this;
    }
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;
    ~Timer() { cancel(); }

    bool isActive() const { return entry_ && entry_->scheduler != nullptr; }
    void cancel();
    // Lets the timer run to its end without this handle; it can then no longer be cancelled.
    void detach() { entry_.reset(); }

private:
    std::shared_ptr<detail::TimerEntry> entry_;
};

}  // namespace vexo::async
