#include "vexo_client_services/monitoring/vexo_managed_client_calls_monitor.h"

#include <optional>

#include "platform/async/timer.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_client_contracts/close_once.h"
#include "vexo_client_services/monitoring/monitor_stable_timer.h"

namespace vexo {

namespace {

const QString operationName = QStringLiteral("monitor.calls.watch");
const QString sourceName = QStringLiteral("monitor");

class ManagedClientCallsLease;

bool isRetryable(api::ConnectCode code) {
    switch (code) {
        case api::ConnectCode::canceled:
        case api::ConnectCode::deadlineExceeded:
        case api::ConnectCode::unavailable:
        case api::ConnectCode::resourceExhausted:
        case api::ConnectCode::aborted:
        case api::ConnectCode::internal:
        case api::ConnectCode::unknown:
            return true;
        default:
            return false;
    }
}

// An end without error, or the stream's error, as the failure a snapshot reports.
VexoClientFailure streamFailure(const std::optional<async::AsyncError> &error) {
    if (!error) {
        return VexoClientFailure(QStringLiteral("monitor.calls_stream_ended"),
                                 QStringLiteral("Client calls stream ended unexpectedly."), operationName,
                                 sourceName, {.retryability = VexoClientFailureRetryability::safe});
    }
    QString code = QStringLiteral("monitor.calls_unexpected");
    QString message = async::errorText(error->exception);
    bool retryable = false;
    try {
        if (error->exception) std::rethrow_exception(error->exception);
    } catch (const api::ConnectException &connect) {
        code = QStringLiteral("monitor.calls_") + api::connectCodeName(connect.code());
        if (!connect.message().isEmpty()) message = connect.message();
        retryable = isRetryable(connect.code());
    } catch (...) {
    }
    return VexoClientFailure(std::move(code), std::move(message), operationName, sourceName,
                             {.retryability = retryable ? VexoClientFailureRetryability::safe
                                                        : VexoClientFailureRetryability::never,
                              .cause = error->exception,
                              .stackTrace = error->stackTrace});
}

// Each cancellation waits for the ones before; none of their errors matters to the next stream.
async::Future<void> joined(async::Future<void> before, async::Future<void> next) {
    try {
        co_await before;
    } catch (...) {
    }
    try {
        co_await next;
    } catch (...) {
    }
}

async::Future<void> ignoringErrors(async::Future<void> future) {
    try {
        co_await future;
    } catch (...) {
    }
}

}  // namespace

struct VexoManagedClientCallsMonitor::State {
    State(std::shared_ptr<VexoClientCallsGateway> gateway, async::Scheduler &scheduler,
          VexoClientCallsRecoveryPolicy policy)
        : gateway(std::move(gateway)), policy(policy), scheduler(scheduler) {}

