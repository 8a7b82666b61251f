#include "platform/async/scheduler.h"

#include <QByteArray>
#include <QDebug>
#include <QThread>
#include <algorithm>
#include <functional>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#endif

#include "platform/async/future.h"
#include "platform/errors/assert.h"
#include "platform/errors/errors.h"

namespace vexo::async {
namespace {

thread_local Scheduler *currentScheduler = nullptr;

// The system keeps at most 15 bytes of a thread's name (and refuses a longer one): cut at a
// character boundary so a debugger shows the name's start rather than nothing.
void nameCurrentThread(const QString &name) {
    if (QThread *thread = QThread::currentThread()) thread->setObjectName(name);
#if defined(__linux__)
    QByteArray bytes = name.toUtf8();
    if (bytes.size() > 15) {
        qsizetype cut = 15;
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
        bytes.truncate(cut);
    }
    pthread_setname_np(pthread_self(), bytes.constData());
#endif
}

void logUncaughtError(const AsyncError &error) {
    qWarning().noquote() << "Uncaught asynchronous error:" << errorText(error.exception)
                         << (error.stackTrace.isEmpty() ? QString()
                                                        : QStringLiteral("\n") + error.stackTrace);
}

// A delivery whose scheduler is gone can no longer run, and what it holds (a completer, a coroutine
// frame) belongs to that scheduler's thread, so its destructors must not run on the background
// thread either. Only deliveries that outlived their scheduler end up here.
void keepUntilExit(Callback task) {
    static auto *mutex = new std::mutex;
    static auto *kept = new std::vector<std::unique_ptr<Callback>>;
    std::lock_guard lock(*mutex);
    kept->push_back(std::make_unique<Callback>(std::move(task)));
}

}  // namespace

Duration saturatingAdd(Duration a, Duration b) {
    Duration::rep sum = 0;
    if (__builtin_add_overflow(a.count(), b.count(), &sum))
        return b > Duration::zero() ? Duration::max() : Duration::min();
    return Duration(sum);
}

QString errorText(const std::exception_ptr &error) {
    if (!error) return QStringLiteral("no error");
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (const QString &text) {
        return text;
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString stackTraceOf(const std::exception_ptr &error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.stackTrace();
    } catch (...) {
        return {};
    }
}

namespace detail {

bool SchedulerLink::post(Callback task) {
    return tryPost(task);  // a task that was not posted is destroyed here, outside the lock
}

bool SchedulerLink::tryPost(Callback &task) {
    std::lock_guard lock(mutex_);
    if (!scheduler_) return false;
    scheduler_->post(std::move(task));
    return true;
}

void SchedulerLink::detach() {
    std::lock_guard lock(mutex_);
    scheduler_ = nullptr;
}

}  // namespace detail

void Timer::cancel() {
    if (!entry_) return;
    auto entry = std::move(entry_);
    if (Scheduler *scheduler = entry->scheduler) scheduler->timerCancelled(*entry);
}

Scheduler::Scheduler() : link_(std::make_shared<detail::SchedulerLink>(this)) {}

Scheduler::~Scheduler() {
    shutdown();
}

void Scheduler::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    link_->detach();
    if (currentScheduler == this) currentScheduler = nullptr;
    // Dropping a queued task may destroy a coroutine, whose destructors may queue more: repeat.
    for (;;) {
        std::vector<QueuedTimer> timers = std::move(timers_);
        timers_.clear();
        for (auto &queued : timers) queued.entry->scheduler = nullptr;
        activeTimers_ = activePeriodicTimers_ = 0;
        std::deque<Callback> microtasks = std::move(microtasks_);
        microtasks_.clear();
        std::deque<Callback> posted;
        {
            std::lock_guard lock(postedMutex_);
            posted.swap(posted_);
        }
        if (timers.empty() && microtasks.empty() && posted.empty() && !destroyOneSuspended()) break;
        for (auto &queued : timers) queued.entry->callback = nullptr;
    }
}

void Scheduler::addSuspended(detail::SuspendedAwait &await) {
    await.scheduler = this;
    await.previous = nullptr;
    await.next = suspended_;
    if (suspended_) suspended_->previous = &await;
    suspended_ = &await;
}

void Scheduler::removeSuspended(detail::SuspendedAwait &await) {
    if (await.previous) {
        await.previous->next = await.next;
    } else {
        suspended_ = await.next;
    }
    if (await.next) await.next->previous = await.previous;
    await.previous = await.next = nullptr;
    await.scheduler = nullptr;
}

bool Scheduler::destroyOneSuspended() {
    detail::SuspendedAwait *await = suspended_;
    if (!await) return false;
    removeSuspended(*await);
    if (await->resumption) await->resumption->orphan();
    await->handle.destroy();
    return true;
}

void Scheduler::postMicrotask(Callback task) {
    VEXO_ASSERT(task, return );
    if (shutDown_) return;
    const bool wasEmpty = microtasks_.empty();
    microtasks_.push_back(std::move(task));
    if (wasEmpty) microtaskPending();
}

void Scheduler::post(Callback task) {
    VEXO_ASSERT(task, return );
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(task));
    }
    wakeUp();
}

