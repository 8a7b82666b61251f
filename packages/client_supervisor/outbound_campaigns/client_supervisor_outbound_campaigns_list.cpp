#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaigns_list.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <utility>

#include "client_supervisor/session/client_supervisor_page_keys.h"
#include "platform/async/single_flight.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {
namespace {

using Sort = ClientSupervisorOutboundCampaignSort;

struct SortEntry {
    Sort sort;
    QLatin1StringView name;
    QLatin1StringView column;
};

// Declaration order: the memento's names are matched in this order.
constexpr std::array<SortEntry, 11> sorts{{
    {Sort::defaultOrder, QLatin1StringView("defaultOrder"), QLatin1StringView()},
    {Sort::title, QLatin1StringView("title"), QLatin1StringView("title")},
    {Sort::completedPercent, QLatin1StringView("completedPercent"), QLatin1StringView("percent")},
    {Sort::customersWaiting, QLatin1StringView("customersWaiting"), QLatin1StringView("waiting")},
    {Sort::customersCompleted, QLatin1StringView("customersCompleted"), QLatin1StringView("completed")},
    {Sort::customersTotal, QLatin1StringView("customersTotal"), QLatin1StringView("total")},
    {Sort::task, QLatin1StringView("task"), QLatin1StringView("task")},
    {Sort::agentsActive, QLatin1StringView("agentsActive"), QLatin1StringView("active")},
    {Sort::agentsPaused, QLatin1StringView("agentsPaused"), QLatin1StringView("paused")},
    {Sort::agentsAbsent, QLatin1StringView("agentsAbsent"), QLatin1StringView("absent")},
    {Sort::agentsNoCalls, QLatin1StringView("agentsNoCalls"), QLatin1StringView("noCalls")},
}};

const SortEntry &entryOf(Sort sort) {
    return sorts[static_cast<std::size_t>(sort)];
}

int sign(qint64 value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int compareText(const QString &a, const QString &b) {
    return sign(QString::compare(a, b, Qt::CaseSensitive));
}

int compareNumbers(qint64 a, qint64 b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

int comparePercent(const std::optional<double> &a, const std::optional<double> &b) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

int compareValue(const ClientSupervisorOutboundCampaignRow &a, const ClientSupervisorOutboundCampaignRow &b,
                 Sort sort) {
    const SupervisorOutboundCampaignSummary &x = a.summary();
    const SupervisorOutboundCampaignSummary &y = b.summary();
    switch (sort) {
        case Sort::defaultOrder:
            return 0;
        case Sort::title:
            return compareText(a.titleKey(), b.titleKey());
        case Sort::completedPercent:
            return comparePercent(a.completedPercent(), b.completedPercent());
        case Sort::customersWaiting:
            return compareNumbers(x.customersWaiting(), y.customersWaiting());
        case Sort::customersCompleted:
            return compareNumbers(x.customersCompleted(), y.customersCompleted());
        case Sort::customersTotal:
            return compareNumbers(x.customersTotal(), y.customersTotal());
        case Sort::task:
            return compareText(a.taskKey(), b.taskKey());
        case Sort::agentsActive:
            return compareNumbers(x.agentsActive(), y.agentsActive());
        case Sort::agentsPaused:
            return compareNumbers(x.agentsPaused(), y.agentsPaused());
        case Sort::agentsAbsent:
            return compareNumbers(a.agentsAbsent(), b.agentsAbsent());
        case Sort::agentsNoCalls:
            return compareNumbers(x.agentsNoCalls(), y.agentsNoCalls());
    }
    return 0;
}

}  // namespace

QString clientSupervisorOutboundCampaignSortName(ClientSupervisorOutboundCampaignSort sort) {
    return entryOf(sort).name.toString();
}

std::optional<QString> clientSupervisorOutboundCampaignSortColumn(ClientSupervisorOutboundCampaignSort sort) {
    if (sort == Sort::defaultOrder) return std::nullopt;
    return entryOf(sort).column.toString();
}

std::optional<ClientSupervisorOutboundCampaignSort> clientSupervisorOutboundCampaignSortOfColumn(
    const QString &columnKey) {
    for (const SortEntry &entry : sorts) {
        if (entry.sort != Sort::defaultOrder && columnKey == entry.column) return entry.sort;
    }
    return std::nullopt;
}

std::optional<QString> clientSupervisorOutboundCampaignSortText(ClientSupervisorOutboundCampaignSort sort,
                                                                bool ascending) {
    if (sort == Sort::defaultOrder) return std::nullopt;
    return clientSupervisorSortText(entryOf(sort).name.toString(), ascending);
}

ClientSupervisorSortChoice<ClientSupervisorOutboundCampaignSort> parseClientSupervisorOutboundCampaignSort(
    const std::optional<QString> &text) {
    const QStringList parts = clientSupervisorSortTextParts(text);
    ClientSupervisorSortChoice<Sort> choice{Sort::defaultOrder, true};
    if (!parts.isEmpty()) {
        for (const SortEntry &entry : sorts) {
            if (parts[0] == entry.name) {
                choice.sort = entry.sort;
                break;
            }
        }
    }
    if (choice.sort != Sort::defaultOrder && parts.size() >= 2)
        choice.ascending = parts[1] != QLatin1StringView("desc");
    return choice;
}

ClientSupervisorOutboundCampaignRow::ClientSupervisorOutboundCampaignRow(
    SupervisorOutboundCampaignSummary summary, QString title, QString taskTitle)
    : summary_(std::move(summary)),
      title_(std::move(title)),
      taskTitle_(std::move(taskTitle)),
      titleKey_(title_.toLower()),
      taskKey_(taskTitle_.toLower()),
      idKey_(summary_.outboundId().toLower()) {
    const qint64 total = summary_.agentsTotal();
    const qint64 absent = total - summary_.agentsActive() - summary_.agentsPaused();
    agentsAbsent_ = static_cast<int>(std::clamp<qint64>(absent, 0, std::max<qint64>(total, 0)));
}

std::optional<double> ClientSupervisorOutboundCampaignRow::completedPercent() const {
    if (summary_.customersTotal() == 0) return std::nullopt;
    return static_cast<double>(summary_.customersCompleted()) * 100.0 / summary_.customersTotal();
}

int compareRows(const ClientSupervisorOutboundCampaignRow &a, const ClientSupervisorOutboundCampaignRow &b,
                ClientSupervisorOutboundCampaignSort sort, bool ascending) {
    if (sort == Sort::defaultOrder) {
        if (a.summary().active() != b.summary().active()) return a.summary().active() ? -1 : 1;
    } else {
        const int byValue = compareValue(a, b, sort);
        if (byValue != 0) return ascending ? byValue : -byValue;
    }
    if (const int byTitle = compareText(a.titleKey(), b.titleKey()); byTitle != 0) return byTitle;
    return compareText(a.idKey(), b.idKey());
}

QString clientSupervisorOutboundCampaignPercentText(const std::optional<double> &percent) {
    if (!percent) return QStringLiteral("—");
    return QString::number(*percent, 'f', 1);
}

ClientPageStateKey<ClientSupervisorPageMemento> clientSupervisorOutboundCampaignsListMementoKey() {
    return clientSupervisorPageStateKey<ClientSupervisorPageMemento>(clientSupervisorOutboundCampaignsSection,
                                                                     clientSupervisorListMementoName);
}

ClientPageSnapshotKey clientSupervisorOutboundCampaignsSnapshotKey(qint64 sessionGeneration) {
    return clientSupervisorSnapshotKey(clientSupervisorOutboundCampaignsSection, std::nullopt,
                                       QStringLiteral("all"), sessionGeneration);
}

ClientPageSnapshot<SupervisorOutboundCampaignsSnapshot> clientSupervisorOutboundCampaignsCacheEntry(
    const SupervisorOutboundCampaignsSnapshot &snapshot) {
    return clientSupervisorSnapshot(snapshot, snapshot.fetchedAt(), snapshot.campaigns().size(),
                                    clientSupervisorListSnapshotLifetime);
}

struct ClientSupervisorOutboundCampaignsListController::Impl {
    Impl(const ClientSupervisorDependencies &dependencies, FailureReporter onFailure,
         MemoryClientPageStateStore &pageState, ClientPageSnapshotCache &snapshotCache)
        : sessionGeneration(dependencies.sessionGeneration),
          directory(dependencies.directory),
          repository(dependencies.outboundCampaigns),
          onFailure(std::move(onFailure)),
          pageState(pageState),
          snapshotCache(snapshotCache) {}

    qint64 sessionGeneration;
    std::shared_ptr<DirectoryRepository> directory;
    std::shared_ptr<SupervisorOutboundCampaignsRepository> repository;
    FailureReporter onFailure;
    MemoryClientPageStateStore &pageState;
    ClientPageSnapshotCache &snapshotCache;
    ClientSupervisorOutboundCampaignsListState state;
    async::StreamController<ClientSupervisorOutboundCampaignsListState> states;
    std::optional<SupervisorOutboundCampaignsSnapshot> shown;
    async::StreamSubscription directorySubscription;
    async::SingleFlight<void> load;
    double scrollOffset = 0;
    bool started = false;
    bool disposed = false;

    void publish(ClientSupervisorOutboundCampaignsListState next) {
        if (disposed) return;
        state = std::move(next);
        states.add(state);
    }

    // Every row of the list shown, titled from the directory, in the order of `sortedBy`: built
    // again for a new list or directory snapshot, sorted again for a new order, so that a search
    // keystroke only filters (a filtered sorted list is the sorted filtered list).
    struct Entry {
        ClientSupervisorOutboundCampaignRow row;
        QString queueKey;
    };
    QList<Entry> sortedEntries;
    bool entriesStale = true;
    std::optional<std::pair<Sort, bool>> sortedBy;
    int activeCampaigns = 0;

    void buildEntries() {
        const DirectorySnapshot names = directory ? directory->snapshot() : DirectorySnapshot();
        QHash<QString, QString> campaignTitles;
        campaignTitles.reserve(names.outboundCampaigns().size());
        for (const DirectoryOutboundCampaign &campaign : names.outboundCampaigns().values())
            campaignTitles.insert(canonicalId(campaign.id), campaign.title);
        QHash<QString, QString> queueTitles;
        queueTitles.reserve(names.queues().size());
        for (const DirectoryQueue &queue : names.queues().values())
            queueTitles.insert(canonicalId(queue.id), queue.title);

        sortedEntries.clear();
        sortedEntries.reserve(shown->campaigns().size());
        activeCampaigns = 0;
        for (const SupervisorOutboundCampaignSummary &summary : shown->campaigns()) {
            if (summary.active()) ++activeCampaigns;
            const auto title = campaignTitles.constFind(canonicalId(summary.outboundId()));
            const auto taskTitle = queueTitles.constFind(canonicalId(summary.queueId()));
            sortedEntries.append(
                {ClientSupervisorOutboundCampaignRow(
                     summary, title != campaignTitles.constEnd() ? *title : summary.outboundId(),
                     taskTitle != queueTitles.constEnd() ? *taskTitle : summary.queueId()),
                 summary.queueId().toLower()});
        }
        entriesStale = false;
        sortedBy.reset();
    }

    // The rows of the list shown, for the directory's current snapshot and the search and sort of
    // `next`; nothing without a list.
    void rebuild(ClientSupervisorOutboundCampaignsListState next) {
        if (disposed || !shown) return;
        if (entriesStale) buildEntries();
        const std::pair<Sort, bool> order{next.sort, next.ascending};
        if (sortedBy != order) {
            std::stable_sort(sortedEntries.begin(), sortedEntries.end(),
                             [order](const Entry &a, const Entry &b) {
                                 return compareRows(a.row, b.row, order.first, order.second) < 0;
                             });
            sortedBy = order;
        }

        const QString query = text::trim(next.search).toLower();
        QList<ClientSupervisorOutboundCampaignRow> rows;
        rows.reserve(sortedEntries.size());
        for (const Entry &entry : std::as_const(sortedEntries)) {
            const ClientSupervisorOutboundCampaignRow &row = entry.row;
            if (!query.isEmpty() && !row.titleKey().contains(query) && !row.taskKey().contains(query) &&
                !row.idKey().contains(query) && !entry.queueKey.contains(query))
                continue;
            rows.append(row);
        }
        next.rows = std::move(rows);
        next.activeCampaigns = activeCampaigns;
        next.updatedAt = shown->fetchedAt();
        publish(std::move(next));
    }

    void saveMemento(std::optional<double> offset) {
        if (disposed) return;
        if (offset) scrollOffset = clientSupervisorScrollOffset(*offset);
        pageState.write(
            clientSupervisorOutboundCampaignsListMementoKey(),
            std::optional(ClientSupervisorPageMemento(
                state.search, clientSupervisorOutboundCampaignSortText(state.sort, state.ascending),
                scrollOffset)));
    }
};

namespace {

using Impl = ClientSupervisorOutboundCampaignsListController::Impl;

async::Future<void> runLoad(std::shared_ptr<Impl> self) {
    if (self->disposed) co_return;
    ClientSupervisorOutboundCampaignsListState pending = self->state;
    pending.loading = !self->shown;
    pending.refreshing = self->shown.has_value();
    pending.failure.reset();
    self->publish(std::move(pending));

    auto request = self->repository->loadCampaigns();
    const auto result = co_await std::move(request);
    if (self->disposed) co_return;
    if (result.isSuccess()) {
        self->shown = result.value();
        self->entriesStale = true;
        self->snapshotCache.write(clientSupervisorOutboundCampaignsSnapshotKey(self->sessionGeneration),
                                  clientSupervisorOutboundCampaignsCacheEntry(*self->shown));
        self->rebuild(self->state);
    } else {
        ClientSupervisorOutboundCampaignsListState failed = self->state;
        failed.failure = result.failure();
        self->publish(std::move(failed));
        if (self->onFailure) self->onFailure(result.failure());
        // The callback may have disposed of the controller.
        if (self->disposed) co_return;
    }
    ClientSupervisorOutboundCampaignsListState done = self->state;
    done.loading = false;
    done.refreshing = false;
    self->publish(std::move(done));
}

}  // namespace

ClientSupervisorOutboundCampaignsListController::ClientSupervisorOutboundCampaignsListController(
    const ClientSupervisorDependencies &dependencies, FailureReporter onFailure,
    MemoryClientPageStateStore &pageState, ClientPageSnapshotCache &snapshotCache)
    : impl_(std::make_shared<Impl>(dependencies, std::move(onFailure), pageState, snapshotCache)) {
    if (const auto memento = pageState.read(clientSupervisorOutboundCampaignsListMementoKey())) {
        const auto choice = parseClientSupervisorOutboundCampaignSort(memento->sort());
        impl_->state.search = memento->query();
        impl_->state.sort = choice.sort;
        impl_->state.ascending = choice.ascending;
        impl_->scrollOffset = clientSupervisorScrollOffset(memento->scrollOffset());
    }
    impl_->states = async::StreamController<ClientSupervisorOutboundCampaignsListState>::replayLatest(
        async::Delivery::synchronous, impl_->state);
}

ClientSupervisorOutboundCampaignsListController::~ClientSupervisorOutboundCampaignsListController() {
    dispose();
}

const ClientSupervisorOutboundCampaignsListState &ClientSupervisorOutboundCampaignsListController::state()
    const {
    return impl_->state;
}

async::Stream<ClientSupervisorOutboundCampaignsListState>
ClientSupervisorOutboundCampaignsListController::states() const {
    return impl_->states.stream();
}

double ClientSupervisorOutboundCampaignsListController::scrollOffset() const {
    return impl_->scrollOffset;
}

async::Future<void> ClientSupervisorOutboundCampaignsListController::start() {
    if (impl_->disposed || impl_->started) return async::Future<void>::completed();
    impl_->started = true;
    if (impl_->directory) {
        impl_->directorySubscription =
            impl_->directory->snapshots().listen([self = impl_.get()](const DirectorySnapshot &) {
                self->entriesStale = true;
                self->rebuild(self->state);
            });
    }
    if (auto cached = impl_->snapshotCache.read<SupervisorOutboundCampaignsSnapshot>(
            clientSupervisorOutboundCampaignsSnapshotKey(impl_->sessionGeneration))) {
        impl_->shown = std::move(*cached).takeValue();
        impl_->entriesStale = true;
        impl_->rebuild(impl_->state);
    }
    return refresh();
}

async::Future<void> ClientSupervisorOutboundCampaignsListController::refresh() {
    if (impl_->disposed) return async::Future<void>::completed();
    return impl_->load.run([self = impl_] { return runLoad(self); });
}

void ClientSupervisorOutboundCampaignsListController::setSearch(const QString &text) {
    if (impl_->disposed || text == impl_->state.search) return;
    ClientSupervisorOutboundCampaignsListState next = impl_->state;
    next.search = text;
    if (impl_->shown) {
        impl_->rebuild(std::move(next));
    } else {
        impl_->publish(std::move(next));
    }
    impl_->saveMemento(std::nullopt);
}

void ClientSupervisorOutboundCampaignsListController::setSort(ClientSupervisorOutboundCampaignSort sort,
                                                              bool ascending) {
    if (impl_->disposed) return;
    ClientSupervisorOutboundCampaignsListState next = impl_->state;
    next.sort = sort;
    next.ascending = ascending;
    if (impl_->shown) {
        impl_->rebuild(std::move(next));
    } else {
        impl_->publish(std::move(next));
    }
    impl_->saveMemento(std::nullopt);
}

void ClientSupervisorOutboundCampaignsListController::clearSort() {
    if (impl_->disposed || impl_->state.sort == Sort::defaultOrder) return;
    setSort(Sort::defaultOrder, true);
}

void ClientSupervisorOutboundCampaignsListController::saveMemento(std::optional<double> scrollOffset) {
    impl_->saveMemento(scrollOffset);
}

void ClientSupervisorOutboundCampaignsListController::dispose() {
    if (impl_->disposed) return;
    impl_->disposed = true;
    impl_->directorySubscription.cancel().ignore();
    if (!impl_->states.isClosed()) impl_->states.close().ignore();
}

}  // namespace vexo
