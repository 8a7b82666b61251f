#pragma once

// ReportQuery<Chunk>: what the two streamed report queries share. Its `results` is a
// single-subscription stream of VexoClientResult<Chunk>; the first listen starts the query and
// cancelling that subscription closes it. Starting runs the subclass's start check (a failure
// finishes the query before any call), arms the deadline timer with the request time-out, and
// opens the call through startCall(). A query finishes exactly once: the timer stops, the
// query's own cancellation signal fires with a `canceled` (or the given) Connect error carrying the
// rules' reason text, a failure given is emitted as the one failure result, and the stop step
// starts: it cancels the call's subscription (waited for at most the rules' bound, errors then
// ignored; or, without a bound, waited for fully with a failure passed on) and then calls the
// removal callback. The results stream closes at the finish or, by the rules, after the stop step.
//
//     class ExampleQuery : public ReportQuery<ExampleChunk> {
//         std::optional<VexoClientFailure> startCheck() override { return pending_; }
//         async::StreamSubscription startCall() override { return stub.call(request, options()).listen(...);
//         }
//     };
//
// Use on the scheduler's thread only.

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/cancellation.h"
#include "platform/async/future.h"
#include "platform/async/future_utils.h"
#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "platform/async/timer.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

struct ReportQueryRules {
    // The message of the Connect error the query's signal fires with at the finish.
    QString finishedReason;
    // How long the stop step waits for the call's cancellation; none waits for it fully and
    // passes on its failure.
    std::optional<async::Duration> stopBound;
    // The results stream closes when the stop step has let the call go, instead of at the finish.
    bool closeResultsAfterStop = false;
};

template <class Chunk>
class ReportQuery : public std::enable_shared_from_this<ReportQuery<Chunk>> {
public:
    using Result = VexoClientResult<Chunk>;

    ReportQuery(const ReportQuery &) = delete;
    ReportQuery &operator=(const ReportQuery &) = delete;
    virtual ~ReportQuery() = default;

    // Call once, right after construction by make_shared.
    void attach() {
        std::weak_ptr<ReportQuery> weak = this->weak_from_this();
        results_.setOnListen([weak] {
            if (auto self = weak.lock()) self->start();
        });
        results_.setOnCancel([weak]() -> async::Future<void> {
            auto self = weak.lock();
            if (!self) return async::Future<void>::completed();
            return self->closeQuery();
        });
    }

    async::Stream<Result> resultStream() const { return results_.stream(); }
    bool isFinished() const { return finished_; }
    int receivedCount() const { return received_; }
    const async::CancellationSignal &signal() const { return signal_; }

    // Finishes with the mapped failure of an error of the call.
    void failWith(const std::exception_ptr &error) { finish(mapError(error)); }

    // Finishes with the subclass's close failure (if any) and answers the stop step.
    async::Future<void> closeQuery() {
        finish(closeFailure());
        return stopped();
    }

    // The stop step of a finished query; a completed future before the finish.
    async::Future<void> stopped() const {
        return stopStep_.isValid() ? stopStep_ : async::Future<void>::completed();
    }

    void finish(std::optional<VexoClientFailure> failure,
                api::ConnectCode status = api::ConnectCode::canceled) {
        if (finished_) return;
        finished_ = true;
        deadline_.cancel();
        signal_.cancel(api::ConnectException(status, rules_.finishedReason));
        if (failure) results_.add(Result(VexoClientFailureResult(std::move(*failure))));
        stopStep_ = runStop(this->shared_from_this(), std::move(subscription_));
        // Kept for whoever waits; a failed cancellation nobody waits for is no uncaught error.
        stopStep_.ignore();
        if (!rules_.closeResultsAfterStop) results_.close().ignore();
    }

protected:
    ReportQuery(async::Scheduler &scheduler, async::Duration requestTimeout, ReportQueryRules rules,
                std::function<void(ReportQuery *query)> remove)
        : scheduler_(scheduler),
          requestTimeout_(requestTimeout),
          rules_(std::move(rules)),
          remove_(std::move(remove)) {}

    // A failure that ends the query before the deadline timer and the call.
    virtual std::optional<VexoClientFailure> startCheck() = 0;
    // What the timer ends the query with, and the status of the signal's error then.
    virtual VexoClientFailure deadlineFailure() = 0;
    virtual api::ConnectCode deadlineStatus() const { return api::ConnectCode::canceled; }
    // What close() ends the query with; none ends it quietly.
    virtual std::optional<VexoClientFailure> closeFailure() = 0;
    // How an error of the call, or thrown while opening it, ends the query.
    virtual VexoClientFailure mapError(const std::exception_ptr &error) = 0;
    // Builds the request and listens to the call; its handlers use accept(), failWith() and
    // finish().
    virtual async::StreamSubscription startCall() = 0;

    async::Scheduler &scheduler() const { return scheduler_; }
    async::Duration requestTimeout() const { return requestTimeout_; }
    async::Duration startedAt() const { return startedAt_; }

    // How many more records the limit admits.
    int room(int limit) const { return received_ >= limit ? 0 : limit - received_; }
    // Emits a success chunk of `count` more received records.
    void accept(Chunk chunk, int count) {
        received_ += count;
        results_.add(Result(VexoClientSuccess<Chunk>(std::move(chunk))));
    }

private:
    void start() {
        if (finished_) return;
        if (std::optional<VexoClientFailure> refused = startCheck()) {
            finish(std::move(refused));
            return;
        }
        startedAt_ = scheduler_.elapsed();
        std::weak_ptr<ReportQuery> weak = this->weak_from_this();
        deadline_ = scheduler_.schedule(requestTimeout_, [weak] {
            if (auto self = weak.lock()) self->finish(self->deadlineFailure(), self->deadlineStatus());
        });
        try {
            async::StreamSubscription subscription = startCall();
            if (finished_) {
                // Finished while the call was being set up: let it go at once.
                stopCall(std::move(subscription));
            } else {
                subscription_ = std::move(subscription);
            }
        } catch (...) {
            failWith(std::current_exception());
        }
    }

    void stopCall(async::StreamSubscription subscription) {
        if (!subscription.isActive()) return;
        async::Future<void> cancelled = subscription.cancel();
        if (rules_.stopBound) {
            async::timeout(cancelled, *rules_.stopBound).ignore();
        } else {
            cancelled.ignore();
        }
    }

    static async::Future<void> runStop(std::shared_ptr<ReportQuery> self,
                                       async::StreamSubscription subscription) {
        std::exception_ptr error;
        if (subscription.isActive()) {
            try {
                async::Future<void> cancelled = subscription.cancel();
                if (self->rules_.stopBound) {
                    co_await async::timeout(std::move(cancelled), *self->rules_.stopBound);
                } else {
                    co_await std::move(cancelled);
                }
            } catch (...) {
                if (!self->rules_.stopBound) error = std::current_exception();
            }
        }
        if (self->remove_) self->remove_(self.get());
        if (self->rules_.closeResultsAfterStop) self->results_.close().ignore();
        if (error) std::rethrow_exception(error);
    }

    async::Scheduler &scheduler_;
    async::Duration requestTimeout_;
    ReportQueryRules rules_;
    std::function<void(ReportQuery *query)> remove_;
    async::CancellationSignal signal_;
    async::Timer deadline_;
    async::StreamSubscription subscription_;
    async::Future<void> stopStep_;
    async::StreamController<Result> results_ =
        async::StreamController<Result>::singleSubscription(async::Delivery::asynchronous);
    async::Duration startedAt_{};
    bool finished_ = false;
    int received_ = 0;
};

}  // namespace vexo
