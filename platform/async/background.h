#pragma once

// runInBackground(function): runs function() on a short-lived worker thread and completes, on the
// calling thread's scheduler, with its value or the very error it threw. The function must own
// what it works on: capture copies (by value), never references into the caller. On FakeScheduler
// the function runs on the test thread in a microtask and its result arrives the same way as from a
// worker, so tests stay deterministic.
//
//     auto rows = co_await async::runInBackground([bytes = workbook_] { return parseWorkbook(bytes); });

#include <QString>
#include <memory>
#include <optional>

#include "platform/async/future.h"

namespace vexo::async {

template <class F>
auto runInBackground(F function, QString threadName = {}) {
    using R = std::invoke_result_t<F &>;
    Scheduler &scheduler = Scheduler::current();
    Completer<R> completer(scheduler);
    auto future = completer.future();
    auto value = std::make_shared<std::optional<detail::Stored<R>>>();
    scheduler.runInBackground(
        [value, function = std::move(function)]() mutable {
            if constexpr (std::is_void_v<R>) {
                function();
                value->emplace();
            } else {
                value->emplace(function());
            }
        },
        [value, completer = std::move(completer)](std::exception_ptr error) mutable {
            if (error) {
                completer.completeError(error);
            } else if constexpr (std::is_void_v<R>) {
                completer.complete();
            } else {
                completer.complete(std::move(**value));
            }
        },
        std::move(threadName));
    return future;
}

}  // namespace vexo::async
