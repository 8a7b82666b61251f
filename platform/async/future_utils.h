#pragma once

// Helpers over futures: delay, time-outs, waiting for all, racing for the first.
//   - delay(scheduler, d) completes exactly d after the call (virtual time on FakeScheduler).
//   - timeout(f, d) carries f's outcome if it arrives before d has passed, else fails with
//     TimeoutError "TimeoutException after <d>: Future not completed" exactly at the deadline.
//     f's later outcome is dropped (its error counts as observed).
//   - wait(futures) completes when all have; it fails with the first error to arrive.
//   - whenAny(futures) carries the outcome of the first to complete; whenAnyIndex(a, b, ...) tells
//     which of several futures of any types completed first (never fails), for races against a
//     deadline or a cancel signal. The errors of the others count as observed.
// All results complete as microtasks on the current scheduler, like any continuation.
//
//     auto reply = co_await async::timeout(sendRequest(), 5s);
//     if (co_await async::whenAnyIndex(reply, signal.whenCancelled()) == 1) co_return cancelled();
//     co_await async::delay(scheduler_, 20ms);

#include <tuple>
#include <vector>

#include "platform/async/future.h"

namespace vexo::async {

Future<void> delay(Scheduler &scheduler, Duration duration);

namespace detail {

AsyncError timeoutError(Duration limit);

template <class T>
void completeFrom(Completer<T> &completer, const Future<T> &done) {
    if (done.hasError()) {
        completer.completeError(done.error());
    } else if constexpr (std::is_void_v<T>) {
        completer.complete();
    } else {
        completer.complete(done.value());
    }
}

}  // namespace detail

// onTimeout() gives the result (a value, a Future, or nothing for void) when the time runs out.
template <class T, class F>
Future<T> timeout(Future<T> future, Duration limit, F onTimeout) {
    Scheduler &scheduler = Scheduler::current();
    Completer<T> completer(scheduler);
    auto result = completer.future();
    auto timer = std::make_shared<Timer>();
    // The timer callback keeps its own handle, so the time-out fires even if `future` is abandoned.
    *timer = scheduler.schedule(limit, [completer, timer, onTimeout = std::move(onTimeout)]() mutable {
        if (completer.isCompleted()) return;
        try {
            using R = decltype(onTimeout());
            if constexpr (std::is_void_v<R>) {
                onTimeout();
                completer.complete();
            } else {
                completer.complete(onTimeout());
            }
        } catch (...) {
            completer.completeError(std::current_exception());
        }
        timer.reset();
    });
    future.onComplete([completer, timer](const Future<T> &done) mutable {
        timer->cancel();
        if (!completer.isCompleted()) detail::completeFrom(completer, done);
    });
    return result;
}

template <class T>
Future<T> timeout(Future<T> future, Duration limit) {
    return timeout(std::move(future), limit,
                   [limit]() -> Future<T> { return Future<T>::failed(detail::timeoutError(limit)); });
}

template <class T>
Future<T> whenAny(const std::vector<Future<T>> &futures) {
    VEXO_ASSERT(!futures.empty(),
                return Future<T>::failed(std::make_exception_ptr(std::logic_error("no futures"))));
    Completer<T> completer;
    for (const auto &future : futures) {
        future.onComplete([completer](const Future<T> &done) mutable {
            if (!completer.isCompleted()) detail::completeFrom(completer, done);
        });
    }
    return completer.future();
}

template <class... T>
requires(sizeof...(T) >= 2) Future<std::size_t> whenAnyIndex(const Future<T> &...futures) {
    Completer<std::size_t> completer;
    std::size_t index = 0;
    (futures.onComplete([completer, i = index++](const auto &) mutable {
        if (!completer.isCompleted()) completer.complete(i);
    }),
     ...);
    return completer.future();
}

template <class T>
auto wait(const std::vector<Future<T>> &futures) {
    using Result = std::conditional_t<std::is_void_v<T>, void, std::vector<detail::Stored<T>>>;
    struct Gather {
        explicit Gather(std::size_t count) : values(count), remaining(count) {}
        Completer<Result> completer;
        std::vector<std::optional<detail::Stored<T>>> values;
        std::size_t remaining;
        std::optional<AsyncError> firstError;
        void finish() {
            if (firstError) {
                completer.completeError(*firstError);
            } else if constexpr (std::is_void_v<T>) {
                completer.complete();
            } else {
                std::vector<T> out;
                out.reserve(values.size());
                for (auto &value : values) out.push_back(std::move(*value));
                completer.complete(std::move(out));
            }
        }
    };
    auto gather = std::make_shared<Gather>(futures.size());
    auto result = gather->completer.future();
    if (futures.empty()) gather->finish();
    for (std::size_t i = 0; i < futures.size(); ++i) {
        futures[i].onComplete([gather, i](const Future<T> &done) {
            if (done.hasError()) {
                if (!gather->firstError) gather->firstError = done.error();
            } else if constexpr (!std::is_void_v<T>) {
                gather->values[i] = done.value();
            }
            if (--gather->remaining == 0) gather->finish();
        });
    }
    return result;
}

}  // namespace vexo::async
