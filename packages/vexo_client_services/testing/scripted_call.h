#pragma once

// A unary call whose answers the test gives: each attempt is recorded with its call options and the
// virtual time it started, and waits until the test completes it. Like the transport, an attempt
// whose abort signal fires fails at once with the signal's error.

#include <memory>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/scheduler.h"
#include "vexo_api/connect/connect_signals.h"
#include "vexo_api/connect/connect_transport.h"

namespace vexo::testing {

template <class Response>
class ScriptedCall {
public:
    struct Attempt {
        api::ConnectCallOptions options;
        async::Duration startedAt{};
        async::Completer<Response> completer;
        async::Duration failedAt{-1};
    };

    explicit ScriptedCall(async::Scheduler &scheduler) : scheduler_(scheduler) {}

    // The call to hand to the runner; it shares the record with this object.
    auto call() {
        return [this, attempts = attempts_](api::ConnectCallOptions options) -> async::Future<Response> {
            auto attempt = std::make_shared<Attempt>();
            attempt->options = options;
            attempt->startedAt = scheduler_.elapsed();
            attempts->push_back(attempt);
            if (options.signal) {
                const async::CancellationSignal signal = *options.signal;
                if (signal.isCancelled()) {
                    attempt->completer.completeError(api::connectAbortErrorPointer(signal));
                } else {
                    async::Scheduler *scheduler = &scheduler_;
                    signal.whenCancelled()
                        .then([attempt, signal, scheduler] {
                            if (attempt->completer.isCompleted()) return;
                            attempt->failedAt = scheduler->elapsed();
                            attempt->completer.completeError(api::connectAbortErrorPointer(signal));
                        })
                        .ignore();
                }
            }
            return attempt->completer.future();
        };
    }

    int count() const { return static_cast<int>(attempts_->size()); }
    Attempt &attempt(int index) { return *attempts_->at(static_cast<std::size_t>(index)); }
    Attempt &last() { return *attempts_->back(); }

    void answer(Response response) { last().completer.complete(std::move(response)); }
    template <class E>
    void fail(E error) {
        last().completer.completeError(std::make_exception_ptr(std::move(error)));
    }

private:
    async::Scheduler &scheduler_;
    std::shared_ptr<std::vector<std::shared_ptr<Attempt>>> attempts_ =
        std::make_shared<std::vector<std::shared_ptr<Attempt>>>();
};

}  // namespace vexo::testing
