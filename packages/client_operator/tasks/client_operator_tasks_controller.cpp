#include "client_operator/tasks/client_operator_tasks_controller.h"

#include <QHash>
#include <algorithm>

#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {

QString ClientOperatorTaskRow::canonicalQueueId() const {
    return canonicalId(assignment.queueId());
}

bool ClientOperatorTasksState::isPending(const ClientOperatorTaskRow &row) const {
    return pendingQueueIds.contains(row.assignment.queueId().toLower());
}

struct ClientOperatorTasksController::Impl {
    std::shared_ptr<DirectoryRepository> directory;
    std::shared_ptr<OperatorQueuesRepository> repository;
    std::shared_ptr<QueueWaitsMonitor> monitor;
    std::shared_ptr<QueueWaitsLease> lease;
    FailureCallback onFailure;
    ClientOperatorTasksState state;
    async::StreamController<ClientOperatorTasksState> states;
    QHash<QString, bool> overrides;
    QSet<QString> pending;
    QHash<QString, std::shared_ptr<async::ValueNotifier<int>>> holders;
    QueueWaitsSelection selection;
    QSet<QString> watched;
    std::optional<QString> reportedCode;
    async::StreamSubscription leaseSubscription;
    async::StreamSubscription repositorySubscription;
    async::StreamSubscription directorySubscription;
    std::optional<OperatorQueuesSnapshot> latest;
    bool started = false;
    bool disposed = false;

    void publish(ClientOperatorTasksState next) {
        if (disposed) return;
        state = std::move(next);
        states.add(state);
    }

    void report(const VexoClientFailure &failure) const {
        if (onFailure) onFailure(failure);
    }

    std::shared_ptr<async::ValueNotifier<int>> holderOf(const QString &canonical) {
        auto &holder = holders[canonical];
        if (!holder) holder = std::make_shared<async::ValueNotifier<int>>(0);
        return holder;
    }

    void rebuild(const std::optional<OperatorQueuesSnapshot> &snapshot) {
        if (disposed) return;
        if (snapshot) latest = snapshot;
        const QList<OperatorQueueAssignment> assignments =
            latest ? latest->assignments() : QList<OperatorQueueAssignment>();
        const DirectorySnapshot names = directory ? directory->snapshot() : DirectorySnapshot();
        QHash<QString, const DirectoryQueue *> queues;
        for (const DirectoryQueue &queue : names.queues().values()) queues.insert(queue.id.toLower(), &queue);
        QHash<QString, QString> inbound;
        for (const DirectoryInboundCampaign &campaign : names.inboundCampaigns().values())
            inbound.insert(campaign.id.toLower(), campaign.title);
        QHash<QString, QString> outbound;
        for (const DirectoryOutboundCampaign &campaign : names.outboundCampaigns().values())
            outbound.insert(campaign.id.toLower(), campaign.title);
        const auto titlesOf = [](const QStringList &ids, const QHash<QString, QString> &titles) {
            QStringList out;
            for (const QString &id : ids) out.append(titles.value(id.toLower(), id));
            std::sort(out.begin(), out.end());
            return out;
        };

        QList<ClientOperatorTaskRow> rows;
        for (const OperatorQueueAssignment &given : assignments) {
            if (!given.managed() && !given.active()) continue;
            const QString key = given.queueId().toLower();
            const auto override = overrides.constFind(key);
            const OperatorQueueAssignment assignment =
                override != overrides.constEnd() ? given.withActive(*override) : given;
            const DirectoryQueue *queue = queues.value(key, nullptr);
            ClientOperatorTaskRow row{
                .assignment = assignment,
                .title = queue ? queue->title : assignment.queueId(),
                .hasExtension = queue && !text::trim(queue->extension.value_or(QString())).isEmpty(),
                .inboundCampaignTitles = titlesOf(assignment.inboundIds(), inbound),
                .outboundCampaignTitles = titlesOf(assignment.outboundIds(), outbound),
                .waitingCount = holderOf(canonicalId(assignment.queueId()))};
            rows.append(std::move(row));
        }
        std::stable_sort(rows.begin(), rows.end(),
                         [](const ClientOperatorTaskRow &left, const ClientOperatorTaskRow &right) {
                             if (left.hasExtension != right.hasExtension) return left.hasExtension;
                             return left.assignment.queueId().toLower() <
                                    right.assignment.queueId().toLower();
                         });
        ClientOperatorTasksState next{.rows = rows, .pendingQueueIds = pending, .loading = state.loading};
        publish(std::move(next));
        sync(rows);
    }

    void sync(const QList<ClientOperatorTaskRow> &rows) {
        if (disposed) return;
        QStringList ids;
        for (const ClientOperatorTaskRow &row : rows) ids.append(row.assignment.queueId());
        QueueWaitsSelection next(ids);
        if (next == selection) return;
        selection = next;
        reportedCode.reset();
        watched.clear();
        for (const QString &id : selection.queueIds()) watched.insert(canonicalId(id));
        for (const auto &holder : std::as_const(holders)) holder->setValue(0);
        if (lease) lease->updateSelection(std::move(next)).ignore();
    }

