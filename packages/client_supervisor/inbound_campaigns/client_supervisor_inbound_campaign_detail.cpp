#include "client_supervisor/inbound_campaigns/client_supervisor_inbound_campaign_detail.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <utility>

#include "client_supervisor/inbound_campaigns/client_supervisor_inbound_campaigns_list.h"
#include "client_supervisor/navigation/client_supervisor_identifiers.h"
#include "client_supervisor/session/client_supervisor_page_keys.h"
#include "platform/async/single_flight.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {
namespace {

using Sort = ClientSupervisorInboundAgentSort;
using Availability = ClientSupervisorInboundCampaignAvailability;

struct SortEntry {
    Sort sort;
    QLatin1StringView name;
    QLatin1StringView column;
};

constexpr std::array<SortEntry, 12> sorts{{
    {Sort::defaultOrder, QLatin1StringView("defaultOrder"), QLatin1StringView()},
    {Sort::name, QLatin1StringView("name"), QLatin1StringView("operator")},
    {Sort::successful, QLatin1StringView("successful"), QLatin1StringView("successful")},
    {Sort::canceled, QLatin1StringView("canceled"), QLatin1StringView("canceled")},
    {Sort::short_, QLatin1StringView("short"), QLatin1StringView("short")},
    {Sort::unsuccessful, QLatin1StringView("unsuccessful"), QLatin1StringView("unsuccessful")},
    {Sort::transferCompleted, QLatin1StringView("transferCompleted"), QLatin1StringView("transferCompleted")},
    {Sort::transferAccepted, QLatin1StringView("transferAccepted"), QLatin1StringView("transferAccepted")},
    {Sort::durationTotal, QLatin1StringView("durationTotal"), QLatin1StringView("durationTotal")},
    {Sort::durationP90, QLatin1StringView("durationP90"), QLatin1StringView("durationP90")},
    {Sort::waitingMedian, QLatin1StringView("waitingMedian"), QLatin1StringView("waitingMedian")},
    {Sort::successfulPercent, QLatin1StringView("successfulPercent"), QLatin1StringView("percent")},
}};

const SortEntry &entryOf(Sort sort) {
    return sorts[static_cast<std::size_t>(sort)];
}

int compareText(const QString &a, const QString &b) {
    const int result = QString::compare(a, b, Qt::CaseSensitive);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

template <class T>
int compareValues(const T &a, const T &b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// An absent value comes before a present one.
template <class T>
int compareOptional(const std::optional<T> &a, const std::optional<T> &b) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    return compareValues(*a, *b);
}

int compareValue(const ClientSupervisorInboundAgentRow &a, const ClientSupervisorInboundAgentRow &b,
                 Sort sort) {
    const SupervisorCampaignAgent &x = a.agent();
    const SupervisorCampaignAgent &y = b.agent();
    switch (sort) {
        case Sort::defaultOrder:
            return compareValues(a.statusOrder(), b.statusOrder());
        case Sort::name:
            return compareText(a.nameKey(), b.nameKey());
        case Sort::successful:
            return compareValues(x.callsSuccessful(), y.callsSuccessful());
        case Sort::canceled:
            return compareValues(x.callsCanceled(), y.callsCanceled());
        case Sort::short_:
            return compareValues(x.callsShort(), y.callsShort());
        case Sort::unsuccessful:
            return compareValues(x.callsUnsuccessful(), y.callsUnsuccessful());
        case Sort::transferCompleted:
            return compareValues(x.callsTransferCompleted(), y.callsTransferCompleted());
        case Sort::transferAccepted:
            return compareValues(x.callsTransferAccepted(), y.callsTransferAccepted());
        case Sort::durationTotal:
            return compareOptional(x.durationTotal(), y.durationTotal());
        case Sort::durationP90:
            return compareOptional(x.durationP90(), y.durationP90());
        case Sort::waitingMedian:
            return compareOptional(x.waitingMedian(), y.waitingMedian());
        case Sort::successfulPercent:
            return compareOptional(a.successPercent(), b.successPercent());
    }
    return 0;
}

struct StatusText {
    QString label;
    int order;
};

StatusText statusText(SupervisorAgentStatus status) {
    switch (status) {
        case SupervisorAgentStatus::active:
            return {QStringLiteral("Активен"), 0};
        case SupervisorAgentStatus::paused:
            return {QStringLiteral("На паузе"), 1};
        case SupervisorAgentStatus::offline:
            return {QStringLiteral("Отсутствует"), 2};
        case SupervisorAgentStatus::notInTask:
            return {QStringLiteral("Другая задача"), 2};
        case SupervisorAgentStatus::unspecified:
            break;
    }
    return {QStringLiteral("Статус не определён"), 2};
}

}  // namespace

QString clientSupervisorInboundAgentSortName(ClientSupervisorInboundAgentSort sort) {
    return entryOf(sort).name.toString();
}

std::optional<QString> clientSupervisorInboundAgentSortColumn(ClientSupervisorInboundAgentSort sort) {
    if (sort == Sort::defaultOrder) return std::nullopt;
    return entryOf(sort).column.toString();
}

std::optional<ClientSupervisorInboundAgentSort> clientSupervisorInboundAgentSortOfColumn(
    const QString &columnKey) {
    for (const SortEntry &entry : sorts) {
        if (entry.sort != Sort::defaultOrder && columnKey == entry.column) return entry.sort;
    }
    return std::nullopt;
}

ClientSupervisorInboundAgentRow::ClientSupervisorInboundAgentRow(SupervisorCampaignAgent agent,
                                                                 QString displayName,
                                                                 std::optional<int> campaignSuccessful)
    : agent_(std::move(agent)),
      displayName_(std::move(displayName)),
      nameKey_(displayName_.toLower()),
      userKey_(agent_.userId().toLower()) {
    StatusText status = statusText(agent_.status());
    statusLabel_ = std::move(status.label);
    statusOrder_ = status.order;
    if (campaignSuccessful && *campaignSuccessful >= 1)
        successPercent_ = static_cast<double>(agent_.callsSuccessful()) * 100.0 / *campaignSuccessful;
}

int compareRows(const ClientSupervisorInboundAgentRow &a, const ClientSupervisorInboundAgentRow &b,
                ClientSupervisorInboundAgentSort sort, bool ascending) {
    const int byValue = compareValue(a, b, sort);
    if (byValue != 0) return (sort == Sort::defaultOrder || ascending) ? byValue : -byValue;
    if (const int byName = compareText(a.nameKey(), b.nameKey()); byName != 0) return byName;
    return compareText(a.userKey(), b.userKey());
}

ClientPageStateKey<ClientSupervisorInboundDetailMemento> clientSupervisorInboundDetailMementoKey(
    const QString &inboundId) {
    return clientSupervisorPageStateKey<ClientSupervisorInboundDetailMemento>(
        clientSupervisorInboundCampaignsSection, clientSupervisorDetailMementoName, inboundId);
}

ClientPageSnapshotKey clientSupervisorInboundAgentsSnapshotKey(const QString &inboundId,
                                                               qint64 sessionGeneration) {
    return clientSupervisorSnapshotKey(clientSupervisorInboundCampaignsSection, inboundId,
                                       QStringLiteral("agents"), sessionGeneration);
}

ClientPageSnapshot<SupervisorInboundAgentsSnapshot> clientSupervisorInboundAgentsCacheEntry(
    const SupervisorInboundAgentsSnapshot &snapshot) {
    return clientSupervisorSnapshot(snapshot, snapshot.fetchedAt(), snapshot.agents().size(),
                                    clientSupervisorCampaignDetailSnapshotLifetime);
}

struct ClientSupervisorInboundCampaignDetailController::Impl {
    Impl(QString inboundId, const ClientSupervisorDependencies &dependencies, FailureReporter onFailure,
         MemoryClientPageStateStore &pageState, ClientPageSnapshotCache &snapshotCache)
        : inboundId(std::move(inboundId)),
          sessionGeneration(dependencies.sessionGeneration),
          directory(dependencies.directory),
          directoryRepository(dependencies.directoryRepository),
          repository(dependencies.inboundCampaigns),
          onFailure(std::move(onFailure)),
          pageState(pageState),
          snapshotCache(snapshotCache) {}

