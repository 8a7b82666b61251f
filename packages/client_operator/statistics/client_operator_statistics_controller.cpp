#include "client_operator/statistics/client_operator_statistics_controller.h"

#include <QHash>
#include <algorithm>
#include <chrono>

#include "platform/async/scheduler.h"

namespace vexo {

struct ClientOperatorStatisticsController::Impl {
    std::shared_ptr<DirectoryRepository> directory;
    std::shared_ptr<OperatorStatisticsRepository> repository;
    FailureCallback onFailure;
    ClientOperatorStatisticsState state;
    async::StreamController<ClientOperatorStatisticsState> states;
    async::StreamSubscription directorySubscription;
    qint64 serial = 0;
    bool started = false;
    bool disposed = false;

    void publish(ClientOperatorStatisticsState next) {
        if (disposed) return;
        state = std::move(next);
        states.add(state);
    }

    QList<ClientOperatorStatisticsRow> rowsOf(
        const std::optional<OperatorStatisticsSnapshot> &snapshot) const {
        if (!snapshot) return {};
        const DirectorySnapshot names = directory ? directory->snapshot() : DirectorySnapshot();
        QHash<QString, QString> queues;
        for (const DirectoryQueue &queue : names.queues().values())
            queues.insert(queue.id.toLower(), queue.title);
        QHash<QString, QString> inbound;
        for (const DirectoryInboundCampaign &campaign : names.inboundCampaigns().values())
            inbound.insert(campaign.id.toLower(), campaign.title);
        QHash<QString, QString> outbound;
        for (const DirectoryOutboundCampaign &campaign : names.outboundCampaigns().values())
            outbound.insert(campaign.id.toLower(), campaign.title);

        QList<ClientOperatorStatisticsRow> rows;
        const auto add = [&rows](const QMap<QString, OperatorCallAggregate> &figures,
                                 const QHash<QString, QString> &titles,
                                 ClientOperatorStatisticsRowKind kind) {
            for (auto it = figures.constBegin(); it != figures.constEnd(); ++it)
                rows.append({titles.value(it.key().toLower(), it.key()), kind, it.value()});
        };
        add(snapshot->queues(), queues, ClientOperatorStatisticsRowKind::queue);
        add(snapshot->inbound(), inbound, ClientOperatorStatisticsRowKind::inboundCampaign);
        add(snapshot->outbound(), outbound, ClientOperatorStatisticsRowKind::outboundCampaign);
        rows.append(
            {clientOperatorOtherCallsTitle(), ClientOperatorStatisticsRowKind::other, snapshot->manual()});
        std::stable_sort(
            rows.begin(), rows.end(),
            [](const ClientOperatorStatisticsRow &left, const ClientOperatorStatisticsRow &right) {
                if (left.kind != right.kind) return left.kind < right.kind;
                return left.title.toLower() < right.title.toLower();
            });
        return rows;
    }
};

namespace {

using Impl = ClientOperatorStatisticsController::Impl;

async::Future<void> runLoad(std::shared_ptr<Impl> self, OperatorStatisticsInterval interval) {
    if (self->disposed) co_return;
    const qint64 serial = ++self->serial;
    ClientOperatorStatisticsState pending = self->state;
    pending.interval = interval;
    pending.loading = true;
    self->publish(std::move(pending));

    auto request = self->repository->load(interval);
    const auto result = co_await std::move(request);
    if (self->disposed || serial != self->serial) co_return;
    ClientOperatorStatisticsState next = self->state;
    next.interval = interval;
    next.loading = false;
    if (result.isSuccess()) {
        next.snapshot = result.value();
        next.updatedAt = async::Scheduler::current().now().toLocal();
    } else if (self->onFailure) {
        self->onFailure(result.failure());
    }
    // The callback may have disposed of the controller.
    if (self->disposed) co_return;
    next.rows = self->rowsOf(next.snapshot);
    self->publish(std::move(next));
}

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

ClientOperatorStatisticsController::ClientOperatorStatisticsController(
    std::shared_ptr<DirectoryRepository> directory, OperatorStatisticsInterval interval,
    FailureCallback onFailure, std::shared_ptr<OperatorStatisticsRepository> repository)
    : impl_(std::make_shared<Impl>()) {
    impl_->directory = std::move(directory);
    impl_->repository = std::move(repository);
    impl_->onFailure = std::move(onFailure);
    impl_->state.interval = interval;
    impl_->states = async::StreamController<ClientOperatorStatisticsState>::replayLatest(
        async::Delivery::synchronous, impl_->state);
}

ClientOperatorStatisticsController::~ClientOperatorStatisticsController() {
    dispose();
}

const ClientOperatorStatisticsState &ClientOperatorStatisticsController::state() const {
    return impl_->state;
}

async::Stream<ClientOperatorStatisticsState> ClientOperatorStatisticsController::states() const {
    return impl_->states.stream();
}

void ClientOperatorStatisticsController::start() {
    if (impl_->started || impl_->disposed) return;
    impl_->started = true;
    if (impl_->directory) {
        impl_->directorySubscription =
            impl_->directory->snapshots().listen([self = impl_.get()](const DirectorySnapshot &) {
                if (self->disposed) return;
                ClientOperatorStatisticsState next = self->state;
                next.rows = self->rowsOf(next.snapshot);
                self->publish(std::move(next));
            });
    }
    load(impl_->state.interval).ignore();
}

async::Future<void> ClientOperatorStatisticsController::load(OperatorStatisticsInterval interval) {
    return runLoad(impl_, interval);
}

QList<ClientOperatorStatisticsRow> ClientOperatorStatisticsController::buildRows(
    const std::optional<OperatorStatisticsSnapshot> &snapshot) const {
    return impl_->rowsOf(snapshot);
}

void ClientOperatorStatisticsController::dispose() {
    if (impl_->disposed) return;
    impl_->disposed = true;
    ++impl_->serial;
    impl_->directorySubscription.cancel().ignore();
    if (!impl_->states.isClosed()) impl_->states.close().ignore();
}

QString clientOperatorOtherCallsTitle() {
    return QStringLiteral("Звонки вне задач");
}

QString clientOperatorStatisticsDurationText(Duration duration) {
    using namespace std::chrono;
    const qint64 total = std::max<qint64>(0, duration_cast<seconds>(duration).count());
    const qint64 days = total / 86400;
    const qint64 rest = total % 86400;
    const QString time = twoDigits(rest / 3600) + QLatin1Char(':') + twoDigits(rest / 60 % 60) +
                         QLatin1Char(':') + twoDigits(rest % 60);
    if (days == 0) return time;
    return QString::number(days) + QStringLiteral(" д. ") + time;
}

QString clientOperatorStatisticsCallTimeText(const DateTime &time) {
    const DateTime local = time.toLocal();
    return twoDigits(local.day()) + QLatin1Char('.') + twoDigits(local.month()) + QLatin1Char('.') +
           QStringLiteral("%1").arg(local.year(), 4, 10, QLatin1Char('0')) + QLatin1Char(' ') +
           twoDigits(local.hour()) + QLatin1Char(':') + twoDigits(local.minute());
}

Duration clientOperatorStatusDuration(const OperatorStatisticsSnapshot &snapshot, OperatorWorkStatus status,
                                      const DateTime &reference) {
    const OperatorStatusAggregate &totals = snapshot.statuses();
    Duration figure = Duration::zero();
    switch (status) {
        case OperatorWorkStatus::available:
            figure = totals.availableSumDuration;
            break;
        case OperatorWorkStatus::onCall:
            figure = totals.onCallsSumDuration;
            break;
        case OperatorWorkStatus::onBreak:
            figure = totals.onBreakSumDuration;
            break;
        case OperatorWorkStatus::notDisturb:
            figure = totals.notDisturbSumDuration;
            break;
        case OperatorWorkStatus::postProcessing:
            figure = totals.processingSumDuration;
            break;
        case OperatorWorkStatus::blocked:
            figure = totals.blockedSumDuration;
            break;
        case OperatorWorkStatus::unknown:
        case OperatorWorkStatus::offline:
            return Duration::zero();
    }
    const auto &since = snapshot.currentStatusSince();
    if (snapshot.currentStatus() == status && since && reference > *since)
        figure += reference.difference(*since);
    return figure;
}

Duration clientOperatorOutgoingTalkTotal(const QList<ClientOperatorStatisticsRow> &rows) {
    Duration total = Duration::zero();
    for (const ClientOperatorStatisticsRow &row : rows) {
        if (row.kind == ClientOperatorStatisticsRowKind::outboundCampaign ||
            row.kind == ClientOperatorStatisticsRowKind::other)
            total += row.aggregate.talkTotal;
    }
    return total;
}

}  // namespace vexo
