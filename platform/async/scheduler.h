#pragma once

// Scheduler: the event loop of one thread. Everything asynchronous (future continuations, stream
// events, timers) runs on the scheduler of the thread that owns it, one task at a time:
//   - microtasks (postMicrotask) run in the order posted, after the current task and before any
//     timer or posted task; microtasks posted by microtasks run in the same drain;
//   - timers (schedule) fire in deadline order, and in scheduling order for equal deadlines, each
//     followed by the microtasks it posted;
//   - post() is the one thread-safe entry: tasks posted from one thread run in that thread's order.
//     A thread that may outlive the scheduler posts through link(), which drops the task instead.
// Scheduler::current() is the scheduler of the calling thread: set by FakeScheduler while it exists,
// by QtScheduler on its thread, by AsioScheduler while it runs a handler.
//
//     auto &scheduler = async::Scheduler::current();
//     scheduler.postMicrotask([] { ... });
//     timeout_ = scheduler.schedule(5s, [this] { expire(); });
//
// A task that throws does not stop the loop: the error goes to the uncaught-error handler, as does
// a failed Future that nobody observed.

#include <QString>
#include <chrono>
#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/async/timer.h"
#include "platform/async/unique_function.h"
#include "platform/time/date_time.h"

namespace vexo::async {

using Duration = std::chrono::microseconds;

// a + b, stopping at Duration::max() or Duration::min() instead of overflowing: deadlines and
// delays saturate, so that a delay as long as the clock lies at its end and never in the past.
Duration saturatingAdd(Duration a, Duration b);

// An error on its way through the asynchronous machinery, with the stack where it arose.
struct AsyncError {
    std::exception_ptr exception;
    QString stackTrace;
};

// The text form of an error: Error::toString() for our kinds, what() for other exceptions.
QString errorText(const std::exception_ptr &error);
// The stack captured by our Error kinds; empty for anything else.
QString stackTraceOf(const std::exception_ptr &error);

class Scheduler;

namespace detail {

// Lets other threads reach a scheduler that may already be gone.
class SchedulerLink {
public:
    explicit SchedulerLink(Scheduler *scheduler) : scheduler_(scheduler) {}
    // False (and the task is dropped) when the scheduler is gone.
    bool post(Callback task);
    // Like post(), but a task that finds the scheduler gone stays with the caller.
    bool tryPost(Callback &task);
    Scheduler *scheduler() const { return scheduler_; }  // only on the scheduler's own thread
    void detach();

private:
    std::mutex mutex_;
    Scheduler *scheduler_;
};

class Resumption;
template <class T>
class Awaiter;

// A coroutine suspended in a co_await that this scheduler is to resume; it lives in the awaiter,
// inside the coroutine frame. The scheduler destroys the frames still suspended when it shuts
// down, so that none outlives it, even one caught in a reference cycle.
struct SuspendedAwait {
    std::coroutine_handle<> handle;
    Scheduler *scheduler = nullptr;
    Resumption *resumption = nullptr;
    SuspendedAwait *previous = nullptr;
    SuspendedAwait *next = nullptr;
};

}  // namespace detail

class Scheduler {
public:
    using UncaughtErrorHandler = UniqueFunction<void(const AsyncError &)>;

    Scheduler(const Scheduler &) = delete;
    Scheduler &operator=(const Scheduler &) = delete;
    virtual ~Scheduler();

    // The wall clock, local time, microsecond resolution.
    virtual DateTime now() const = 0;
    // A monotonic clock for elapsed times: time since the scheduler was made.
    virtual Duration elapsed() const = 0;

    void postMicrotask(Callback task);
    // Thread-safe: runs `task` on this scheduler's thread as a task of its own.
    void post(Callback task);
    // Runs `callback` once after `delay` (a negative delay counts as zero).
    Timer schedule(Duration delay, Callback callback);
    // Runs `callback` every `period` (at least 1 µs) until the timer is cancelled.
    Timer schedulePeriodic(Duration period, Callback callback);

    void setUncaughtErrorHandler(UncaughtErrorHandler handler);
    void reportUncaughtError(const AsyncError &error);

