#include "client_supervisor/inbound_campaigns/client_supervisor_inbound_campaigns_list.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <utility>

#include "client_supervisor/session/client_supervisor_page_keys.h"
#include "platform/async/single_flight.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_client_contracts/monitoring/queue_waits_monitor.h"

namespace vexo {
namespace {

using Sort = ClientSupervisorInboundCampaignSort;

struct SortEntry {
    Sort sort;
    QLatin1StringView name;
    QLatin1StringView column;
};

// Declaration order: the memento's names are matched in this order.
constexpr std::array<SortEntry, 7> sorts{{
    {Sort::title, QLatin1StringView("title"), QLatin1StringView("title")},
    {Sort::callsLost, QLatin1StringView("callsLost"), QLatin1StringView("lost")},
    {Sort::callsSuccessful, QLatin1StringView("callsSuccessful"), QLatin1StringView("successful")},
    {Sort::queue, QLatin1StringView("queue"), QLatin1StringView("queue")},
    {Sort::agentsActive, QLatin1StringView("agentsActive"), QLatin1StringView("active")},
    {Sort::agentsPaused, QLatin1StringView("agentsPaused"), QLatin1StringView("paused")},
    {Sort::agentsAbsent, QLatin1StringView("agentsAbsent"), QLatin1StringView("absent")},
}};

const SortEntry &entryOf(Sort sort) {
    return sorts[static_cast<std::size_t>(sort)];
}

int compareText(const QString &a, const QString &b) {
    const int result = QString::compare(a, b, Qt::CaseSensitive);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int compareNumbers(qint64 a, qint64 b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Failures carry no equality of their own: the same failure has the same code, text and origin.
bool sameFailure(const std::optional<VexoClientFailure> &a, const std::optional<VexoClientFailure> &b) {
    if (!a || !b) return !a && !b;
    return a->code() == b->code() && a->message() == b->message() && a->operation() == b->operation() &&
           a->source() == b->source();
}

int compareValue(const ClientSupervisorInboundCampaignRow &a, const ClientSupervisorInboundCampaignRow &b,
                 Sort sort) {
    const SupervisorInboundCampaignSummary &x = a.summary();
    const SupervisorInboundCampaignSummary &y = b.summary();
    switch (sort) {
        case Sort::title:
            return compareText(a.titleKey(), b.titleKey());
        case Sort::callsLost:
            return compareNumbers(x.callsLost(), y.callsLost());
        case Sort::callsSuccessful:
            return compareNumbers(x.callsSuccessful(), y.callsSuccessful());
        case Sort::queue:
            return compareText(a.queueKey(), b.queueKey());
        case Sort::agentsActive:
            return compareNumbers(x.agentsActive(), y.agentsActive());
        case Sort::agentsPaused:
            return compareNumbers(x.agentsPaused(), y.agentsPaused());
        case Sort::agentsAbsent:
            return compareNumbers(a.agentsAbsent(), b.agentsAbsent());
    }
    return 0;
}

}  // namespace

QString clientSupervisorInboundCampaignSortName(ClientSupervisorInboundCampaignSort sort) {
    return entryOf(sort).name.toString();
}

QString clientSupervisorInboundCampaignSortColumn(ClientSupervisorInboundCampaignSort sort) {
    return entryOf(sort).column.toString();
}

std::optional<ClientSupervisorInboundCampaignSort> clientSupervisorInboundCampaignSortOfColumn(
    const QString &columnKey) {
    for (const SortEntry &entry : sorts) {
        if (columnKey == entry.column) return entry.sort;
    }
    return std::nullopt;
}

QString clientSupervisorInboundCampaignSortText(ClientSupervisorInboundCampaignSort sort, bool ascending) {
    return clientSupervisorSortText(entryOf(sort).name.toString(), ascending);
}

ClientSupervisorSortChoice<ClientSupervisorInboundCampaignSort> parseClientSupervisorInboundCampaignSort(
    const std::optional<QString> &text) {
    std::array<std::pair<Sort, QString>, sorts.size()> names;
    for (std::size_t i = 0; i < sorts.size(); ++i) names[i] = {sorts[i].sort, sorts[i].name.toString()};
    return readClientSupervisorSort(text, names, Sort::title);
}

ClientSupervisorInboundCampaignRow::ClientSupervisorInboundCampaignRow(
    SupervisorInboundCampaignSummary summary, QString titleText, QString queueText, bool campaignAvailable,
    bool queueAvailable, std::shared_ptr<ClientSupervisorWaitingCalls> waitingCalls)
    : summary_(std::move(summary)),
      titleText_(std::move(titleText)),
      queueText_(std::move(queueText)),
      titleKey_(titleText_.toLower()),
      queueKey_(queueText_.toLower()),
      idKey_(canonicalId(summary_.inboundId())),
      queueIdKey_(canonicalId(summary_.queueId())),
      campaignAvailable_(campaignAvailable),
      queueAvailable_(queueAvailable),
      waitingCalls_(std::move(waitingCalls)) {
    const qint64 total = summary_.agentsTotal();
    const qint64 absent = total - summary_.agentsActive() - summary_.agentsPaused();
    agentsAbsent_ = static_cast<int>(std::clamp<qint64>(absent, 0, std::max<qint64>(total, 0)));
}

int compareRows(const ClientSupervisorInboundCampaignRow &a, const ClientSupervisorInboundCampaignRow &b,
                ClientSupervisorInboundCampaignSort sort, bool ascending) {
    const int byValue = compareValue(a, b, sort);
    if (byValue != 0) return ascending ? byValue : -byValue;
    return compareText(a.idKey(), b.idKey());
}

ClientPageStateKey<ClientSupervisorPageMemento> clientSupervisorInboundCampaignsListMementoKey() {
    return clientSupervisorPageStateKey<ClientSupervisorPageMemento>(clientSupervisorInboundCampaignsSection,
                                                                     clientSupervisorListMementoName);
}

ClientPageSnapshotKey clientSupervisorInboundCampaignsSnapshotKey(qint64 sessionGeneration) {
    return clientSupervisorSnapshotKey(clientSupervisorInboundCampaignsSection, std::nullopt,
                                       QStringLiteral("all"), sessionGeneration);
}

ClientPageSnapshot<SupervisorInboundCampaignsSnapshot> clientSupervisorInboundCampaignsCacheEntry(
    const SupervisorInboundCampaignsSnapshot &snapshot) {
    return clientSupervisorSnapshot(snapshot, snapshot.fetchedAt(), snapshot.campaigns().size(),
                                    clientSupervisorListSnapshotLifetime);
}

struct ClientSupervisorInboundCampaignsListController::Impl {
    Impl(const ClientSupervisorDependencies &dependencies, FailureReporter onFailure,
         MemoryClientPageStateStore &pageState, ClientPageSnapshotCache &snapshotCache)
        : sessionGeneration(dependencies.sessionGeneration),
          directory(dependencies.directory),
          repository(dependencies.inboundCampaigns),
          onFailure(std::move(onFailure)),
          pageState(pageState),
          snapshotCache(snapshotCache) {}

    using State = ClientSupervisorInboundCampaignsListState;

    qint64 sessionGeneration;
    std::shared_ptr<DirectoryRepository> directory;
    std::shared_ptr<SupervisorInboundCampaignsRepository> repository;
    FailureReporter onFailure;
    MemoryClientPageStateStore &pageState;
    ClientPageSnapshotCache &snapshotCache;
    std::shared_ptr<QueueWaitsLease> lease;
    State state;
    async::StreamController<State> states;
    std::optional<SupervisorInboundCampaignsSnapshot> shown;
    async::StreamSubscription directorySubscription;
    async::StreamSubscription queueWaitsSubscription;
    async::SingleFlight<void> load;
    // By the queue's identifier key.
    QHash<QString, std::shared_ptr<ClientSupervisorWaitingCalls>> waitingCalls;
    QueueWaitsSelection selection;
    QSet<QString> watched;
    std::optional<QString> reportedQueueWaitsCode;
    double scrollOffset = 0;
    bool started = false;
    bool disposed = false;

    void publish(State next) {
        if (disposed) return;
        state = std::move(next);
        states.add(state);
    }

    void report(const VexoClientFailure &failure) {
        if (onFailure) onFailure(failure);
    }

    std::shared_ptr<ClientSupervisorWaitingCalls> waitingCallsOf(const QString &queueKey) {
        auto &notifier = waitingCalls[queueKey];
        if (!notifier) notifier = std::make_shared<ClientSupervisorWaitingCalls>(0);
        return notifier;
    }

    // The rows of the list shown, for the directory's current snapshot and the search and sort of
    // `next`; nothing without a list.
    void rebuild(State next) {
        if (disposed || !shown) return;
        const DirectorySnapshot names = directory ? directory->snapshot() : DirectorySnapshot();
        QHash<QString, const DirectoryInboundCampaign *> campaigns;
        campaigns.reserve(names.inboundCampaigns().size());
        for (const DirectoryInboundCampaign &campaign : names.inboundCampaigns().values())
            campaigns.insert(canonicalId(campaign.id), &campaign);
        QHash<QString, const DirectoryQueue *> queues;
        queues.reserve(names.queues().size());
        for (const DirectoryQueue &queue : names.queues().values())
            queues.insert(canonicalId(queue.id), &queue);

        const QString needle = text::trim(next.search).toLower();
        QList<ClientSupervisorInboundCampaignRow> rows;
        rows.reserve(shown->campaigns().size());
        for (const SupervisorInboundCampaignSummary &summary : shown->campaigns()) {
            const QString idKey = canonicalId(summary.inboundId());
            const QString queueIdKey = canonicalId(summary.queueId());
            const DirectoryInboundCampaign *campaign = campaigns.value(idKey);
            const DirectoryQueue *queue = queueIdKey.isEmpty() ? nullptr : queues.value(queueIdKey);
            QString titleText;
            if (!campaign) {
                titleText = summary.inboundId() + QStringLiteral(" (недоступна)");
            } else if (campaign->archived) {
                titleText = campaign->title + QStringLiteral(" (архив)");
            } else {
                titleText = campaign->title;
            }
            QString queueText;
            if (queue) {
                queueText = queue->title;
            } else if (!queueIdKey.isEmpty()) {
                queueText = text::trim(summary.queueId()) + QStringLiteral(" (недоступен)");
            } else {
                queueText = QStringLiteral("Не указан");
            }
            // Made before the search keeps or drops the row, so a hidden row's queue is counted too.
            auto notifier = queueIdKey.isEmpty() ? nullptr : waitingCallsOf(queueIdKey);
            ClientSupervisorInboundCampaignRow row(summary, std::move(titleText), std::move(queueText),
                                                   campaign && !campaign->archived, queue != nullptr,
                                                   std::move(notifier));
            if (!needle.isEmpty() && !row.titleKey().contains(needle) && !row.queueKey().contains(needle) &&
                !row.idKey().contains(needle) && !row.queueIdKey().contains(needle))
                continue;
            rows.append(std::move(row));
        }
        std::stable_sort(rows.begin(), rows.end(),
                         [sort = next.sort, ascending = next.ascending](const auto &a, const auto &b) {
                             return compareRows(a, b, sort, ascending) < 0;
                         });
        next.rows = std::move(rows);
        next.updatedAt = shown->fetchedAt();
        publish(std::move(next));
    }

    void updateSelection(const SupervisorInboundCampaignsSnapshot &snapshot) {
        if (disposed) return;
        QStringList queueIds;
        queueIds.reserve(snapshot.campaigns().size());
        for (const SupervisorInboundCampaignSummary &summary : snapshot.campaigns())
            queueIds.append(summary.queueId());
        QueueWaitsSelection next(queueIds);
        if (next == selection) return;
        selection = next;
        reportedQueueWaitsCode.reset();
        const QStringList canonical = selection.canonicalQueueIds();
        watched = QSet<QString>(canonical.begin(), canonical.end());
        for (auto it = waitingCalls.begin(); it != waitingCalls.end();) {
            it.value()->setValue(0);
            if (watched.contains(it.key())) {
                ++it;
            } else {
                it.value()->close();
                it = waitingCalls.erase(it);
            }
        }
        State pending = state;
        pending.queueWaitsConnecting = !selection.isEmpty();
        pending.queueWaitsRecoveryExhausted = false;
        pending.queueWaitsFailure.reset();
        publish(std::move(pending));
        if (lease) lease->updateSelection(selection).ignore();
    }

    void acceptQueueWaits(const QueueWaitsSnapshot &snapshot) {
        if (disposed || !(snapshot.selection() == selection)) return;
        if (snapshot.live() && snapshot.recoveryAttempt() == 0) reportedQueueWaitsCode.reset();
        const auto &failure = snapshot.failure();
        const bool final = snapshot.recoveryExhausted() ||
                           (failure && failure->retryability() == VexoClientFailureRetryability::never);
        if (final && failure && reportedQueueWaitsCode != failure->code()) {
            reportedQueueWaitsCode = failure->code();
            report(*failure);
            if (disposed) return;
        }
        if (snapshot.connecting() != state.queueWaitsConnecting ||
            snapshot.recoveryExhausted() != state.queueWaitsRecoveryExhausted ||
            !sameFailure(failure, state.queueWaitsFailure)) {
            State next = state;
            next.queueWaitsConnecting = snapshot.connecting();
            next.queueWaitsRecoveryExhausted = snapshot.recoveryExhausted();
            next.queueWaitsFailure = failure;
            publish(std::move(next));
        }
        if (!snapshot.changedQueueId()) {
            for (const QString &queueKey : std::as_const(watched)) {
                if (const auto notifier = waitingCalls.value(queueKey))
                    notifier->setValue(lease ? lease->waitingCount(queueKey) : 0);
            }
            return;
        }
        const QString queueKey = canonicalId(*snapshot.changedQueueId());
        if (!watched.contains(queueKey)) return;
        if (const auto notifier = waitingCalls.value(queueKey)) {
            notifier->setValue(snapshot.changedCount() ? *snapshot.changedCount()
                                                       : (lease ? lease->waitingCount(queueKey) : 0));
        }
    }

    void saveMemento(std::optional<double> offset) {
        if (disposed) return;
        if (offset) scrollOffset = clientSupervisorScrollOffset(*offset);
        pageState.write(
            clientSupervisorInboundCampaignsListMementoKey(),
            std::optional(ClientSupervisorPageMemento(
                state.search, clientSupervisorInboundCampaignSortText(state.sort, state.ascending),
                scrollOffset)));
    }
};

namespace {

using Impl = ClientSupervisorInboundCampaignsListController::Impl;

async::Future<void> runLoad(std::shared_ptr<Impl> self) {
    if (self->disposed) co_return;
    Impl::State pending = self->state;
    pending.loading = !self->shown;
    pending.refreshing = self->shown.has_value();
    pending.failure.reset();
    self->publish(std::move(pending));

    auto request = self->repository->loadCampaigns();
    const auto result = co_await std::move(request);
    if (self->disposed) co_return;
    if (result.isSuccess()) {
        self->shown = result.value();
        self->snapshotCache.write(clientSupervisorInboundCampaignsSnapshotKey(self->sessionGeneration),
                                  clientSupervisorInboundCampaignsCacheEntry(*self->shown));
        self->rebuild(self->state);
        self->updateSelection(*self->shown);
    } else {
        Impl::State failed = self->state;
        failed.failure = result.failure();
        self->publish(std::move(failed));
        self->report(result.failure());
        // The callback may have disposed of the controller.
        if (self->disposed) co_return;
    }
    Impl::State done = self->state;
    done.loading = false;
    done.refreshing = false;
    self->publish(std::move(done));
}

}  // namespace

ClientSupervisorInboundCampaignsListController::ClientSupervisorInboundCampaignsListController(
    const ClientSupervisorDependencies &dependencies, FailureReporter onFailure,
    MemoryClientPageStateStore &pageState, ClientPageSnapshotCache &snapshotCache)
    : impl_(std::make_shared<Impl>(dependencies, std::move(onFailure), pageState, snapshotCache)) {
    if (dependencies.queueWaits) impl_->lease = dependencies.queueWaits->openLease();
    if (const auto memento = pageState.read(clientSupervisorInboundCampaignsListMementoKey())) {
        const auto choice = parseClientSupervisorInboundCampaignSort(memento->sort());
        impl_->state.search = memento->query();
        impl_->state.sort = choice.sort;
        impl_->state.ascending = choice.ascending;
        impl_->scrollOffset = clientSupervisorScrollOffset(memento->scrollOffset());
    }
    impl_->states =
        async::StreamController<Impl::State>::replayLatest(async::Delivery::synchronous, impl_->state);
}

ClientSupervisorInboundCampaignsListController::~ClientSupervisorInboundCampaignsListController() {
    dispose();
}

const ClientSupervisorInboundCampaignsListState &ClientSupervisorInboundCampaignsListController::state()
    const {
    return impl_->state;
}

async::Stream<ClientSupervisorInboundCampaignsListState>
ClientSupervisorInboundCampaignsListController::states() const {
    return impl_->states.stream();
}

double ClientSupervisorInboundCampaignsListController::scrollOffset() const {
    return impl_->scrollOffset;
}

async::Future<void> ClientSupervisorInboundCampaignsListController::start() {
    if (impl_->disposed || impl_->started) return async::Future<void>::completed();
    impl_->started = true;
    if (impl_->lease) {
        impl_->queueWaitsSubscription = impl_->lease->snapshots().listen(
            [self = impl_.get()](const QueueWaitsSnapshot &snapshot) { self->acceptQueueWaits(snapshot); });
    }
    if (impl_->directory) {
        impl_->directorySubscription = impl_->directory->snapshots().listen(
            [self = impl_.get()](const DirectorySnapshot &) { self->rebuild(self->state); });
    }
    if (auto cached = impl_->snapshotCache.read<SupervisorInboundCampaignsSnapshot>(
            clientSupervisorInboundCampaignsSnapshotKey(impl_->sessionGeneration))) {
        impl_->shown = std::move(*cached).takeValue();
        impl_->rebuild(impl_->state);
        impl_->updateSelection(*impl_->shown);
    }
    return refresh();
}

async::Future<void> ClientSupervisorInboundCampaignsListController::refresh() {
    if (impl_->disposed) return async::Future<void>::completed();
    return impl_->load.run([self = impl_] { return runLoad(self); });
}

void ClientSupervisorInboundCampaignsListController::setSearch(const QString &text) {
    if (impl_->disposed || text == impl_->state.search) return;
    Impl::State next = impl_->state;
    next.search = text;
    if (impl_->shown) {
        impl_->rebuild(std::move(next));
    } else {
        impl_->publish(std::move(next));
    }
    impl_->saveMemento(std::nullopt);
}

void ClientSupervisorInboundCampaignsListController::setSort(ClientSupervisorInboundCampaignSort sort) {
    if (impl_->disposed) return;
    Impl::State next = impl_->state;
    next.ascending = sort == next.sort ? !next.ascending : true;
    next.sort = sort;
    if (impl_->shown) {
        impl_->rebuild(std::move(next));
    } else {
        impl_->publish(std::move(next));
    }
    impl_->saveMemento(std::nullopt);
}

void ClientSupervisorInboundCampaignsListController::restartQueueWaits() {
    if (impl_->disposed || impl_->selection.isEmpty()) return;
    impl_->reportedQueueWaitsCode.reset();
    Impl::State next = impl_->state;
    next.queueWaitsConnecting = true;
    next.queueWaitsRecoveryExhausted = false;
    next.queueWaitsFailure.reset();
    impl_->publish(std::move(next));
    if (impl_->lease) impl_->lease->restartRecovery().ignore();
}

void ClientSupervisorInboundCampaignsListController::saveMemento(std::optional<double> scrollOffset) {
    impl_->saveMemento(scrollOffset);
}

void ClientSupervisorInboundCampaignsListController::dispose() {
    if (impl_->disposed) return;
    impl_->disposed = true;
    impl_->directorySubscription.cancel().ignore();
    impl_->queueWaitsSubscription.cancel().ignore();
    if (impl_->lease) impl_->lease->close().ignore();
    for (const auto &notifier : std::as_const(impl_->waitingCalls)) notifier->close();
    impl_->waitingCalls.clear();
    if (!impl_->states.isClosed()) impl_->states.close().ignore();
}

}  // namespace vexo
