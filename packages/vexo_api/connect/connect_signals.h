#pragma once

// The two abort signals of a call, on async::CancellationSignal:
//   - a cancellation signal fires the call with `canceled`: a ConnectException given as the reason
//     is used unchanged, any other reason becomes the message (its text) and the cause, and no
//     reason gives "operation canceled";
//   - a deadline signal fires with `deadline_exceeded` and its reason text when its time-out runs
//     out, or earlier with its parent's error; its deadline is the earlier of the two.
// A call whose signal has already fired runs no interceptor, sends nothing and fails with the
// signal's error unchanged.
//
//     auto signal = connectDeadlineSignal(scheduler, 15s, &closing, "Directory request timed out.");
//     co_await transport.unary(path, bytes, {.signal = signal});

#include <QString>
#include <exception>

#include "platform/async/cancellation.h"
#include "vexo_api/connect/connect_exception.h"

namespace vexo::api {

// The error a fired signal fails its call with.
ConnectException connectAbortError(const async::CancellationSignal &signal);
std::exception_ptr connectAbortErrorPointer(const async::CancellationSignal &signal);

async::CancellationSignal connectDeadlineSignal(async::Scheduler &scheduler, async::Duration timeout,
                                                const async::CancellationSignal *parent, QString reasonText);

}  // namespace vexo::api