Timer Scheduler::schedule(Duration delay, Callback callback) {
    return addTimer(std::max(delay, Duration::zero()), Duration::zero(), std::move(callback));
}

Timer Scheduler::schedulePeriodic(Duration period, Callback callback) {
    period = std::max(period, Duration(1));
    return addTimer(period, period, std::move(callback));
}

Timer Scheduler::addTimer(Duration delay, Duration period, Callback callback) {
    VEXO_ASSERT(callback, return Timer());
    auto entry = std::make_shared<detail::TimerEntry>();
    entry->callback = std::move(callback);
    entry->deadline = saturatingAdd(elapsed(), delay);
    entry->period = period;
    entry->sequence = nextSequence_++;
    if (shutDown_) return Timer(std::move(entry));
    entry->scheduler = this;
    const bool earliest = timers_.empty() || entry->deadline < timers_.front().deadline;
    timers_.push_back({entry->deadline, entry->sequence, entry});
    std::push_heap(timers_.begin(), timers_.end(), std::greater<>());
    ++activeTimers_;
    if (period > Duration::zero()) ++activePeriodicTimers_;
    if (earliest && !runningDueTimers_) timersChanged();
    return Timer(std::move(entry));
}

void Scheduler::timerCancelled(detail::TimerEntry &entry) {
    entry.scheduler = nullptr;
    --activeTimers_;
    if (entry.period > Duration::zero()) --activePeriodicTimers_;
    // Release what the callback holds now; it may hold things whose destructors matter.
    Callback released = std::move(entry.callback);
    released = nullptr;
    // Cancelled entries stay in the heap until their deadline; keep them from piling up.
    if (timers_.size() > 64 && timers_.size() > 2 * activeTimers_) dropCancelledTimers();
}

void Scheduler::dropCancelledTimers() {
    std::erase_if(timers_, [](const QueuedTimer &queued) { return queued.entry->scheduler == nullptr; });
    std::make_heap(timers_.begin(), timers_.end(), std::greater<>());
}

std::optional<Duration> Scheduler::nextDeadline() {
    while (!timers_.empty() && timers_.front().entry->scheduler == nullptr) {
        std::pop_heap(timers_.begin(), timers_.end(), std::greater<>());
        timers_.pop_back();
    }
    if (timers_.empty()) return std::nullopt;
    return timers_.front().deadline;
}

bool Scheduler::hasActivePeriodicTimer() const {
    return activePeriodicTimers_ > 0;
}

bool Scheduler::runNextTimerDueBy(Duration limit) {
    const auto deadline = nextDeadline();
    if (!deadline || *deadline > limit) return false;
    std::pop_heap(timers_.begin(), timers_.end(), std::greater<>());
    auto entry = std::move(timers_.back().entry);
    timers_.pop_back();
    Callback callback = std::move(entry->callback);
    if (entry->period > Duration::zero()) {
        // Periodic: stays active; the next tick counts from this deadline, not from now.
        entry->deadline = saturatingAdd(entry->deadline, entry->period);
        if (const Duration late = elapsed() - entry->deadline; late >= Duration::zero()) {
            // A slow loop skips ticks.
            entry->deadline = saturatingAdd(entry->deadline, (late / entry->period + 1) * entry->period);
        }
        entry->sequence = nextSequence_++;
        timers_.push_back({entry->deadline, entry->sequence, entry});
        std::push_heap(timers_.begin(), timers_.end(), std::greater<>());
        runTask(callback);
        if (entry->scheduler == this && !entry->callback) entry->callback = std::move(callback);
    } else {
        entry->scheduler = nullptr;
        --activeTimers_;
        runTask(callback);
    }
    callback = nullptr;
    runMicrotasks();
    if (!runningDueTimers_) timersChanged();
    return true;
}