    using State = ClientSupervisorInboundCampaignDetailState;

    QString inboundId;
    qint64 sessionGeneration;
    std::shared_ptr<DirectoryRepository> directory;
    std::shared_ptr<DirectoryRepository> directoryRepository;
    std::shared_ptr<SupervisorInboundCampaignsRepository> repository;
    FailureReporter onFailure;
    MemoryClientPageStateStore &pageState;
    ClientPageSnapshotCache &snapshotCache;
    State state;
    async::StreamController<State> states;
    std::optional<SupervisorInboundAgentsSnapshot> agents;
    std::optional<QString> summaryQueueId;
    async::StreamSubscription directorySubscription;
    async::SingleFlight<void> refresh;
    async::SingleFlight<void> recheck;
    double scrollOffset = 0;
    bool started = false;
    bool closed = false;

    void publish(State next) {
        if (closed) return;
        state = std::move(next);
        states.add(state);
    }

    void report(const VexoClientFailure &failure) {
        if (!closed && onFailure) onFailure(failure);
    }

    DirectorySnapshot currentDirectory() const {
        return directory ? directory->snapshot() : DirectorySnapshot();
    }

    void applyDirectory(const DirectorySnapshot &names) {
        if (closed) return;
        const DirectoryInboundCampaign *campaign = nullptr;
        for (const DirectoryInboundCampaign &entry : names.inboundCampaigns().values()) {
            if (canonicalIdsEqual(entry.id, inboundId)) {
                campaign = &entry;
                break;
            }
        }
        const bool available = campaign && !campaign->archived;
        QString queueId = agents ? text::trim(agents->queueId()) : QString();
        if (queueId.isEmpty()) queueId = summaryQueueId ? *summaryQueueId : state.queueId;
        const DirectoryQueue *queue = nullptr;
        if (!queueId.isEmpty()) {
            for (const DirectoryQueue &entry : names.queues().values()) {
                if (canonicalIdsEqual(entry.id, queueId)) {
                    queue = &entry;
                    break;
                }
            }
        }
        State next = state;
        next.title = campaign ? campaign->title : inboundId;
        next.queueId = queueId;
        next.queueTitle = queue ? queue->title : queueId;
        next.campaignAvailability = available ? Availability::available : Availability::unavailable;
        next.taskLinkEnabled = available && queue;
        publish(std::move(next));
    }

