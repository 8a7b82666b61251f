#pragma once

// VexoRepositoryCore: what every repository that calls the server holds (closed flag, its own root
// cancellation signal, request time-out, transport, clock) and the one way it runs a request:
//   1. closed: the closed failure at once, nothing sent;
//   2. the operation's own argument check (`validate`), nothing sent when it refuses;
//   3-5. the call, bounded by a deadline signal made for this attempt from the time-out, the root
//      signal and the time-out text; with `refusedStreamRetry`, a stream the server never took up
//      is tried once more, under a deadline of its own;
//   6. a response that arrives after close is dropped and the closed failure answered (unless
//      `recheckClosedAfterResponse` is off);
//   7-8. the response mapped into the model (a void model answers the success without value);
//   9. any error of 3-7 mapped by the retry class (repository_error_mapping.h), or by the
//      operation's own `mapError` where the class alone does not decide. With `closedFirst`
//      a repository closed meanwhile answers its closed failure instead, so a call cancelled by
//      close never surfaces as "<prefix>canceled".
// The future never fails. close() runs once: it marks the core closed, cancels the root signal
// with a `canceled` Connect error whose message is the close reason (so calls in flight end at
// once with it), runs the repository's own steps and completes; later calls get that completion.
// The state is shared with requests in flight, so a request may outlive its repository.
//
//     VexoRepositoryCore core_(scheduler, {.transport = transport, .requestTimeout = 15s,
//         .timeoutReason = "Directory request timed out.", .closeReason = "Directory repository closed.",
//         .closedFailure = VexoClientClosedFailures::directory(),
//         .retryClass = VexoClientRetryClasses::directory()});
//     return core_.run({.operation = "directory.load", .refusedStreamRetry = true},
//                      [stub](api::ConnectCallOptions options) { return stub.listUsers({}, options); },
//                      [](const ListUsersResponse &response) { return mapUsers(response); });
//
// Use on the scheduler's thread only.

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "platform/async/cancellation.h"
#include "platform/async/future.h"
#include "platform/time/date_time.h"
#include "platform/value/value.h"
#include "vexo_api/connect/connect_signals.h"
#include "vexo_api/connect/connect_transport.h"
#include "vexo_api/connect/refused_stream_retry.h"
#include "vexo_client_contracts/close_once.h"
#include "vexo_client_contracts/vexo_client_result.h"
#include "vexo_client_services/repository_error_mapping.h"
#include "vexo_client_services/vexo_client_closed_failure.h"
#include "vexo_client_services/vexo_client_retry_class.h"

namespace vexo {

struct VexoRepositoryConfig {
    std::shared_ptr<api::ConnectCallTransport> transport;
    async::Duration requestTimeout;
    // The message of a request's deadline_exceeded error: "<Area> request timed out."
    QString timeoutReason;
    // The message of the `canceled` error that requests in flight get at close: "<Class> closed."
    QString closeReason;
    VexoClientClosedFailure closedFailure;
    VexoClientRetryClass retryClass;
    // The current local time; the scheduler's clock when none is given.
    std::function<DateTime()> clock = {};
    // The root signal; a new one when none is given.
    std::optional<async::CancellationSignal> cancellation = {};
};

// What differs per operation.
struct VexoRepositoryOperation {
    QString operation;  // "directory.load"
    bool refusedStreamRetry = false;
    // The errors of a mutation that must never be repeated automatically are never retryable.
    bool mutation = false;
    // Step 9 answers the closed failure when the repository was closed meanwhile.
    bool closedFirst = false;
    bool recheckClosedAfterResponse = true;
    // Added to the mapped failures (not to the closed or validation failures).
    value::ValueMap details = {};
    // The operation's argument check; a failure stops the request before any call.
    std::function<std::optional<VexoClientFailure>()> validate = {};
    // Step 9 for an operation whose failures the retry class alone does not decide; given, it
    // replaces the class's mapping (and `mutation` and `details` are its own business).
    std::function<VexoClientFailure(const std::exception_ptr &error)> mapError = {};
};

class VexoRepositoryCore {
public:
    VexoRepositoryCore(async::Scheduler &scheduler, VexoRepositoryConfig config);
    VexoRepositoryCore(const VexoRepositoryCore &) = delete;
    VexoRepositoryCore &operator=(const VexoRepositoryCore &) = delete;