void Scheduler::runDueTimers() {
    CurrentScope scope(*this);
    runMicrotasks();  // as in runPosted()
    runningDueTimers_ = true;
    while (runNextTimerDueBy(elapsed())) {
    }
    runningDueTimers_ = false;
    timersChanged();
}

DateTime Scheduler::systemNow() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return DateTime::fromMicrosecondsSinceEpoch(std::chrono::duration_cast<Duration>(sinceEpoch).count());
}

Duration Scheduler::nativeWaitFor(Duration deadline) const {
    return std::clamp(deadline - elapsed(), Duration::zero(), longestNativeWait);
}

Duration Scheduler::steadySince(std::chrono::steady_clock::time_point origin) {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - origin);
}

void Scheduler::runMicrotasks() {
    CurrentScope scope(*this);
    while (!microtasks_.empty()) {
        Callback task = std::move(microtasks_.front());
        microtasks_.pop_front();
        runTask(task);
    }
}

bool Scheduler::runPosted() {
    // Microtasks queued by code the loop ran outside this scheduler (a socket's handler, a Qt
    // signal) still come before the next task, whatever order the loop woke us in.
    runMicrotasks();
    std::deque<Callback> posted;
    {
        std::lock_guard lock(postedMutex_);
        posted.swap(posted_);
    }
    if (posted.empty()) return false;
    CurrentScope scope(*this);
    for (auto &task : posted) {
        runTask(task);
        task = nullptr;
        runMicrotasks();
    }
    return true;
}

void Scheduler::runTask(const Callback &task) {
    try {
        task();
    } catch (...) {
        const auto error = std::current_exception();
        reportUncaughtError({error, stackTraceOf(error)});
    }
}

void Scheduler::setUncaughtErrorHandler(UncaughtErrorHandler handler) {
    uncaughtErrorHandler_ = std::move(handler);
}

void Scheduler::reportUncaughtError(const AsyncError &error) {
    if (!uncaughtErrorHandler_) {
        logUncaughtError(error);
        return;
    }
    // The handler may replace itself while it runs.
    UncaughtErrorHandler handler = std::move(uncaughtErrorHandler_);
    try {
        handler(error);
    } catch (...) {
        logUncaughtError({std::current_exception(), {}});
    }
    if (!uncaughtErrorHandler_) uncaughtErrorHandler_ = std::move(handler);
}

void Scheduler::runInBackground(Callback work, BackgroundDelivery deliver, QString threadName) {
    std::thread([work = std::move(work), deliver = std::move(deliver), link = link_,
                 threadName = std::move(threadName)]() mutable {
        if (!threadName.isEmpty()) nameCurrentThread(threadName);
        // Nothing may escape a detached thread: it would end the process.
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        work = nullptr;
        Callback delivery = [deliver = std::move(deliver), error = std::move(error)]() mutable {
            deliver(std::move(error));
        };
        if (!link->tryPost(delivery)) keepUntilExit(std::move(delivery));
    }).detach();
}

Scheduler *Scheduler::currentOrNull() {
    return currentScheduler;
}

Scheduler &Scheduler::current() {
    Scheduler *scheduler = currentScheduler;
    VEXO_ASSERT(scheduler != nullptr,
                throw StateError(QStringLiteral("No scheduler is current on this thread.")));
    return *scheduler;
}

Scheduler::CurrentScope::CurrentScope(Scheduler &scheduler) : previous_(currentScheduler) {
    currentScheduler = &scheduler;
}

Scheduler::CurrentScope::~CurrentScope() {
    currentScheduler = previous_;
}

}  // namespace vexo::async