    void applyRows(const DirectorySnapshot &names) {
        if (closed || !agents) return;
        QHash<QString, const DirectoryUser *> users;
        users.reserve(names.users().size());
        for (const DirectoryUser &user : names.users().values()) users.insert(canonicalId(user.id), &user);
        const std::optional<int> campaignSuccessful =
            state.hasCampaignSummary ? std::optional(state.callsSuccessful) : std::nullopt;
        QList<ClientSupervisorInboundAgentRow> rows;
        rows.reserve(agents->agents().size());
        ClientSupervisorInboundAgentBreakdown breakdown;
        for (const SupervisorCampaignAgent &agent : agents->agents()) {
            const DirectoryUser *user = users.value(canonicalId(agent.userId()));
            QString name = user && !text::trim(user->name).isEmpty() ? user->name : agent.userId();
            rows.append(ClientSupervisorInboundAgentRow(agent, std::move(name), campaignSuccessful));
            switch (agent.status()) {
                case SupervisorAgentStatus::active:
                    ++breakdown.active;
                    break;
                case SupervisorAgentStatus::paused:
                    ++breakdown.paused;
                    break;
                case SupervisorAgentStatus::offline:
                    ++breakdown.absent;
                    break;
                default:
                    break;
            }
        }
        std::stable_sort(rows.begin(), rows.end(),
                         [sort = state.sort, ascending = state.ascending](const auto &a, const auto &b) {
                             return compareRows(a, b, sort, ascending) < 0;
                         });
        State next = state;
        next.rows = std::move(rows);
        next.breakdown = breakdown;
        next.hasAgentsSnapshot = true;
        next.queueId = agents->queueId();
        next.updatedAt = agents->fetchedAt();
        publish(std::move(next));
        applyDirectory(names);
    }

    void applySummary(const SupervisorInboundCampaignsSnapshot &snapshot) {
        if (closed) return;
        const QString key = canonicalId(inboundId);
        std::optional<SupervisorInboundCampaignSummary> found;
        if (const auto byId = snapshot.campaignsById().constFind(key);
            byId != snapshot.campaignsById().constEnd()) {
            found = *byId;
        } else {
            for (const SupervisorInboundCampaignSummary &summary : snapshot.campaigns()) {
                if (canonicalIdsEqual(summary.inboundId(), inboundId)) {
                    found = summary;
                    break;
                }
            }
        }
        State next = state;
        next.hasCampaignSummary = found.has_value();
        if (found) {
            summaryQueueId = text::trim(found->queueId());
            next.agentsTotal = found->agentsTotal();
            next.agentsActive = found->agentsActive();
            next.agentsPaused = found->agentsPaused();
            next.callsReceived = found->callsReceived();
            next.callsLost = found->callsLost();
            next.callsSuccessful = found->callsSuccessful();
            next.callsTransferred = found->callsTransferred();
            next.agentsNoCalls = found->agentsNoCalls();
            next.agentsPlanCompleted = found->agentsPlanCompleted();
        } else {
            summaryQueueId.reset();
            next.agentsTotal = next.agentsActive = next.agentsPaused = 0;
            next.callsReceived = next.callsLost = next.callsSuccessful = next.callsTransferred = 0;
            next.agentsNoCalls = next.agentsPlanCompleted = 0;
        }
        publish(std::move(next));
        if (agents) {
            applyRows(currentDirectory());
        } else {
            applyDirectory(currentDirectory());
        }
    }

