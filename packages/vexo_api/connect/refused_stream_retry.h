#pragma once

// The one retry of the server interface: a call whose stream the server never took up (its HTTP/2
// connection went away first) runs once more after the event loop has had a turn. Any other
// error, and the second attempt's outcome, pass on unchanged.
//
//     auto response = co_await retryRefusedStreamOnce<Response>(scheduler, [=] { return
//     stub.listQueues(request, options); });

#include <exception>
#include <functional>

#include "platform/async/future.h"
#include "platform/async/future_utils.h"

namespace vexo::api {

// A Connect error of code `unknown` whose message, or whose cause's text, holds the HTTP/2 layer's
// not-processed sentence.
bool isRetryableRefusedStream(const std::exception_ptr &error);

template <class T>
async::Future<T> retryRefusedStreamOnce(async::Scheduler &scheduler, std::function<async::Future<T>()> call) {
    std::exception_ptr first;
    try {
        co_return co_await call();
    } catch (...) {
        first = std::current_exception();
    }
    if (!isRetryableRefusedStream(first)) std::rethrow_exception(first);
    co_await async::delay(scheduler, async::Duration::zero());
    co_return co_await call();
}

}  // namespace vexo::api