    bool isClosed() const { return state_->closing.isClosed(); }
    const std::shared_ptr<api::ConnectCallTransport> &transport() const { return state_->config.transport; }
    const async::CancellationSignal &cancellation() const { return state_->cancellation; }
    async::Duration requestTimeout() const { return state_->config.requestTimeout; }
    DateTime now() const { return state_->config.clock(); }
    VexoClientFailure closedFailure() const { return state_->config.closedFailure.failure(); }

    // ownSteps, when given, runs after the cancel; the completion follows its future.
    async::Future<void> close(std::function<async::Future<void>()> ownSteps = {});

    // call(options) makes one attempt with options.signal as its abort signal; map(response) gives
    // the model or throws (a model's ArgumentError, a RangeError ...).
    template <class Call, class Map>
    auto run(VexoRepositoryOperation operation, Call call, Map map) const {
        using Response =
            typename async::detail::UnwrapFuture<std::invoke_result_t<Call &, api::ConnectCallOptions>>::type;
        using Model = std::invoke_result_t<Map &, const Response &>;
        return runRequest<Model, Response>(
            state_, std::move(operation),
            std::function<async::Future<Response>(api::ConnectCallOptions)>(std::move(call)),
            std::function<Model(const Response &)>(std::move(map)));
    }

private:
    struct State {
        State(async::Scheduler &scheduler, VexoRepositoryConfig config);
        async::Scheduler &scheduler;
        VexoRepositoryConfig config;
        async::CancellationSignal cancellation;
        CloseOnce closing;

        bool isClosed() const { return closing.isClosed(); }
        VexoClientFailureResult closedResult() const {
            return VexoClientFailureResult(config.closedFailure.failure());
        }
        api::ConnectCallOptions attemptOptions() const {
            return {.signal = api::connectDeadlineSignal(scheduler, config.requestTimeout, &cancellation,
                                                         config.timeoutReason)};
        }
    };

    template <class Response>
    static async::Future<Response> attemptOnce(
        std::shared_ptr<State> state, std::function<async::Future<Response>(api::ConnectCallOptions)> call) {
        api::ConnectCallOptions options = state->attemptOptions();
        async::CancellationSignal deadline = *options.signal;
        std::optional<Response> response;
        std::exception_ptr error;
        try {
            response.emplace(co_await call(std::move(options)));
        } catch (...) {
            error = std::current_exception();
        }
        // The attempt is over: firing its deadline now ends the timer at once and lets go of what
        // the call hung on the signal, instead of keeping both until the deadline would have come.
        deadline.cancel();
        if (error) std::rethrow_exception(error);
        co_return std::move(*response);
    }

    template <class Model, class Response>
    static async::Future<VexoClientResult<Model>> runRequest(
        std::shared_ptr<State> state, VexoRepositoryOperation operation,
        std::function<async::Future<Response>(api::ConnectCallOptions)> call,
        std::function<Model(const Response &)> map) {
        if (state->isClosed()) co_return state->closedResult();
        if (operation.validate) {
            if (std::optional<VexoClientFailure> refused = operation.validate()) {
                co_return VexoClientFailureResult(std::move(*refused));
            }
        }
        std::exception_ptr error;
        try {
            // A new deadline for every attempt, the retry's too.
            std::function<async::Future<Response>()> attempt = [state, call] {
                return attemptOnce(state, call);
            };
            std::optional<Response> response;
            if (operation.refusedStreamRetry) {
                response.emplace(co_await api::retryRefusedStreamOnce<Response>(state->scheduler, attempt));
            } else {
                response.emplace(co_await attempt());
            }
            if (operation.recheckClosedAfterResponse && state->isClosed()) co_return state->closedResult();
            if constexpr (std::is_void_v<Model>) {
                map(*response);
                co_return VexoClientResult<void>(vexoClientSuccessWithoutValue);
            } else {
                co_return VexoClientResult<Model>(VexoClientSuccess<Model>(map(*response)));
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (operation.closedFirst && state->isClosed()) co_return state->closedResult();
        if (operation.mapError) co_return VexoClientFailureResult(operation.mapError(error));
        co_return VexoClientFailureResult(mapRepositoryError(error, operation.operation,
                                                             state->config.retryClass, operation.mutation,
                                                             std::move(operation.details)));
    }

    std::shared_ptr<State> state_;
};

}  // namespace vexo