    void saveMemento(std::optional<double> offset) {
        if (closed) return;
        if (offset) scrollOffset = clientSupervisorScrollOffset(*offset);
        pageState.write(
            clientSupervisorInboundDetailMementoKey(inboundId),
            std::optional(ClientSupervisorInboundDetailMemento{state.sort, state.ascending, scrollOffset}));
    }
};

namespace {

using Impl = ClientSupervisorInboundCampaignDetailController::Impl;

async::Future<void> runRefresh(std::shared_ptr<Impl> self) {
    if (self->closed) co_return;
    Impl::State pending = self->state;
    pending.loading = !self->agents;
    pending.refreshing = self->agents.has_value();
    pending.failure.reset();
    pending.summaryFailure.reset();
    self->publish(std::move(pending));

    auto agentsRequest = self->repository->loadAgents(self->inboundId);
    auto campaignsRequest = self->repository->loadCampaigns();

    const auto agents = co_await std::move(agentsRequest);
    if (self->closed) co_return;
    if (agents.isSuccess() && canonicalIdsEqual(agents.value().inboundId(), self->inboundId)) {
        self->agents = agents.value();
        self->snapshotCache.write(
            clientSupervisorInboundAgentsSnapshotKey(self->inboundId, self->sessionGeneration),
            clientSupervisorInboundAgentsCacheEntry(*self->agents));
        self->applyRows(self->currentDirectory());
    } else {
        const VexoClientFailure failure =
            agents.isSuccess() ? inboundCampaignIdentityMismatchFailure(agents.value().inboundId())
                               : agents.failure();
        Impl::State failed = self->state;
        failed.failure = failure;
        self->publish(std::move(failed));
        self->report(failure);
        if (self->closed) co_return;
    }
    Impl::State between = self->state;
    between.loading = false;
    between.refreshing = true;
    self->publish(std::move(between));

    const auto campaigns = co_await std::move(campaignsRequest);
    if (self->closed) co_return;
    if (campaigns.isSuccess()) {
        self->snapshotCache.write(clientSupervisorInboundCampaignsSnapshotKey(self->sessionGeneration),
                                  clientSupervisorInboundCampaignsCacheEntry(campaigns.value()));
        self->applySummary(campaigns.value());
    } else {
        Impl::State failed = self->state;
        failed.summaryFailure = campaigns.failure();
        self->publish(std::move(failed));
        self->report(campaigns.failure());
        if (self->closed) co_return;
    }
    Impl::State done = self->state;
    done.loading = false;
    done.refreshing = false;
    self->publish(std::move(done));
}

async::Future<void> runRecheck(std::shared_ptr<Impl> self) {
    if (self->closed || !self->directoryRepository) co_return;
    Impl::State pending = self->state;
    pending.campaignRefreshing = true;
    pending.failure.reset();
    self->publish(std::move(pending));

    std::map<DirectoryResource, QStringList> ids{{DirectoryResource::inboundCampaigns, {self->inboundId}}};
    if (!self->state.queueId.isEmpty())
        ids.emplace(DirectoryResource::queues, QStringList{self->state.queueId});
    auto request = self->directoryRepository->load(DirectoryLoadRequest(
        {.resources = QList{DirectoryResource::inboundCampaigns, DirectoryResource::queues},
         .ids = std::move(ids),
         .refreshPolicy = VexoClientRefreshPolicy::forceRefresh}));
    const auto result = co_await std::move(request);
    if (self->closed) co_return;
    if (result.isSuccess()) {
        self->applyDirectory(result.value());
        self->applyRows(result.value());
    } else {
        Impl::State failed = self->state;
        failed.failure = result.failure();
        self->publish(std::move(failed));
        self->report(result.failure());
        if (self->closed) co_return;
    }
    Impl::State done = self->state;
    done.campaignRefreshing = false;
    self->publish(std::move(done));
}

}  // namespace

ClientSupervisorInboundCampaignDetailController::ClientSupervisorInboundCampaignDetailController(
    const QString &inboundId, const ClientSupervisorDependencies &dependencies, FailureReporter onFailure,
    MemoryClientPageStateStore &pageState, ClientPageSnapshotCache &snapshotCache)
    : impl_(std::make_shared<Impl>(requireNonBlank(inboundId, "inboundId"), dependencies,
                                   std::move(onFailure), pageState, snapshotCache)) {
    impl_->state.title = impl_->inboundId;
    if (const auto memento = pageState.read(clientSupervisorInboundDetailMementoKey(impl_->inboundId))) {
        impl_->state.sort = memento->sort;
        impl_->state.ascending = memento->ascending;
        impl_->scrollOffset = clientSupervisorScrollOffset(memento->scrollOffset);
    }
    impl_->states =
        async::StreamController<Impl::State>::replayLatest(async::Delivery::synchronous, impl_->state);
}

ClientSupervisorInboundCampaignDetailController::~ClientSupervisorInboundCampaignDetailController() {
    dispose();
}

const QString &ClientSupervisorInboundCampaignDetailController::inboundId() const {
    return impl_->inboundId;
}

const ClientSupervisorInboundCampaignDetailState &ClientSupervisorInboundCampaignDetailController::state()
    const {
    return impl_->state;
}

async::Stream<ClientSupervisorInboundCampaignDetailState>
ClientSupervisorInboundCampaignDetailController::states() const {
    return impl_->states.stream();
}

double ClientSupervisorInboundCampaignDetailController::scrollOffset() const {
    return impl_->scrollOffset;
}

async::Future<void> ClientSupervisorInboundCampaignDetailController::start() {
    if (impl_->closed || impl_->started) return async::Future<void>::completed();
    impl_->started = true;
    if (impl_->directory) {
        impl_->directorySubscription =
            impl_->directory->snapshots().listen([self = impl_.get()](const DirectorySnapshot &names) {
                self->applyDirectory(names);
                self->applyRows(names);
            });
    }
    if (auto cached = impl_->snapshotCache.read<SupervisorInboundCampaignsSnapshot>(
            clientSupervisorInboundCampaignsSnapshotKey(impl_->sessionGeneration))) {
        impl_->applySummary(std::move(*cached).takeValue());
    }
    auto cachedAgents = impl_->snapshotCache.read<SupervisorInboundAgentsSnapshot>(
        clientSupervisorInboundAgentsSnapshotKey(impl_->inboundId, impl_->sessionGeneration));
    if (cachedAgents && canonicalIdsEqual(cachedAgents->value().inboundId(), impl_->inboundId)) {
        impl_->agents = std::move(*cachedAgents).takeValue();
        impl_->applyRows(impl_->currentDirectory());
    } else {
        impl_->applyDirectory(impl_->currentDirectory());
    }
    return refresh();
}

async::Future<void> ClientSupervisorInboundCampaignDetailController::refresh() {
    if (impl_->closed) return async::Future<void>::completed();
    return impl_->refresh.run([self = impl_] { return runRefresh(self); });
}

async::Future<void> ClientSupervisorInboundCampaignDetailController::recheckAvailability() {
    if (impl_->closed) return async::Future<void>::completed();
    return impl_->recheck.run([self = impl_] { return runRecheck(self); });
}

void ClientSupervisorInboundCampaignDetailController::setSort(ClientSupervisorInboundAgentSort sort,
                                                              bool ascending) {
    if (impl_->closed) return;
    Impl::State next = impl_->state;
    next.sort = sort;
    next.ascending = ascending;
    impl_->publish(std::move(next));
    impl_->applyRows(impl_->currentDirectory());
    impl_->saveMemento(std::nullopt);
}

void ClientSupervisorInboundCampaignDetailController::clearSort() {
    if (impl_->closed || impl_->state.sort == Sort::defaultOrder) return;
    setSort(Sort::defaultOrder, true);
}

void ClientSupervisorInboundCampaignDetailController::saveMemento(std::optional<double> scrollOffset) {
    impl_->saveMemento(scrollOffset);
}

void ClientSupervisorInboundCampaignDetailController::dispose() {
    if (impl_->closed) return;
    impl_->closed = true;
    impl_->directorySubscription.cancel().ignore();
    if (!impl_->states.isClosed()) impl_->states.close().ignore();
}

}  // namespace vexo