    void acceptQueueWaits(const QueueWaitsSnapshot &snapshot) {
        if (disposed || !(snapshot.selection() == selection)) return;
        if (snapshot.live() && !snapshot.connecting() && snapshot.recoveryAttempt() == 0)
            reportedCode.reset();
        if (const auto &failure = snapshot.failure()) {
            const bool final = failure->retryability() == VexoClientFailureRetryability::never ||
                               snapshot.recoveryExhausted();
            if (final && reportedCode != failure->code()) {
                reportedCode = failure->code();
                report(*failure);
                if (disposed) return;
            }
        }
        if (!snapshot.changedQueueId()) {
            for (const QString &id : std::as_const(watched)) {
                const auto holder = holders.constFind(id);
                if (holder != holders.constEnd()) (*holder)->setValue(lease ? lease->waitingCount(id) : 0);
            }
            return;
        }
        const QString changed = canonicalId(*snapshot.changedQueueId());
        if (!watched.contains(changed)) return;
        const auto holder = holders.constFind(changed);
        if (holder == holders.constEnd()) return;
        (*holder)->setValue(snapshot.changedCount().value_or(lease ? lease->waitingCount(changed) : 0));
    }
};

namespace {

using Impl = ClientOperatorTasksController::Impl;

async::Future<void> runStart(std::shared_ptr<Impl> self) {
    ClientOperatorTasksState loading = self->state;
    loading.loading = true;
    self->publish(std::move(loading));
    auto request = self->repository->load();
    const auto result = co_await std::move(request);
    if (self->disposed) co_return;
    if (result.isSuccess()) {
        self->rebuild(std::nullopt);
    } else {
        self->report(result.failure());
    }
    if (self->disposed) co_return;
    ClientOperatorTasksState done = self->state;
    done.loading = false;
    self->publish(std::move(done));
}

async::Future<void> runToggle(std::shared_ptr<Impl> self, OperatorQueueAssignment assignment, bool active) {
    const QString key = assignment.queueId().toLower();
    if (self->disposed || self->pending.contains(key) || !assignment.managed()) co_return;
    self->pending.insert(key);
    self->overrides.insert(key, active);
    self->rebuild(std::nullopt);

    auto request = self->repository->setQueueActive(assignment.queueId(), active);
    const auto result = co_await std::move(request);
    self->pending.remove(key);
    if (self->disposed) co_return;
    if (!result.isSuccess()) self->report(result.failure());
    if (self->disposed) co_return;
    self->overrides.remove(key);
    self->rebuild(std::nullopt);
}

}  // namespace

ClientOperatorTasksController::ClientOperatorTasksController(
    std::shared_ptr<DirectoryRepository> directory, FailureCallback onFailure,
    std::shared_ptr<QueueWaitsMonitor> queueWaitsMonitor,
    std::shared_ptr<OperatorQueuesRepository> repository)
    : impl_(std::make_shared<Impl>()) {
    impl_->directory = std::move(directory);
    impl_->onFailure = std::move(onFailure);
    impl_->monitor = std::move(queueWaitsMonitor);
    impl_->repository = std::move(repository);
    impl_->states = async::StreamController<ClientOperatorTasksState>::replayLatest(
        async::Delivery::synchronous, impl_->state);
    if (impl_->monitor) impl_->lease = impl_->monitor->openLease();
}

ClientOperatorTasksController::~ClientOperatorTasksController() {
    dispose();
}

const ClientOperatorTasksState &ClientOperatorTasksController::state() const {
    return impl_->state;
}

async::Stream<ClientOperatorTasksState> ClientOperatorTasksController::states() const {
    return impl_->states.stream();
}

async::Future<void> ClientOperatorTasksController::start() {
    if (impl_->started || impl_->disposed) return async::Future<void>::completed();
    impl_->started = true;
    Impl *self = impl_.get();
    if (impl_->lease)
        impl_->leaseSubscription = impl_->lease->snapshots().listen(
            [self](const QueueWaitsSnapshot &s) { self->acceptQueueWaits(s); });
    impl_->repositorySubscription =
        impl_->repository->snapshots().listen([self](const OperatorQueuesSnapshot &s) { self->rebuild(s); });
    if (impl_->directory)
        impl_->directorySubscription = impl_->directory->snapshots().listen(
            [self](const DirectorySnapshot &) { self->rebuild(std::nullopt); });
    return runStart(impl_);
}

void ClientOperatorTasksController::syncQueueWaitsSelection(const QList<ClientOperatorTaskRow> &rows) {
    impl_->sync(rows);
}

async::Future<void> ClientOperatorTasksController::toggleQueueActivity(const ClientOperatorTaskRow &row,
                                                                       bool active) {
    return runToggle(impl_, row.assignment, active);
}

void ClientOperatorTasksController::dispose() {
    if (impl_->disposed) return;
    impl_->disposed = true;
    impl_->leaseSubscription.cancel().ignore();
    impl_->repositorySubscription.cancel().ignore();
    impl_->directorySubscription.cancel().ignore();
    if (impl_->lease) impl_->lease->close().ignore();
    for (const auto &holder : std::as_const(impl_->holders)) holder->close();
    impl_->holders.clear();
    if (!impl_->states.isClosed()) impl_->states.close().ignore();
}

}  // namespace vexo
