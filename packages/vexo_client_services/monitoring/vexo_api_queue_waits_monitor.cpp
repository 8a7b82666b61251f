#include "vexo_client_services/monitoring/vexo_api_queue_waits_monitor.h"

#include <QHash>
#include <algorithm>
#include <optional>

#include "platform/async/cancellation.h"
#include "platform/async/stream.h"
#include "platform/async/timer.h"
#include "platform/errors/errors.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_api/connect/connect_services.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_client_contracts/close_once.h"

namespace vexo {

namespace {

namespace wire = ::vexo::v1alpha6;

const QString operationName = QStringLiteral("monitor.queue_waits.watch");
const QString sourceName = QStringLiteral("monitor");

class QueueWaitsLeaseImpl;

bool retryableCode(api::ConnectCode code) {
    using api::ConnectCode;
    switch (code) {
        case ConnectCode::canceled:
        case ConnectCode::deadlineExceeded:
        case ConnectCode::unavailable:
        case ConnectCode::resourceExhausted:
        case ConnectCode::aborted:
        case ConnectCode::internal:
        case ConnectCode::unknown:
            return true;
        default:
            return false;
    }
}

}  // namespace

struct VexoApiQueueWaitsMonitor::State {
    State(async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
          VexoQueueWaitsRecoveryPolicy policy)
        : scheduler(scheduler), monitor(std::move(transport)), policy(policy) {}