    std::shared_ptr<VexoClientCallsGateway> gateway;
    VexoClientCallsRecoveryPolicy policy;
    async::Scheduler &scheduler;
    async::CancellationSignal root;
    // Not owned: a lease forgets itself here when it goes.
    ManagedClientCallsLease *current = nullptr;
    bool closed = false;
    CloseOnce closing;
};

namespace {

using MonitorState = VexoManagedClientCallsMonitor::State;

class ManagedClientCallsLease final : public ClientCallsMonitorLease,
                                      public std::enable_shared_from_this<ManagedClientCallsLease> {
public:
    ManagedClientCallsLease(std::shared_ptr<MonitorState> monitor, async::Future<void> previousClose)
        : monitor_(std::move(monitor)),
          snapshots_(async::StreamController<ClientCallsMonitorSnapshot>::replayLatest(
              async::Delivery::synchronous, ClientCallsMonitorSnapshot())),
          stableTimer_(monitor_->scheduler, monitor_->policy.stablePeriod()),
          previousClose_(ignoringErrors(std::move(previousClose))),
          backoff_(monitor_->policy.backoff()) {}
    ~ManagedClientCallsLease() override {
        if (monitor_->current == this) monitor_->current = nullptr;
    }

    const ClientCallsMonitorSnapshot &snapshot() const override { return snapshot_; }
    async::Stream<ClientCallsMonitorSnapshot> snapshots() const override { return snapshots_.stream(); }
    async::Stream<ClientCallsMonitorEvent> events() const override { return events_.stream(); }

    async::Future<void> updateSelection(ClientCallsWatchSelection selection) override {
        auto self = shared_from_this();
        if (!isCurrent(leaseEpoch_) || selection == selection_) co_return;
        const qint64 epoch = ++leaseEpoch_;
        selection_ = std::move(selection);
        async::Future<void> stopped = stopStream(QStringLiteral("Client calls selection replaced."));
        resetBackoff();
        ++streamEpoch_;
        publish(!selection_.isEmpty(), false, false);
        co_await stopped;
        co_await previousClose_;
        if (isCurrent(epoch) && !selection_.isEmpty()) startStream(epoch, false, false);
    }

    async::Future<void> close() override {
        auto self = shared_from_this();
        co_await closing_.run([this] { return shutdown(shared_from_this()); });
        if (self->monitor_->current == self.get()) self->monitor_->current = nullptr;
    }

private:
    static async::Future<void> shutdown(std::shared_ptr<ManagedClientCallsLease> self) {
        self->closed_ = true;
        ++self->leaseEpoch_;
        self->resetBackoff();
        co_await self->stopStream(QStringLiteral("Client calls lease closed."));
        co_await self->previousClose_;
        co_await self->events_.close();
        co_await self->snapshots_.close();
    }

    bool isCurrent(qint64 epoch) const {
        return !closed_ && !monitor_->closed && monitor_->current == this && leaseEpoch_ == epoch;
    }
    bool isCurrentStream(qint64 epoch, qint64 generation) const {
        return isCurrent(epoch) && generation_ == generation;
    }
    bool isCurrentStream(qint64 epoch, qint64 generation, qint64 stream) const {
        return isCurrentStream(epoch, generation) && streamEpoch_ == stream;
    }

    // The synchronous broadcast delivers a snapshot published by a listener after the one it is
    // handling has reached every listener, so snapshots arrive in publication order.
    void publish(bool connecting, bool live, bool interrupted,
                 std::optional<VexoClientFailure> failure = {}) {
        snapshot_ = ClientCallsMonitorSnapshot({.selection = selection_,
                                                .connecting = connecting,
                                                .live = live,
                                                .interrupted = interrupted,
                                                .revision = snapshot_.revision() + 1,
                                                .streamEpoch = streamEpoch_,
                                                .failure = std::move(failure)});
        if (!snapshots_.isClosed()) snapshots_.add(snapshot_);
    }

    void resetBackoff() {
        retryTimer_.cancel();
        stableTimer_.cancel();
        attempt_ = 0;
        backoff_.reset();
    }

    void chainCancellation(async::StreamSubscription subscription) {
        ++chainLinks_;
        chain_ = joined(std::move(chain_), subscription.cancel());
    }

    // Settled: the chain was not extended while it was awaited.
    static async::Future<void> settle(std::shared_ptr<ManagedClientCallsLease> self) {
        for (;;) {
            const qint64 links = self->chainLinks_;
            async::Future<void> chain = self->chain_;
            co_await chain;
            if (links == self->chainLinks_) co_return;
        }
    }

    async::Future<void> stopStream(QString reason) {
        retryTimer_.cancel();
        stableTimer_.cancel();
        headersTimer_.cancel();
        ++generation_;
        if (signal_) {
            signal_->cancel(api::ConnectException(api::ConnectCode::canceled, reason));
            signal_.reset();
        }
        if (subscription_) {
            async::StreamSubscription subscription = std::move(*subscription_);
            subscription_.reset();
            chainCancellation(std::move(subscription));
        }
        return settle(shared_from_this());
    }

    void startStream(qint64 epoch, bool countAttempt, bool advanceEpoch) {
        if (!isCurrent(epoch) || selection_.isEmpty()) return;
        if (countAttempt) ++attempt_;
        if (advanceEpoch) {
            ++streamEpoch_;
            publish(true, false, false);
            if (!isCurrent(epoch)) return;
        }
        const qint64 stream = streamEpoch_;
        const qint64 generation = ++generation_;
        signal_ = async::CancellationSignal::childOf(monitor_->root);
        auto lease = weak_from_this();
        headersTimer_ =
            monitor_->scheduler.schedule(monitor_->policy.headersDeadline(), [lease, epoch, generation] {
                if (auto self = lease.lock()) self->onHeadersDeadline(epoch, generation);
            });
        std::optional<async::StreamSubscription> subscription;
        try {
            auto updates = monitor_->gateway->watch(
                selection_,
                [lease, epoch, generation, stream] {
                    if (auto self = lease.lock()) self->confirm(epoch, generation, stream);
                },
                *signal_);
            subscription = updates.listen(
                [lease, epoch, generation, stream](const VexoClientCallsUpdate &update) {
                    if (auto self = lease.lock()) self->onUpdate(epoch, generation, stream, update);
                },
                [lease, epoch, generation](const async::AsyncError &error) {
                    if (auto self = lease.lock()) self->onEnd(epoch, generation, error);
                },
                [lease, epoch, generation] {
                    if (auto self = lease.lock()) self->onEnd(epoch, generation, std::nullopt);
                });
        } catch (...) {
            const auto error = std::current_exception();
            onEnd(epoch, generation, async::AsyncError{error, async::stackTraceOf(error)});
            return;
        }
        if (isCurrentStream(epoch, generation)) {
            subscription_ = std::move(subscription);
        } else {
            chainCancellation(std::move(*subscription));
        }
    }

    // Headers or an accepted update: the stream is up. After a retry, the stable period starts.
    bool confirm(qint64 epoch, qint64 generation, qint64 stream) {
        if (!isCurrentStream(epoch, generation, stream)) return false;
        headersTimer_.cancel();
        if (attempt_ > 0 && !stableTimer_.isActive()) {
            auto lease = weak_from_this();
            stableTimer_.start([lease, epoch, generation, stream] {
                if (auto self = lease.lock()) self->onStable(epoch, generation, stream);
            });
        }
        if (!(snapshot_.live() && !snapshot_.connecting() && !snapshot_.interrupted()))
            publish(false, true, false);
        return isCurrentStream(epoch, generation, stream);
    }

    void onStable(qint64 epoch, qint64 generation, qint64 stream) {
        if (!isCurrentStream(epoch, generation, stream)) return;
        resetBackoff();
        publish(false, true, false);
    }

    void onHeadersDeadline(qint64 epoch, qint64 generation) {
        if (!isCurrentStream(epoch, generation)) return;
        const auto error = std::make_exception_ptr(api::ConnectException(
            api::ConnectCode::deadlineExceeded,
            QStringLiteral("Client calls response headers were not received in time.")));
        onEnd(epoch, generation, async::AsyncError{error, async::stackTraceOf(error)});
    }

    void onUpdate(qint64 epoch, qint64 generation, qint64 stream, const VexoClientCallsUpdate &update) {
        if (!isCurrentStream(epoch, generation, stream)) return;
        const QString &userId = std::visit([](const auto &u) -> const QString & { return u.userId; }, update);
        if (!selection_.contains(userId)) return;
        if (!confirm(epoch, generation, stream)) return;
        ClientCallsMonitorEvent event = std::visit(
            [stream](const auto &u) -> ClientCallsMonitorEvent {
                using U = std::decay_t<decltype(u)>;
                if constexpr (std::is_same_v<U, VexoClientCallsPresenceUpdate>) {
                    return ClientCallsMonitorPresenceEvent{
                        .userId = u.userId, .streamEpoch = stream, .presence = u.presence};
                } else if constexpr (std::is_same_v<U, VexoClientCallsActiveCallUpdate>) {
                    return ClientCallsMonitorActiveCallEvent{
                        .userId = u.userId, .streamEpoch = stream, .call = u.call};
                } else {
                    return ClientCallsMonitorEndedCallEvent{
                        .userId = u.userId, .streamEpoch = stream, .callId = u.callId};
                }
            },
            update);
        if (!events_.isClosed()) events_.add(std::move(event));
    }

    void onEnd(qint64 epoch, qint64 generation, std::optional<async::AsyncError> error) {
        if (!isCurrentStream(epoch, generation)) return;
        ++generation_;
        std::optional<async::StreamSubscription> ended = std::move(subscription_);
        subscription_.reset();
        if (signal_) {
            signal_->cancel(api::ConnectException(api::ConnectCode::canceled,
                                                  QStringLiteral("Client calls stream ended.")));
            signal_.reset();
        }
        retryTimer_.cancel();
        stableTimer_.cancel();
        headersTimer_.cancel();
        if (ended) chainCancellation(std::move(*ended));

        VexoClientFailure failure = streamFailure(error);
        if (failure.retryability() == VexoClientFailureRetryability::never) {
            resetBackoff();
            publish(false, false, true, std::move(failure));
            return;
        }
        const Duration delay = backoff_.next();
        publish(true, false, true, std::move(failure));
        if (!isCurrent(epoch)) return;
        auto lease = weak_from_this();
        retryTimer_ = monitor_->scheduler.schedule(delay, [lease, epoch] {
            if (auto self = lease.lock()) retry(self, epoch).ignore();
        });
    }

    static async::Future<void> retry(std::shared_ptr<ManagedClientCallsLease> self, qint64 epoch) {
        co_await settle(self);
        if (self->isCurrent(epoch)) self->startStream(epoch, true, true);
    }

    std::shared_ptr<MonitorState> monitor_;
    async::StreamController<ClientCallsMonitorSnapshot> snapshots_;
    async::StreamController<ClientCallsMonitorEvent> events_{async::Delivery::synchronous};
    ClientCallsMonitorSnapshot snapshot_;
    ClientCallsWatchSelection selection_;
    std::optional<async::StreamSubscription> subscription_;
    std::optional<async::CancellationSignal> signal_;
    async::Timer retryTimer_;
    MonitorStableTimer stableTimer_;
    async::Timer headersTimer_;
    async::Future<void> previousClose_;
    async::Future<void> chain_ = async::Future<void>::completed();
    qint64 chainLinks_ = 0;
    qint64 leaseEpoch_ = 0;
    qint64 generation_ = 0;
    qint64 streamEpoch_ = 0;
    int attempt_ = 0;
    MonitorBackoff backoff_;
    bool closed_ = false;
    CloseOnce closing_;
};

}  // namespace

VexoManagedClientCallsMonitor::VexoManagedClientCallsMonitor(std::shared_ptr<VexoClientCallsGateway> gateway,
                                                             async::Scheduler &scheduler,
                                                             VexoClientCallsRecoveryPolicy policy)
    : state_(std::make_shared<State>(std::move(gateway), scheduler, policy)) {}

VexoManagedClientCallsMonitor::~VexoManagedClientCallsMonitor() = default;

std::shared_ptr<ClientCallsMonitorLease> VexoManagedClientCallsMonitor::openLease() {
    if (state_->closed) throw StateError(QStringLiteral("Client calls monitor is closed."));
    ManagedClientCallsLease *previous = state_->current;
    async::Future<void> previousClose =
        previous ? previous->shared_from_this()->close() : async::Future<void>::completed();
    // The previous lease's close marks it closed at once, before it yields.
    auto lease = std::make_shared<ManagedClientCallsLease>(state_, std::move(previousClose));
    state_->current = lease.get();
    return lease;
}

async::Future<void> VexoManagedClientCallsMonitor::close() {
    return state_->closing.run([state = state_]() -> async::Future<void> {
        return [](std::shared_ptr<State> state) -> async::Future<void> {
            state->closed = true;
            state->root.cancel(api::ConnectException(api::ConnectCode::canceled,
                                                     QStringLiteral("Client calls monitor closed.")));
            std::shared_ptr<ManagedClientCallsLease> lease;
            if (state->current) lease = state->current->shared_from_this();
            state->current = nullptr;
            if (lease) co_await lease->close();
            co_await state->gateway->close();
        }(state);
    });
}

}  // namespace vexo