    using BackgroundDelivery = UniqueFunction<void(std::exception_ptr error)>;
    // Runs `work` off this thread, then `deliver` on this scheduler with what `work` threw (null
    // when it returned). Real schedulers use a short-lived thread; FakeScheduler runs both on its
    // own thread in one microtask. A delivery that finds its scheduler gone is neither run nor
    // destroyed (what it holds belongs to the scheduler's thread): it is kept until the process ends.
    // `threadName` names a real worker thread for debuggers and profilers (QThread's object name;
    // the system sees at most its first 15 bytes); FakeScheduler ignores it.
    virtual void runInBackground(Callback work, BackgroundDelivery deliver, QString threadName = {});

    static Scheduler &current();  // a broken invariant when the thread has none (then StateError)
    static Scheduler *currentOrNull();

    const std::shared_ptr<detail::SchedulerLink> &link() const { return link_; }

    // Makes a scheduler current on this thread for the scope's duration.
    class CurrentScope {
    public:
        explicit CurrentScope(Scheduler &scheduler);
        ~CurrentScope();
        CurrentScope(const CurrentScope &) = delete;
        CurrentScope &operator=(const CurrentScope &) = delete;

    private:
        Scheduler *previous_;
    };

protected:
    Scheduler();

    // Every implementation calls this first in its destructor: drops what is queued (destroying
    // waiting coroutines) while the implementation is still whole.
    void shutdown();

    // Runs microtasks until none is left.
    void runMicrotasks();
    bool hasMicrotasks() const { return !microtasks_.empty(); }
    // Runs the tasks posted so far (each followed by its microtasks); false when there were none.
    bool runPosted();
    // Runs the earliest active timer due at or before `limit`, then its microtasks; false if none.
    bool runNextTimerDueBy(Duration limit);
    // Runs every timer due by elapsed(), each with its microtasks, then tells timersChanged() once.
    void runDueTimers();
    // The earliest deadline among active timers.
    std::optional<Duration> nextDeadline();
    bool hasActivePeriodicTimer() const;
    std::size_t activeTimerCount() const { return activeTimers_; }

    // Runs one task, reporting what it throws.
    void runTask(const Callback &task);

    // The real loops wait for a timer at most this long at a time, then wait again: a native wait
    // cannot reach every deadline (Qt counts milliseconds in an int, Asio nanoseconds in 64 bits).
    static constexpr Duration longestNativeWait = std::chrono::hours(1);
    // How long a real loop waits natively for `deadline`: from now, at least zero, at most
    // longestNativeWait.
    Duration nativeWaitFor(Duration deadline) const;

    // The system clock as a local DateTime, and the time since `origin` on the steady clock: the
    // clocks of the real loops.
    static DateTime systemNow();
    static Duration steadySince(std::chrono::steady_clock::time_point origin);

    // Hooks for the implementations. microtaskPending() is called when the queue becomes non-empty,
    // wakeUp() (on any thread) after a post, timersChanged() when the earliest deadline may have moved.
    virtual void microtaskPending() {}
    virtual void wakeUp() {}
    virtual void timersChanged() {}

private:
    friend class Timer;
    friend class detail::Resumption;
    template <class>
    friend class detail::Awaiter;
    void addSuspended(detail::SuspendedAwait &await);
    void removeSuspended(detail::SuspendedAwait &await);
    bool destroyOneSuspended();

    Timer addTimer(Duration delay, Duration period, Callback callback);
    void timerCancelled(detail::TimerEntry &entry);
    void dropCancelledTimers();

    struct QueuedTimer {
        Duration deadline;
        std::uint64_t sequence;
        std::shared_ptr<detail::TimerEntry> entry;
        friend bool operator>(const QueuedTimer &a, const QueuedTimer &b) {
            return a.deadline != b.deadline ? a.deadline > b.deadline : a.sequence > b.sequence;
        }
    };

    std::deque<Callback> microtasks_;
    std::vector<QueuedTimer> timers_;  // a min-heap
    std::size_t activeTimers_ = 0;
    std::size_t activePeriodicTimers_ = 0;
    std::uint64_t nextSequence_ = 0;
    std::mutex postedMutex_;
    std::deque<Callback> posted_;
    UncaughtErrorHandler uncaughtErrorHandler_;
    std::shared_ptr<detail::SchedulerLink> link_;
    detail::SuspendedAwait *suspended_ = nullptr;
    bool runningDueTimers_ = false;
    bool shutDown_ = false;
};

}  // namespace vexo::async