    async::Scheduler &scheduler;
    api::MonitorServiceClient monitor;
    async::CancellationSignal root;
    VexoQueueWaitsRecoveryPolicy policy;
    // Not owned: a lease forgets itself here when it goes.
    QueueWaitsLeaseImpl *current = nullptr;
    bool closed = false;
    CloseOnce closing;
};

namespace {

using MonitorState = VexoApiQueueWaitsMonitor::State;

class QueueWaitsLeaseImpl final : public QueueWaitsLease,
                                  public std::enable_shared_from_this<QueueWaitsLeaseImpl> {
public:
    QueueWaitsLeaseImpl(std::shared_ptr<MonitorState> monitor, async::Future<void> previousClose)
        : monitor_(std::move(monitor)),
          snapshots_(async::StreamController<QueueWaitsSnapshot>::replayLatest(async::Delivery::synchronous,
                                                                               QueueWaitsSnapshot())),
          previousClose_(std::move(previousClose)) {}
    ~QueueWaitsLeaseImpl() override {
        if (monitor_->current == this) monitor_->current = nullptr;
    }

    const QueueWaitsSnapshot &snapshot() const override { return snapshot_; }
    async::Stream<QueueWaitsSnapshot> snapshots() const override { return snapshots_.stream(); }

    int waitingCount(const QString &queueId) const override { return counts_.value(canonicalId(queueId), 0); }

    async::Future<void> updateSelection(QueueWaitsSelection selection) override {
        auto self = shared_from_this();
        if (!isCurrent(leaseEpoch_) || selection == selection_) co_return;
        const qint64 epoch = ++leaseEpoch_;
        co_await stopStream(QStringLiteral("Queue-waits selection replaced."));
        co_await previousClose_;
        if (!isCurrent(epoch)) co_return;
        resetBackoff();
        selection_ = std::move(selection);
        resetCounts();
        if (selection_.isEmpty()) {
            publish(false, false);
        } else {
            startStream(epoch, false);
        }
    }

    async::Future<void> restartRecovery() override {
        auto self = shared_from_this();
        if (!isCurrent(leaseEpoch_) || selection_.isEmpty() || !snapshot_.recoveryExhausted()) co_return;
        const qint64 epoch = leaseEpoch_;
        co_await stopStream(QStringLiteral("Queue-waits recovery restarted manually."));
        if (!isCurrent(epoch)) co_return;
        resetBackoff();
        resetCounts();
        startStream(epoch, false);
    }

    // Releasing: the lease's own close, then the monitor forgets it when it is still current.
    async::Future<void> close() override { return release(shared_from_this()); }

    async::Future<void> closeOnce() {
        return closing_.run([this] {
            closed_ = true;
            ++leaseEpoch_;
            return shutdown(shared_from_this());
        });
    }

private:
    static async::Future<void> release(std::shared_ptr<QueueWaitsLeaseImpl> self) {
        co_await self->closeOnce();
        if (self->monitor_->current == self.get()) self->monitor_->current = nullptr;
    }

    static async::Future<void> shutdown(std::shared_ptr<QueueWaitsLeaseImpl> self) {
        co_await self->previousClose_;
        self->resetBackoff();
        co_await self->stopStream(QStringLiteral("Queue-waits lease closed."));
        co_await self->snapshots_.close();
    }

    bool isCurrent(qint64 epoch) const {
        return !closed_ && !monitor_->closed && monitor_->current == this && leaseEpoch_ == epoch;
    }
    bool isCurrent(qint64 epoch, qint64 stream) const { return isCurrent(epoch) && streamEpoch_ == stream; }

    void publish(bool live, bool connecting, std::optional<QString> changedQueueId = {},
                 std::optional<VexoClientFailure> failure = {}, bool exhausted = false) {
        std::optional<int> count;
        if (changedQueueId) count = counts_.value(*changedQueueId, 0);
        snapshot_ = QueueWaitsSnapshot({.selection = selection_,
                                        .connecting = connecting,
                                        .live = live,
                                        .revision = snapshot_.revision() + 1,
                                        .failure = std::move(failure),
                                        .changedQueueId = std::move(changedQueueId),
                                        .changedCount = count,
                                        .recoveryAttempt = attempt_,
                                        .recoveryExhausted = exhausted});
        if (!snapshots_.isClosed()) snapshots_.add(snapshot_);
    }

    void resetBackoff() {
        retryTimer_.cancel();
        stableTimer_.cancel();
        attempt_ = 0;
    }

    void resetCounts() {
        counts_.clear();
        for (const QString &id : selection_.canonicalQueueIds()) counts_.insert(id, 0);
    }

    void cancelSignal(const QString &reason) {
        if (!signal_) return;
        signal_->cancel(api::ConnectException(api::ConnectCode::canceled, reason));
        signal_.reset();
    }

    async::Future<void> stopStream(QString reason) {
        auto self = shared_from_this();
        retryTimer_.cancel();
        stableTimer_.cancel();
        ++streamEpoch_;
        cancelSignal(reason);
        if (!subscription_) co_return;
        auto subscription = std::move(*subscription_);
        subscription_.reset();
        try {
            co_await subscription.cancel();
        } catch (...) {
            // A stream that fails while it is cancelled has nothing left to report.
        }
    }

    void startStream(qint64 epoch, bool countAttempt) {
        if (!isCurrent(epoch) || selection_.isEmpty()) return;
        resetCounts();
        if (countAttempt) ++attempt_;
        publish(false, true);
        const qint64 stream = ++streamEpoch_;
        signal_ = async::CancellationSignal::childOf(monitor_->root);
        wire::MonitorServiceWatchQueueWaitsRequest request;
        for (const QString &id : selection_.canonicalQueueIds()) request.add_queue_ids(id.toStdString());
        std::weak_ptr<QueueWaitsLeaseImpl> lease = weak_from_this();
        std::optional<async::StreamSubscription> subscription;
        try {
            auto responses = monitor_->monitor.watchQueueWaits(request, {.signal = *signal_});
            subscription = responses.listen(
                [lease, epoch, stream](const wire::MonitorServiceWatchQueueWaitsResponse &response) {
                    if (auto self = lease.lock()) self->onResponse(epoch, stream, response);
                },
                [lease, epoch, stream](const async::AsyncError &error) {
                    if (auto self = lease.lock()) self->onEnd(epoch, stream, error);
                },
                [lease, epoch, stream] {
                    if (auto self = lease.lock()) self->onEnd(epoch, stream, std::nullopt);
                });
        } catch (...) {
            const auto error = std::current_exception();
            onEnd(epoch, stream, async::AsyncError{error, async::stackTraceOf(error)});
            return;
        }
        if (!isCurrent(epoch, stream)) {
            subscription->cancel().ignore();
            return;
        }
        subscription_ = std::move(subscription);
        if (attempt_ > 0) {
            stableTimer_ =
                monitor_->scheduler.schedule(monitor_->policy.stablePeriod(), [lease, epoch, stream] {
                    auto self = lease.lock();
                    if (!self || !self->isCurrent(epoch, stream)) return;
                    self->resetBackoff();
                    self->publish(true, false);
                });
        }
        publish(true, false);
    }

    void onResponse(qint64 epoch, qint64 stream,
                    const wire::MonitorServiceWatchQueueWaitsResponse &response) {
        if (!isCurrent(epoch, stream)) return;
        const QString key = canonicalId(QString::fromStdString(response.queue_id()));
        if (key.isEmpty() || !counts_.contains(key)) return;
        counts_.insert(key, std::max(response.count(), 0));
        resetBackoff();
        publish(true, false, key);
    }

    VexoClientFailure failureOf(const std::optional<async::AsyncError> &error, bool &retryable) const {
        if (!error) {
            retryable = true;
            return VexoClientFailure(QStringLiteral("monitor.queue_waits_stream_ended"),
                                     QStringLiteral("Queue-waits stream ended unexpectedly."), operationName,
                                     sourceName, {.retryability = VexoClientFailureRetryability::safe});
        }
        const value::ValueMap details(
            {{QStringLiteral("queueCount"), value::Value(selection_.queueIds().size())}});
        QString code = QStringLiteral("monitor.queue_waits_unexpected");
        QString message = async::errorText(error->exception);
        retryable = false;
        try {
            if (error->exception) std::rethrow_exception(error->exception);
        } catch (const api::ConnectException &connect) {
            code = QStringLiteral("monitor.queue_waits_") + api::connectCodeName(connect.code());
            if (!connect.message().isEmpty()) message = connect.message();
            retryable = retryableCode(connect.code());
        } catch (...) {
        }
        return VexoClientFailure(
            std::move(code), std::move(message), operationName, sourceName,
            {.retryability =
                 retryable ? VexoClientFailureRetryability::safe : VexoClientFailureRetryability::never,
             .details = details,
             .cause = error->exception,
             .stackTrace =
                 error->stackTrace.isEmpty() ? std::nullopt : std::optional<QString>(error->stackTrace)});
    }

    void onEnd(qint64 epoch, qint64 stream, const std::optional<async::AsyncError> &error) {
        if (!isCurrent(epoch, stream)) return;
        ++streamEpoch_;
        // Inside the stream's own handler: the subscription is over, dropping it is enough.
        if (subscription_) {
            async::StreamSubscription ended = std::move(*subscription_);
            subscription_.reset();
            ended.cancel().ignore();
        }
        cancelSignal(QStringLiteral("Queue-waits stream ended."));
        retryTimer_.cancel();
        stableTimer_.cancel();
        resetCounts();

        bool retryable = false;
        VexoClientFailure failure = failureOf(error, retryable);
        if (!retryable) {
            resetBackoff();
            publish(false, false, std::nullopt, std::move(failure));
            return;
        }
        if (attempt_ >= monitor_->policy.maxAttempts()) {
            publish(false, false, std::nullopt, std::move(failure), true);
            return;
        }
        publish(false, true, std::nullopt, std::move(failure));
        std::weak_ptr<QueueWaitsLeaseImpl> lease = weak_from_this();
        retryTimer_ = monitor_->scheduler.schedule(monitor_->policy.retryDelay(attempt_ + 1), [lease, epoch] {
            if (auto self = lease.lock()) self->startStream(epoch, true);
        });
    }

    std::shared_ptr<MonitorState> monitor_;
    async::StreamController<QueueWaitsSnapshot> snapshots_;
    QueueWaitsSnapshot snapshot_;
    QueueWaitsSelection selection_;
    QHash<QString, int> counts_;
    std::optional<async::StreamSubscription> subscription_;
    std::optional<async::CancellationSignal> signal_;
    async::Timer retryTimer_;
    async::Timer stableTimer_;
    async::Future<void> previousClose_;
    qint64 leaseEpoch_ = 0;
    qint64 streamEpoch_ = 0;
    int attempt_ = 0;
    bool closed_ = false;
    CloseOnce closing_;
};

}  // namespace

VexoApiQueueWaitsMonitor::VexoApiQueueWaitsMonitor(async::Scheduler &scheduler,
                                                   std::shared_ptr<api::ConnectCallTransport> transport,
                                                   VexoQueueWaitsRecoveryPolicy policy)
    : state_(std::make_shared<State>(scheduler, std::move(transport), policy)) {}

VexoApiQueueWaitsMonitor::~VexoApiQueueWaitsMonitor() = default;

std::shared_ptr<QueueWaitsLease> VexoApiQueueWaitsMonitor::openLease() {
    if (state_->closed) throw StateError(QStringLiteral("Queue-waits monitor is closed."));
    QueueWaitsLeaseImpl *previous = state_->current;
    // Started before the new lease is current, so the previous one is no longer current when its
    // handlers run; the new lease opens its stream only after this close.
    async::Future<void> previousClose = previous ? previous->closeOnce() : async::Future<void>::completed();
    auto lease = std::make_shared<QueueWaitsLeaseImpl>(state_, std::move(previousClose));
    state_->current = lease.get();
    return lease;
}

async::Future<void> VexoApiQueueWaitsMonitor::close() {
    return state_->closing.run([state = state_]() -> async::Future<void> {
        state->closed = true;
        state->root.cancel(
            api::ConnectException(api::ConnectCode::canceled, QStringLiteral("Queue-waits monitor closed.")));
        QueueWaitsLeaseImpl *lease = state->current;
        state->current = nullptr;
        if (!lease) return async::Future<void>::completed();
        return lease->closeOnce();
    });
}

}  // namespace vexo
