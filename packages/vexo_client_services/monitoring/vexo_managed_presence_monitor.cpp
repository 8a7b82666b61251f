#include "vexo_client_services/monitoring/vexo_managed_presence_monitor.h"

#include <QRandomGenerator>
#include <optional>

#include "platform/async/timer.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_client_contracts/close_once.h"

namespace vexo {

namespace {

const QString operationName = QStringLiteral("monitor.watch_presences");
const QString sourceName = QStringLiteral("monitor");

class ManagedPresenceLease;

std::function<double()> systemRandom() {
    auto generator = std::make_shared<QRandomGenerator>(QRandomGenerator::securelySeeded());
    return [generator] { return generator->generateDouble(); };
}

}  // namespace

struct VexoManagedPresenceMonitor::State {
    State(std::shared_ptr<VexoPresenceGateway> gateway, async::Scheduler &scheduler,
          VexoManagedPresenceMonitorOptions options)
        : gateway(std::move(gateway)),
          policy(options.policy),
          scheduler(scheduler),
          random(options.random ? std::move(options.random) : systemRandom()) {}

    std::shared_ptr<VexoPresenceGateway> gateway;
    PresenceRecoveryPolicy policy;
    async::Scheduler &scheduler;
    std::function<double()> random;
    async::StreamController<PresenceRecoveryEvent> events{async::Delivery::synchronous};
    // Not owned: a lease forgets itself here when it goes.
    ManagedPresenceLease *current = nullptr;
    bool closed = false;
    CloseOnce closing;
};

namespace {

using MonitorState = VexoManagedPresenceMonitor::State;

class ManagedPresenceLease final : public PresenceMonitorLease,
                                   public std::enable_shared_from_this<ManagedPresenceLease> {
public:
    explicit ManagedPresenceLease(std::shared_ptr<MonitorState> monitor)
        : monitor_(std::move(monitor)),
          snapshots_(async::StreamController<PresenceSnapshot>::replayLatest(async::Delivery::synchronous,
                                                                             PresenceSnapshot())) {}
    ~ManagedPresenceLease() override {
        if (monitor_->current == this) monitor_->current = nullptr;
    }

    const PresenceSnapshot &snapshot() const override { return snapshot_; }
    async::Stream<PresenceSnapshot> snapshots() const override { return snapshots_.stream(); }

    async::Future<void> updateSelection(PresenceWatchSelection selection) override {
        auto self = shared_from_this();
        if (!isCurrent(leaseEpoch_) || selection == selection_) co_return;
        const qint64 epoch = ++leaseEpoch_;
        auto failure = co_await stopStream(QStringLiteral("Presence selection replaced."));
        if (!isCurrent(epoch)) co_return;
        resetRecovery();
        selection_ = std::move(selection);
        users_ = QByteArray(selection_.userIds().size(), 0);
        queues_ = QByteArray(selection_.queueIds().size(), 0);
        publish(false, std::move(failure));
        if (!selection_.isEmpty()) startStream(epoch, false);
    }

    async::Future<void> close() override {
        return closing_.run([this] { return shutdown(shared_from_this()); });
    }

    // Marks the lease closed at once; the rest of its close runs in the background.
    void replace() {
        closed_ = true;
        ++leaseEpoch_;
        close().ignore();
    }

private:
    static async::Future<void> shutdown(std::shared_ptr<ManagedPresenceLease> self) {
        if (self->monitor_->current == self.get()) self->monitor_->current = nullptr;
        self->closed_ = true;
        ++self->leaseEpoch_;
        self->resetRecovery();
        co_await self->stopStream(QStringLiteral("Presence selection replaced."));
        co_await self->snapshots_.close();
    }

    bool isCurrent(qint64 epoch) const {
        return !closed_ && !monitor_->closed && monitor_->current == this && leaseEpoch_ == epoch;
    }
    bool isCurrent(qint64 epoch, qint64 stream) const { return isCurrent(epoch) && streamEpoch_ == stream; }

    std::weak_ptr<ManagedPresenceLease> weak() { return weak_from_this(); }

    void publish(bool live, std::optional<VexoClientFailure> failure = {},
                 std::optional<QString> changedUserId = {}, std::optional<QString> changedQueueId = {}) {
        snapshot_ = PresenceSnapshot({.selection = selection_,
                                      .userValues = users_,
                                      .queueValues = queues_,
                                      .live = live,
                                      .revision = snapshot_.revision() + 1,
                                      .failure = std::move(failure),
                                      .changedUserId = std::move(changedUserId),
                                      .changedQueueId = std::move(changedQueueId)});
        if (!snapshots_.isClosed()) snapshots_.add(snapshot_);
    }

    void emitEvent(PresenceRecoveryEventType type, std::optional<Duration> nextDelay = {},
                   std::optional<VexoClientFailure> failure = {}) {
        if (!recovering_) return;
        const DateTime now = monitor_->scheduler.now();
        PresenceRecoveryEvent event({.type = type,
                                     .episode = episode_,
                                     .at = now,
                                     .recoveryStartedAt = recoveryStartedAt_,
                                     .attempt = attempt_,
                                     .maxAttempts = monitor_->policy.maxAttempts(),
                                     .nextDelay = nextDelay,
                                     .failure = std::move(failure)});
        if (!monitor_->events.isClosed()) monitor_->events.add(std::move(event));
    }

    void resetRecovery() {
        retryTimer_.cancel();
        stableTimer_.cancel();
        recovering_ = false;
        attempt_ = 0;
        recoveryStartedAt_.reset();
    }

    value::ValueMap countDetails() const {
        return value::ValueMap({{QStringLiteral("userCount"), value::Value(selection_.userIds().size())},
                                {QStringLiteral("queueCount"), value::Value(selection_.queueIds().size())}});
    }

    async::Future<std::optional<VexoClientFailure>> stopStream(QString reason) {
        auto self = shared_from_this();
        ++streamEpoch_;
        if (signal_) {
            signal_->cancel(api::ConnectException(api::ConnectCode::canceled, reason));
            signal_.reset();
        }
        maxAgeTimer_.cancel();
        stableTimer_.cancel();
        confirmed_ = false;
        if (!subscription_) co_return std::nullopt;
        auto subscription = std::move(*subscription_);
        subscription_.reset();
        std::exception_ptr caught;
        try {
            co_await subscription.cancel();
        } catch (const api::ConnectException &error) {
            if (error.code() == api::ConnectCode::canceled) co_return std::nullopt;
            caught = std::current_exception();
        } catch (...) {
            caught = std::current_exception();
        }
        if (!caught) co_return std::nullopt;
        co_return VexoClientFailure(QStringLiteral("monitor.presence_cancel_failed"),
                                    QStringLiteral("Presence monitoring failed and will be restored."),
                                    operationName, sourceName,
                                    {.retryability = VexoClientFailureRetryability::afterReconnect,
                                     .details = countDetails(),
                                     .cause = caught,
                                     .stackTrace = async::stackTraceOf(caught)});
    }

    void startStream(qint64 epoch, bool countAttempt) {
        if (!isCurrent(epoch) || selection_.isEmpty()) return;
        users_.fill(0);
        queues_.fill(0);
        if (countAttempt) {
            ++attempt_;
            emitEvent(PresenceRecoveryEventType::attempt);
        }
        publish(false);
        const qint64 stream = ++streamEpoch_;
        signal_ = async::CancellationSignal();
        confirmed_ = false;
        auto lease = weak();
        std::optional<async::StreamSubscription> subscription;
        try {
            auto updates = monitor_->gateway->watch(
                selection_,
                [lease, epoch, stream] {
                    if (auto self = lease.lock()) self->onHeaders(epoch, stream);
                },
                *signal_);
            subscription = updates.listen(
                [lease, epoch, stream](const VexoPresenceUpdate &update) {
                    if (auto self = lease.lock()) self->onUpdate(epoch, stream, update);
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
        if (isCurrent(epoch, stream)) {
            subscription_ = std::move(subscription);
        } else {
            subscription->cancel().ignore();
        }
    }

    // Headers and updates confirm the stream; only an update, or a confirmation that lasted the
    // stable period, ends an open recovery: a server refusing the watch confirms it first too.
    bool confirm(qint64 epoch, qint64 stream, bool byUpdate) {
        if (!isCurrent(epoch, stream)) return false;
        if (!confirmed_) {
            confirmed_ = true;
            auto lease = weak();
            maxAgeTimer_ =
                monitor_->scheduler.schedule(PresenceRecoveryPolicy::maxStreamAge, [lease, epoch, stream] {
                    if (auto self = lease.lock()) self->onMaxAge(epoch, stream);
                });
            if (recovering_) {
                stableTimer_ = monitor_->scheduler.schedule(VexoManagedPresenceMonitor::stablePeriod,
                                                            [lease, epoch, stream] {
                                                                if (auto self = lease.lock())
                                                                    self->onStable(epoch, stream);
                                                            });
            }
        }
        if (byUpdate && recovering_) recovered();
        return true;
    }

    void recovered() {
        emitEvent(PresenceRecoveryEventType::recovered);
        resetRecovery();
    }

    void onStable(qint64 epoch, qint64 stream) {
        if (isCurrent(epoch, stream) && confirmed_ && recovering_) recovered();
    }

    void onHeaders(qint64 epoch, qint64 stream) {
        if (confirm(epoch, stream, false)) publish(true);
    }

    void onUpdate(qint64 epoch, qint64 stream, const VexoPresenceUpdate &update) {
        if (!isCurrent(epoch, stream)) return;
        const QString key = canonicalId(update.id);
        const auto index =
            update.isQueue ? selection_.queueIndexOfCanonical(key) : selection_.userIndexOfCanonical(key);
        if (!index) return;
        (update.isQueue ? queues_ : users_)[*index] = static_cast<char>(update.presence);
        confirm(epoch, stream, true);
        if (update.isQueue) {
            publish(true, std::nullopt, std::nullopt, key);
        } else {
            publish(true, std::nullopt, key);
        }
    }

    void onMaxAge(qint64 epoch, qint64 stream) {
        if (!isCurrent(epoch, stream) || !confirmed_) return;
        renew(shared_from_this(), epoch).ignore();
    }

    // The renewed stream's own start publishes the one not-live snapshot in between.
    static async::Future<void> renew(std::shared_ptr<ManagedPresenceLease> self, qint64 epoch) {
        co_await self->stopStream(QStringLiteral("Presence stream reached its maximum age."));
        if (self->isCurrent(epoch)) self->startStream(epoch, false);
    }

    void onEnd(qint64 epoch, qint64 stream, std::optional<async::AsyncError> error) {
        if (!isCurrent(epoch, stream)) return;
        ++streamEpoch_;
        // Inside the stream's own handler: the subscription is over, dropping it is enough.
        if (subscription_) {
            async::StreamSubscription ended = std::move(*subscription_);
            subscription_.reset();
            ended.cancel().ignore();
        }
        if (signal_) {
            signal_->cancel(
                api::ConnectException(api::ConnectCode::canceled, QStringLiteral("Presence stream ended.")));
            signal_.reset();
        }
        maxAgeTimer_.cancel();
        stableTimer_.cancel();
        confirmed_ = false;

        const VexoClientFailure failure =
            error ? VexoClientFailure(QStringLiteral("monitor.presence_stream_failed"),
                                      QStringLiteral("Presence monitoring failed and will be restored."),
                                      operationName, sourceName,
                                      {.retryability = VexoClientFailureRetryability::afterReconnect,
                                       .details = countDetails(),
                                       .cause = error->exception,
                                       .stackTrace = error->stackTrace})
                  : VexoClientFailure(QStringLiteral("monitor.presence_stream_ended"),
                                      QStringLiteral("Presence stream ended and will be restored."),
                                      operationName, sourceName,
                                      {.retryability = VexoClientFailureRetryability::afterReconnect,
                                       .details = countDetails()});
        if (!recovering_) {
            recovering_ = true;
            attempt_ = 0;
            recoveryStartedAt_ = monitor_->scheduler.now();
            ++episode_;
        }
        const int limit = monitor_->policy.maxAttempts();
        if (attempt_ < limit) {
            const double r = monitor_->policy.jitterRatio() == 0.0 ? 0.5 : monitor_->random();
            const Duration delay = monitor_->policy.retryDelay(attempt_ + 1, r);
            publish(false, failure);
            if (attempt_ == 0) emitEvent(PresenceRecoveryEventType::started, delay, failure);
            auto lease = weak();
            retryTimer_ = monitor_->scheduler.schedule(delay, [lease, epoch] {
                if (auto self = lease.lock()) self->startStream(epoch, true);
            });
            return;
        }
        const value::ValueMap details({{QStringLiteral("attempt"), value::Value(attempt_)},
                                       {QStringLiteral("limit"), value::Value(limit)}});
        VexoClientFailure exhausted(QStringLiteral("monitor.presence_recovery_exhausted"),
                                    QStringLiteral("Presence monitoring recovery attempts were exhausted."),
                                    operationName, sourceName,
                                    {.retryability = VexoClientFailureRetryability::safe,
                                     .details = details,
                                     .cause = std::make_exception_ptr(failure)});
        publish(false, std::move(exhausted));
        emitEvent(PresenceRecoveryEventType::exhausted, std::nullopt, failure);
    }

    std::shared_ptr<MonitorState> monitor_;
    async::StreamController<PresenceSnapshot> snapshots_;
    PresenceSnapshot snapshot_;
    PresenceWatchSelection selection_;
    QByteArray users_;
    QByteArray queues_;
    std::optional<async::StreamSubscription> subscription_;
    std::optional<async::CancellationSignal> signal_;
    async::Timer retryTimer_;
    async::Timer maxAgeTimer_;
    async::Timer stableTimer_;
    bool confirmed_ = false;
    qint64 leaseEpoch_ = 0;
    qint64 streamEpoch_ = 0;
    int episode_ = 0;
    int attempt_ = 0;
    bool recovering_ = false;
    std::optional<DateTime> recoveryStartedAt_;
    bool closed_ = false;
    CloseOnce closing_;
};

}  // namespace

VexoManagedPresenceMonitor::VexoManagedPresenceMonitor(std::shared_ptr<VexoPresenceGateway> gateway,
                                                       async::Scheduler &scheduler,
                                                       VexoManagedPresenceMonitorOptions options)
    : state_(std::make_shared<State>(std::move(gateway), scheduler, std::move(options))) {}

VexoManagedPresenceMonitor::~VexoManagedPresenceMonitor() = default;

std::shared_ptr<PresenceMonitorLease> VexoManagedPresenceMonitor::openLease() {
    if (state_->closed) throw StateError(QStringLiteral("Presence monitor is closed."));
    ManagedPresenceLease *previous = state_->current;
    auto lease = std::make_shared<ManagedPresenceLease>(state_);
    state_->current = lease.get();
    if (previous) previous->replace();
    return lease;
}

async::Stream<PresenceRecoveryEvent> VexoManagedPresenceMonitor::recoveryEvents() const {
    return state_->events.stream();
}

async::Future<void> VexoManagedPresenceMonitor::close() {
    return state_->closing.run([state = state_]() -> async::Future<void> {
        return [](std::shared_ptr<State> state) -> async::Future<void> {
            std::shared_ptr<ManagedPresenceLease> lease;
            if (state->current) lease = state->current->shared_from_this();
            state->current = nullptr;
            state->closed = true;
            if (lease) co_await lease->close();
            co_await state->gateway->close();
            co_await state->events.close();
        }(state);
    });
}

}  // namespace vexo
