#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaign_detail.h"

#include <QHash>
#include <array>
#include <utility>
#include <vector>

#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaigns_list.h"
#include "client_supervisor/session/client_supervisor_page_keys.h"
#include "client_supervisor/session/client_supervisor_page_memento.h"
#include "platform/async/background.h"
#include "platform/async/future_utils.h"
#include "platform/async/single_flight.h"
#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/directory/directory_load_request.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_failures.h"

namespace vexo {
namespace {

using AgentSort = ClientSupervisorOutboundAgentSort;
using CustomerSort = ClientSupervisorOutboundCustomerSort;
using Tab = ClientSupervisorOutboundDetailTab;
using Availability = ClientSupervisorOutboundCampaignAvailability;
using State = ClientSupervisorOutboundCampaignDetailState;
using Patch = ClientSupervisorOutboundCampaignDetailPatch;

const QString source = QStringLiteral("supervisor_outbound_campaigns");

// Declaration order.
constexpr std::array<QLatin1StringView, 12> agentColumns{
    QLatin1StringView(),
    QLatin1StringView("operator"),
    QLatin1StringView("successful"),
    QLatin1StringView("canceled"),
    QLatin1StringView("short"),
    QLatin1StringView("unsuccessful"),
    QLatin1StringView("transferCompleted"),
    QLatin1StringView("transferAccepted"),
    QLatin1StringView("durationTotal"),
    QLatin1StringView("durationP90"),
    QLatin1StringView("waitingMedian"),
    QLatin1StringView("percent"),
};

int sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

template <class T>
int compareValues(const T &a, const T &b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Absent values first.
template <class T>
int compareOptional(const std::optional<T> &a, const std::optional<T> &b) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    return compareValues(*a, *b);
}

int compareText(const QString &a, const QString &b) {
    return sign(QString::compare(a, b, Qt::CaseSensitive));
}

int compareAgentValue(const ClientSupervisorOutboundAgentRow &a, const ClientSupervisorOutboundAgentRow &b,
                      AgentSort sort) {
    const SupervisorCampaignAgent &x = a.agent();
    const SupervisorCampaignAgent &y = b.agent();
    switch (sort) {
        case AgentSort::defaultOrder:
            return 0;
        case AgentSort::name:
            return compareText(a.nameKey(), b.nameKey());
        case AgentSort::successful:
            return compareValues(x.callsSuccessful(), y.callsSuccessful());
        case AgentSort::canceled:
            return compareValues(x.callsCanceled(), y.callsCanceled());
        case AgentSort::shortCalls:
            return compareValues(x.callsShort(), y.callsShort());
        case AgentSort::unsuccessful:
            return compareValues(x.callsUnsuccessful(), y.callsUnsuccessful());
        case AgentSort::transferCompleted:
            return compareValues(x.callsTransferCompleted(), y.callsTransferCompleted());
        case AgentSort::transferAccepted:
            return compareValues(x.callsTransferAccepted(), y.callsTransferAccepted());
        case AgentSort::durationTotal:
            return compareOptional(x.durationTotal(), y.durationTotal());
        case AgentSort::durationP90:
            return compareOptional(x.durationP90(), y.durationP90());
        case AgentSort::waitingMedian:
            return compareOptional(x.waitingMedian(), y.waitingMedian());
        case AgentSort::successfulPercent:
            return compareOptional(a.successfulPercent(), b.successfulPercent());
    }
    return 0;
}

std::pair<QString, int> agentStatusOf(SupervisorAgentStatus status) {
    switch (status) {
        case SupervisorAgentStatus::active:
            return {QStringLiteral("Активен"), 0};
        case SupervisorAgentStatus::paused:
            return {QStringLiteral("На паузе"), 1};
        case SupervisorAgentStatus::offline:
            return {QStringLiteral("Отсутствует"), 2};
        case SupervisorAgentStatus::notInTask:
            return {QStringLiteral("Другая задача"), 3};
        case SupervisorAgentStatus::unspecified:
            break;
    }
    return {QStringLiteral("Не определён"), 4};
}

bool sameCampaign(const QString &a, const QString &b) {
    return a.toLower() == b.toLower();
}

template <class T>
void take(T &field, std::optional<T> &value) {
    if (value) field = std::move(*value);
}

bool sameAdds(const QList<SupervisorOutboundCustomerAdd> &a, const QList<SupervisorOutboundCustomerAdd> &b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto &x = a[i];
        const auto &y = b[i];
        if (x.customerId() != y.customerId() || x.phone() != y.phone() || x.name() != y.name() ||
            x.comment() != y.comment() || x.createdAt() != y.createdAt() || x.startedAt() != y.startedAt() ||
            x.otherPhones() != y.otherPhones())
            return false;
    }
    return true;
}

}  // namespace

std::optional<QString> clientSupervisorOutboundAgentSortColumn(ClientSupervisorOutboundAgentSort sort) {
    if (sort == AgentSort::defaultOrder) return std::nullopt;
    return agentColumns[static_cast<std::size_t>(sort)].toString();
}

std::optional<ClientSupervisorOutboundAgentSort> clientSupervisorOutboundAgentSortOfColumn(
    const QString &columnKey) {
    for (std::size_t i = 1; i < agentColumns.size(); ++i) {
        if (columnKey == agentColumns[i]) return static_cast<AgentSort>(i);
    }
    return std::nullopt;
}

ClientSupervisorOutboundAgentRow::ClientSupervisorOutboundAgentRow(SupervisorCampaignAgent agent,
                                                                   QString displayName, int totalSuccessful)
    : agent_(std::move(agent)),
      displayName_(std::move(displayName)),
      nameKey_(displayName_.toLower()),
      idKey_(agent_.userId().toLower()) {
    std::tie(statusLabel_, statusRank_) = agentStatusOf(agent_.status());
    if (totalSuccessful != 0)
        successfulPercent_ = static_cast<double>(agent_.callsSuccessful()) * 100.0 / totalSuccessful;
}

int compareAgentRows(const ClientSupervisorOutboundAgentRow &a, const ClientSupervisorOutboundAgentRow &b,
                     ClientSupervisorOutboundAgentSort sort, bool ascending) {
    if (sort == AgentSort::defaultOrder) {
        if (const int byGroup = compareValues(a.statusGroup(), b.statusGroup()); byGroup != 0) return byGroup;
    } else if (const int byValue = compareAgentValue(a, b, sort); byValue != 0) {
        return ascending ? byValue : -byValue;
    }
    if (const int byName = compareText(a.nameKey(), b.nameKey()); byName != 0) return byName;
    return compareText(a.idKey(), b.idKey());
}

ClientSupervisorOutboundCampaignDetailState applyPatch(ClientSupervisorOutboundCampaignDetailState state,
                                                       ClientSupervisorOutboundCampaignDetailPatch patch) {
    take(state.title, patch.title);
    take(state.campaignAvailability, patch.campaignAvailability);
    take(state.campaignRefreshing, patch.campaignRefreshing);
    take(state.queueId, patch.queueId);
    take(state.queueTitle, patch.queueTitle);
    take(state.taskLinkEnabled, patch.taskLinkEnabled);
    take(state.hasCampaignSummary, patch.hasCampaignSummary);
    take(state.agentsTotal, patch.agentsTotal);
    take(state.agentsActive, patch.agentsActive);
    take(state.agentsPaused, patch.agentsPaused);
    take(state.agentsNoCalls, patch.agentsNoCalls);
    take(state.customersTotal, patch.customersTotal);
    take(state.customersWaiting, patch.customersWaiting);
    take(state.customersCompleted, patch.customersCompleted);
    take(state.active, patch.active);
    take(state.tab, patch.tab);
    take(state.agentRows, patch.agentRows);
    take(state.customerRows, patch.customerRows);
    take(state.agentBreakdown, patch.agentBreakdown);
    take(state.customerBreakdown, patch.customerBreakdown);
    take(state.agentSort, patch.agentSort);
    take(state.agentAscending, patch.agentAscending);
    take(state.customerSort, patch.customerSort);
    take(state.customerAscending, patch.customerAscending);
    take(state.agentsLoading, patch.agentsLoading);
    take(state.agentsRefreshing, patch.agentsRefreshing);
    take(state.customersLoading, patch.customersLoading);
    take(state.customersRefreshing, patch.customersRefreshing);
    take(state.activityChanging, patch.activityChanging);
    take(state.customersMutating, patch.customersMutating);
    take(state.agentsUpdatedAt, patch.agentsUpdatedAt);
    take(state.customersUpdatedAt, patch.customersUpdatedAt);
    take(state.agentsFailure, patch.agentsFailure);
    take(state.customersFailure, patch.customersFailure);
    take(state.activityFailure, patch.activityFailure);
    take(state.customerMutationFailure, patch.customerMutationFailure);
    return state;
}

ClientPageStateKey<ClientSupervisorOutboundDetailMemento> clientSupervisorOutboundDetailMementoKey(
    const QString &outboundId) {
    return clientSupervisorPageStateKey<ClientSupervisorOutboundDetailMemento>(
        clientSupervisorOutboundCampaignsSection, clientSupervisorDetailMementoName, outboundId);
}

ClientPageSnapshotKey clientSupervisorOutboundDetailSnapshotKey(const QString &outboundId,
                                                                const QString &queryKey,
                                                                qint64 sessionGeneration) {
    return clientSupervisorSnapshotKey(clientSupervisorOutboundCampaignsSection, outboundId, queryKey,
                                       sessionGeneration);
}

struct ClientSupervisorOutboundCampaignDetailController::Impl {
    Impl(QString id, const ClientSupervisorDependencies &dependencies, FailureReporter onFailure,
         MemoryClientPageStateStore &pageState, ClientPageSnapshotCache &snapshotCache,
         CustomerProjector projector)
        : outboundId(std::move(id)),
          sessionGeneration(dependencies.sessionGeneration),
          directory(dependencies.directory),
          directoryRepository(dependencies.directoryRepository),
          repository(dependencies.outboundCampaigns),
          onFailure(std::move(onFailure)),
          pageState(pageState),
          snapshotCache(snapshotCache),
          projector(std::move(projector)) {}

    QString outboundId;
    qint64 sessionGeneration;
    std::shared_ptr<DirectoryRepository> directory;
    std::shared_ptr<DirectoryRepository> directoryRepository;
    std::shared_ptr<SupervisorOutboundCampaignsRepository> repository;
    FailureReporter onFailure;
    MemoryClientPageStateStore &pageState;
    ClientPageSnapshotCache &snapshotCache;
    CustomerProjector projector;

    State state;
    async::StreamController<State> states;
    std::optional<SupervisorOutboundAgentsSnapshot> agents;
    std::shared_ptr<const SupervisorOutboundCustomersSnapshot> customers;
    async::StreamSubscription directorySubscription;

    async::SingleFlight<void> agentsLoad;
    async::SingleFlight<void> customersLoad;
    async::SingleFlight<void> summaryLoad;
    async::SingleFlight<void> availabilityCheck;
    async::SingleFlight<bool> activityChange;
    async::SingleFlight<bool> customerMutation;

    // What the running mutation was asked, so that only a repeat of it shares its answer.
    struct MutationArguments {
        bool isImport = false;
        SupervisorOutboundCustomerConflictPolicy policy = SupervisorOutboundCustomerConflictPolicy::replace;
        QList<SupervisorOutboundCustomerAdd> adds = {};
        QStringList ids = {};
        bool matches(const MutationArguments &other) const {
            if (isImport != other.isImport) return false;
            return isImport ? policy == other.policy && sameAdds(adds, other.adds) : ids == other.ids;
        }
    };
    MutationArguments runningMutation;

    quint64 agentsGeneration = 0;
    quint64 customersGeneration = 0;
    quint64 projectionGeneration = 0;

    // The projection loop: at most one worker at a time; what arrives meanwhile marks it dirty.
    bool projectionDirty = false;
    std::shared_ptr<const DirectorySnapshot> pendingDirectory;
    async::Future<void> projectionLoop;
    struct Projected {
        std::shared_ptr<const SupervisorOutboundCustomersSnapshot> customers;
        CustomerSort sort;
        bool ascending;
    };
    std::optional<Projected> lastProjected;

    bool started = false;
    bool customersRequested = false;
    bool disposed = false;
    double agentScrollOffset = 0;
    double customerScrollOffset = 0;

    void update(Patch patch) {
        if (disposed) return;
        state = applyPatch(std::move(state), std::move(patch));
        states.add(state);
    }

    void report(const VexoClientFailure &failure) {
        if (onFailure) onFailure(failure);
    }

    ClientPageSnapshotKey listKey() const {
        return clientSupervisorOutboundCampaignsSnapshotKey(sessionGeneration);
    }
    ClientPageSnapshotKey agentsKey() const {
        return clientSupervisorOutboundDetailSnapshotKey(outboundId, QStringLiteral("agents"),
                                                         sessionGeneration);
    }
    ClientPageSnapshotKey customersKey() const {
        return clientSupervisorOutboundDetailSnapshotKey(outboundId, QStringLiteral("customers"),
                                                         sessionGeneration);
    }

    DirectorySnapshot currentDirectory() const {
        return directory ? directory->snapshot() : DirectorySnapshot();
    }

    void applyDirectory(const DirectorySnapshot &snapshot) {
        if (disposed) return;
        const QString campaignKey = outboundId.toLower();
        const DirectoryOutboundCampaign *campaign = nullptr;
        for (const DirectoryOutboundCampaign &entry : snapshot.outboundCampaigns().values()) {
            if (text::trim(entry.id).toLower() == campaignKey) {
                campaign = &entry;
                break;
            }
        }
        const bool available = campaign != nullptr && !campaign->archived;
        const QString queueId = agents ? agents->queueId() : state.queueId;
        const DirectoryQueue *queue = nullptr;
        if (!queueId.isEmpty()) {
            const QString queueKey = queueId.toLower();
            for (const DirectoryQueue &entry : snapshot.queues().values()) {
                if (text::trim(entry.id).toLower() == queueKey) {
                    queue = &entry;
                    break;
                }
            }
        }
        const QString title =
            campaign != nullptr && !campaign->title.isEmpty() ? campaign->title : outboundId;
        const Availability availability = available ? Availability::available : Availability::unavailable;
        const QString queueTitle = queue != nullptr && !queue->title.isEmpty() ? queue->title : queueId;
        const bool taskLinkEnabled = available && queue != nullptr;
        if (title == state.title && availability == state.campaignAvailability && queueId == state.queueId &&
            queueTitle == state.queueTitle && taskLinkEnabled == state.taskLinkEnabled)
            return;
        update({.title = title,
                .campaignAvailability = availability,
                .queueId = queueId,
                .queueTitle = queueTitle,
                .taskLinkEnabled = taskLinkEnabled});
    }

    void rebuildAgentRows(const DirectorySnapshot &snapshot) {
        if (disposed || !agents) return;
        QHash<QString, QString> names;
        names.reserve(snapshot.users().size());
        for (const DirectoryUser &user : snapshot.users().values())
            names.insert(text::trim(user.id).toLower(), user.name);
        int totalSuccessful = 0;
        for (const SupervisorCampaignAgent &agent : agents->agents())
            totalSuccessful += agent.callsSuccessful();

        QList<ClientSupervisorOutboundAgentRow> rows;
        rows.reserve(agents->agents().size());
        ClientSupervisorOutboundAgentBreakdown breakdown;
        for (const SupervisorCampaignAgent &agent : agents->agents()) {
            const auto name = names.constFind(agent.userId().toLower());
            rows.append(ClientSupervisorOutboundAgentRow(
                agent, name != names.constEnd() ? *name : agent.userId(), totalSuccessful));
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
                case SupervisorAgentStatus::notInTask:
                    ++breakdown.otherTask;
                    break;
                case SupervisorAgentStatus::unspecified:
                    ++breakdown.undetermined;
                    break;
            }
        }
        const AgentSort sort = state.agentSort;
        const bool ascending = state.agentAscending;
        std::stable_sort(rows.begin(), rows.end(),
                         [sort, ascending](const ClientSupervisorOutboundAgentRow &a,
                                           const ClientSupervisorOutboundAgentRow &b) {
                             return compareAgentRows(a, b, sort, ascending) < 0;
                         });
        const bool unchanged = state.queueId == agents->queueId() && state.active == agents->active() &&
                               state.agentsUpdatedAt == agents->fetchedAt() &&
                               state.agentBreakdown == breakdown && state.agentRows == rows;
        if (!unchanged) {
            update({.queueId = agents->queueId(),
                    .active = std::optional<bool>(agents->active()),
                    .agentRows = std::move(rows),
                    .agentBreakdown = breakdown,
                    .agentsUpdatedAt = std::optional<DateTime>(agents->fetchedAt())});
        }
        applyDirectory(snapshot);
    }

    void applySummary(const SupervisorOutboundCampaignsSnapshot &snapshot) {
        const auto found = snapshot.campaignsById().constFind(outboundId.toLower());
        if (found == snapshot.campaignsById().constEnd()) {
            update({.hasCampaignSummary = false,
                    .agentsTotal = 0,
                    .agentsActive = 0,
                    .agentsPaused = 0,
                    .agentsNoCalls = 0,
                    .customersTotal = 0,
                    .customersWaiting = 0,
                    .customersCompleted = 0});
            return;
        }
        const SupervisorOutboundCampaignSummary &summary = *found;
        update({.hasCampaignSummary = true,
                .agentsTotal = summary.agentsTotal(),
                .agentsActive = summary.agentsActive(),
                .agentsPaused = summary.agentsPaused(),
                .agentsNoCalls = summary.agentsNoCalls(),
                .customersTotal = summary.customersTotal(),
                .customersWaiting = summary.customersWaiting(),
                .customersCompleted = summary.customersCompleted()});
    }

    void saveMemento() {
        if (disposed) return;
        pageState.write(clientSupervisorOutboundDetailMementoKey(outboundId),
                        std::optional(ClientSupervisorOutboundDetailMemento{
                            .tab = state.tab,
                            .agentSort = state.agentSort,
                            .agentAscending = state.agentAscending,
                            .customerSort = state.customerSort,
                            .customerAscending = state.customerAscending,
                            .agentScrollOffset = agentScrollOffset,
                            .customerScrollOffset = customerScrollOffset}));
    }
};

namespace {

using Impl = ClientSupervisorOutboundCampaignDetailController::Impl;
using Self = std::shared_ptr<Impl>;

// One run of the projection loop: the held customers with the pending directory snapshot.
async::Future<void> runProjection(Self self) {
    const std::shared_ptr<const SupervisorOutboundCustomersSnapshot> customers = self->customers;
    const std::shared_ptr<const DirectorySnapshot> directory = std::exchange(self->pendingDirectory, nullptr);
    if (!customers || !directory) co_return;
    const CustomerSort sort = self->state.customerSort;
    const bool ascending = self->state.customerAscending;
    const quint64 generation = self->projectionGeneration;
    // A failure on the worker comes back as no projection: what it was does not reach the page.
    auto work = [request = CustomerProjectionRequest{.outboundId = self->outboundId,
                                                     .customers = customers,
                                                     .directory = directory,
                                                     .sort = sort,
                                                     .ascending = ascending},
                 projector = self->projector]() -> std::shared_ptr<const CustomerProjection> {
        try {
            return projector(request);
        } catch (...) {
            return nullptr;
        }
    };
    const std::shared_ptr<const CustomerProjection> projection =
        co_await async::runInBackground(std::move(work), clientSupervisorCustomerProjectionThreadName);
    if (self->disposed || generation != self->projectionGeneration) co_return;
    if (!projection) {
        const VexoClientFailure failure(QStringLiteral("customer_projection_failed"),
                                        QStringLiteral("Не удалось подготовить список абонентов."),
                                        QStringLiteral("outbound.customers.project"), source);
        self->update({.customersFailure = std::optional(failure)});
        self->report(failure);
        co_return;
    }
    if (self->customers != customers) co_return;
    const auto &last = self->lastProjected;
    if (last && last->customers == customers && last->sort == sort && last->ascending == ascending) co_return;
    self->lastProjected = Impl::Projected{customers, sort, ascending};
    self->update({.customerRows = projection->rows,
                  .customerBreakdown = projection->breakdown,
                  .customersUpdatedAt = std::optional<DateTime>(customers->fetchedAt())});
}

async::Future<void> runProjectionLoop(Self self) {
    while (!self->disposed && self->projectionDirty) {
        self->projectionDirty = false;
        co_await runProjection(self);
    }
}

// Completes when the loop serving this request has ended.
async::Future<void> scheduleProjection(const Self &self, std::optional<DirectorySnapshot> directory = {}) {
    if (self->disposed || !self->customers) return async::Future<void>::completed();
    self->pendingDirectory = std::make_shared<const DirectorySnapshot>(directory ? std::move(*directory)
                                                                                 : self->currentDirectory());
    self->projectionDirty = true;
    ++self->projectionGeneration;
    if (!self->projectionLoop.isValid() || self->projectionLoop.isCompleted())
        self->projectionLoop = runProjectionLoop(self);
    return self->projectionLoop;
}

async::Future<void> runAgentsLoad(Self self) {
    if (self->disposed) co_return;
    const quint64 generation = self->agentsGeneration;
    self->update({.agentsLoading = !self->agents,
                  .agentsRefreshing = self->agents.has_value(),
                  .agentsFailure = std::optional<VexoClientFailure>()});
    auto request = self->repository->loadAgents(self->outboundId);
    const auto result = co_await std::move(request);
    if (self->disposed) co_return;
    if (generation == self->agentsGeneration) {
        if (result.isSuccess() && sameCampaign(result.value().outboundId(), self->outboundId)) {
            self->agents = result.value();
            self->snapshotCache.write(
                self->agentsKey(), clientSupervisorSnapshot(*self->agents, self->agents->fetchedAt(),
                                                            self->agents->agents().size(),
                                                            clientSupervisorCampaignDetailSnapshotLifetime));
            self->rebuildAgentRows(self->currentDirectory());
        } else {
            const VexoClientFailure failure =
                result.isSuccess()
                    ? outboundCampaignIdentityMismatchFailure(result.value().outboundId(), self->outboundId,
                                                              QStringLiteral("outbound.list_agents"))
                    : result.failure();
            self->update({.agentsFailure = std::optional(failure)});
            self->report(failure);
            if (self->disposed) co_return;
        }
    }
    self->update({.agentsLoading = false, .agentsRefreshing = false});
}

async::Future<void> startAgentsLoad(const Self &self) {
    if (self->disposed) return async::Future<void>::completed();
    return self->agentsLoad.run([self] { return runAgentsLoad(self); });
}

async::Future<void> runCustomersLoad(Self self) {
    if (self->disposed) co_return;
    const quint64 generation = self->customersGeneration;
    self->update({.customersLoading = !self->customers,
                  .customersRefreshing = self->customers != nullptr,
                  .customersFailure = std::optional<VexoClientFailure>()});
    auto request = self->repository->loadCustomers(self->outboundId);
    const auto result = co_await std::move(request);
    if (self->disposed) co_return;
    if (generation == self->customersGeneration) {
        if (result.isSuccess() && sameCampaign(result.value().outboundId(), self->outboundId)) {
            self->customers = std::make_shared<const SupervisorOutboundCustomersSnapshot>(result.value());
            self->snapshotCache.write(
                self->customersKey(),
                clientSupervisorSnapshot(*self->customers, self->customers->fetchedAt(),
                                         self->customers->customers().size(),
                                         clientSupervisorCampaignDetailSnapshotLifetime));
            co_await scheduleProjection(self);
            if (self->disposed) co_return;
        } else {
            const VexoClientFailure failure =
                result.isSuccess()
                    ? outboundCampaignIdentityMismatchFailure(result.value().outboundId(), self->outboundId,
                                                              QStringLiteral("outbound.list_customers"))
                    : result.failure();
            self->update({.customersFailure = std::optional(failure)});
            self->report(failure);
            if (self->disposed) co_return;
        }
    }
    self->update({.customersLoading = false, .customersRefreshing = false});
}

async::Future<void> startCustomersLoad(const Self &self) {
    if (self->disposed) return async::Future<void>::completed();
    self->customersRequested = true;
    if (!self->customersLoad.isRunning() && !self->customers) {
        if (auto cached = self->snapshotCache.read<SupervisorOutboundCustomersSnapshot>(self->customersKey());
            cached && sameCampaign(cached->value().outboundId(), self->outboundId)) {
            self->customers =
                std::make_shared<const SupervisorOutboundCustomersSnapshot>(std::move(*cached).takeValue());
            scheduleProjection(self).ignore();
        }
    }
    return self->customersLoad.run([self] { return runCustomersLoad(self); });
}

async::Future<void> runSummaryRefresh(Self self) {
    if (self->disposed) co_return;
    auto request = self->repository->loadCampaigns();
    const auto result = co_await std::move(request);
    if (self->disposed) co_return;
    if (result.isSuccess()) {
        self->snapshotCache.write(self->listKey(),
                                  clientSupervisorOutboundCampaignsCacheEntry(result.value()));
        self->applySummary(result.value());
    } else {
        self->report(result.failure());
    }
}

async::Future<void> startSummaryRefresh(const Self &self) {
    if (self->disposed) return async::Future<void>::completed();
    return self->summaryLoad.run([self] { return runSummaryRefresh(self); });
}

// A fresh load once the running one (if any) has ended: a mutation's or switch's answer is newer
// than what that load will bring.
async::Future<void> reloadAfter(Self self, async::Future<void> running, bool agents) {
    if (running.isValid()) co_await std::move(running);
    if (self->disposed) co_return;
    if (agents) {
        startAgentsLoad(self).ignore();
    } else {
        startCustomersLoad(self).ignore();
    }
}

void followUpAgents(const Self &self) {
    reloadAfter(self, self->agentsLoad.isRunning() ? startAgentsLoad(self) : async::Future<void>(), true)
        .ignore();
}

void followUpCustomers(const Self &self) {
    reloadAfter(self, self->customersLoad.isRunning() ? startCustomersLoad(self) : async::Future<void>(),
                false)
        .ignore();
}

async::Future<bool> runActivityChange(Self self, bool active) {
    if (self->disposed) co_return false;
    self->update({.activityChanging = true, .activityFailure = std::optional<VexoClientFailure>()});
    auto request =
        self->repository->setActivity(SupervisorOutboundSetActivityRequest(self->outboundId, active));
    const auto result = co_await std::move(request);
    if (self->disposed) co_return false;
    if (result.isSuccess() && sameCampaign(result.value().outboundId, self->outboundId)) {
        const bool confirmed = result.value().active;
        ++self->agentsGeneration;
        self->snapshotCache.remove(self->listKey());
        if (self->agents) {
            self->agents = SupervisorOutboundAgentsSnapshot(self->agents->outboundId(),
                                                            self->agents->queueId(), self->agents->agents(),
                                                            confirmed, self->agents->fetchedAt());
            self->snapshotCache.write(
                self->agentsKey(), clientSupervisorSnapshot(*self->agents, self->agents->fetchedAt(),
                                                            self->agents->agents().size(),
                                                            clientSupervisorCampaignDetailSnapshotLifetime));
        }
        self->update({.active = std::optional<bool>(confirmed)});
        self->update({.activityChanging = false});
        followUpAgents(self);
        co_return true;
    }
    const VexoClientFailure failure = result.isSuccess() ? outboundCampaignIdentityMismatchFailure(
                                                               result.value().outboundId, self->outboundId,
                                                               QStringLiteral("outbound.set_activity"))
                                                         : result.failure();
    self->update({.activityChanging = false, .activityFailure = std::optional(failure)});
    self->report(failure);
    co_return false;
}

async::Future<bool> runCustomerMutation(Self self, Impl::MutationArguments arguments) {
    if (self->disposed) co_return false;
    self->update({.customersMutating = true, .customerMutationFailure = std::optional<VexoClientFailure>()});
    async::Future<VexoClientResult<void>> sent;
    std::optional<VexoClientFailure> invalid;
    try {
        if (arguments.isImport) {
            SupervisorOutboundAddCustomersRequest request(self->outboundId, arguments.adds, arguments.policy);
            sent = self->repository->addCustomers(std::move(request));
        } else {
            SupervisorOutboundRemoveCustomersRequest request(self->outboundId, arguments.ids);
            sent = self->repository->removeCustomers(std::move(request));
        }
    } catch (const ArgumentError &) {
        invalid = VexoClientFailure(QStringLiteral("invalid_customer_mutation"),
                                    QStringLiteral("Некорректный запрос изменения списка абонентов."),
                                    QStringLiteral("outbound.customers.mutate"), source);
    }
    if (invalid) {
        self->update({.customersMutating = false, .customerMutationFailure = invalid});
        self->report(*invalid);
        co_return false;
    }
    const auto result = co_await std::move(sent);
    if (self->disposed) co_return false;
    if (result.isSuccess()) {
        ++self->customersGeneration;
        self->snapshotCache.remove(self->listKey());
        self->snapshotCache.remove(self->customersKey());
        self->update({.customersMutating = false});
        followUpCustomers(self);
        co_return true;
    }
    self->update({.customersMutating = false, .customerMutationFailure = std::optional(result.failure())});
    self->report(result.failure());
    co_return false;
}

async::Future<bool> mutateCustomers(const Self &self, Impl::MutationArguments arguments) {
    if (self->customerMutation.isRunning()) {
        // The double press of one action shares its answer; another action would otherwise be
        // told the running one's outcome although its own request was never sent.
        if (self->runningMutation.matches(arguments))
            return self->customerMutation.run([] { return async::Future<bool>::completed(false); });
        return async::Future<bool>::completed(false);
    }
    self->runningMutation = arguments;
    return self->customerMutation.run(
        [self, arguments = std::move(arguments)] { return runCustomerMutation(self, arguments); });
}

async::Future<void> runAvailabilityCheck(Self self) {
    if (self->disposed) co_return;
    self->update({.campaignRefreshing = true});
    if (!self->directoryRepository) {
        self->update({.campaignRefreshing = false});
        co_return;
    }
    auto request = self->directoryRepository->load(
        DirectoryLoadRequest({.resources = QList<DirectoryResource>{DirectoryResource::outboundCampaigns},
                              .ids = {{DirectoryResource::outboundCampaigns, QStringList{self->outboundId}}},
                              .refreshPolicy = VexoClientRefreshPolicy::forceRefresh}));
    const auto result = co_await std::move(request);
    if (self->disposed) co_return;
    if (result.isSuccess()) {
        const DirectorySnapshot snapshot = result.value();
        self->applyDirectory(snapshot);
        self->rebuildAgentRows(snapshot);
        if (self->customers) {
            co_await scheduleProjection(self, snapshot);
            if (self->disposed) co_return;
        }
    } else {
        self->update({.agentsFailure = std::optional(result.failure())});
        self->report(result.failure());
        if (self->disposed) co_return;
    }
    self->update({.campaignRefreshing = false});
}

}  // namespace

ClientSupervisorOutboundCampaignDetailController::ClientSupervisorOutboundCampaignDetailController(
    const QString &outboundId, const ClientSupervisorDependencies &dependencies, FailureReporter onFailure,
    MemoryClientPageStateStore &pageState, ClientPageSnapshotCache &snapshotCache,
    CustomerProjector projector) {
    QString id = text::trim(outboundId);
    if (id.isEmpty()) throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("outboundId"));
    impl_ = std::make_shared<Impl>(
        std::move(id), dependencies, std::move(onFailure), pageState, snapshotCache,
        projector ? std::move(projector) : CustomerProjector(prepareCustomerProjection));
    impl_->state.title = impl_->outboundId;
    if (const auto memento = pageState.read(clientSupervisorOutboundDetailMementoKey(impl_->outboundId))) {
        impl_->state.tab = memento->tab;
        impl_->state.agentSort = memento->agentSort;
        impl_->state.agentAscending = memento->agentAscending;
        impl_->state.customerSort = memento->customerSort;
        impl_->state.customerAscending = memento->customerAscending;
        impl_->agentScrollOffset = clientSupervisorScrollOffset(memento->agentScrollOffset);
        impl_->customerScrollOffset = clientSupervisorScrollOffset(memento->customerScrollOffset);
    }
    impl_->states = async::StreamController<State>::replayLatest(async::Delivery::synchronous, impl_->state);
}

ClientSupervisorOutboundCampaignDetailController::~ClientSupervisorOutboundCampaignDetailController() {
    dispose();
}

const QString &ClientSupervisorOutboundCampaignDetailController::outboundId() const {
    return impl_->outboundId;
}

const ClientSupervisorOutboundCampaignDetailState &ClientSupervisorOutboundCampaignDetailController::state()
    const {
    return impl_->state;
}

async::Stream<ClientSupervisorOutboundCampaignDetailState>
ClientSupervisorOutboundCampaignDetailController::states() const {
    return impl_->states.stream();
}

double ClientSupervisorOutboundCampaignDetailController::agentScrollOffset() const {
    return impl_->agentScrollOffset;
}

double ClientSupervisorOutboundCampaignDetailController::customerScrollOffset() const {
    return impl_->customerScrollOffset;
}

async::Future<void> ClientSupervisorOutboundCampaignDetailController::start() {
    const Self &self = impl_;
    if (self->disposed || self->started) return async::Future<void>::completed();
    self->started = true;
    if (self->directory) {
        self->directorySubscription = self->directory->snapshots().listen(
            [weak = std::weak_ptr<Impl>(self)](const DirectorySnapshot &snapshot) {
                const Self self = weak.lock();
                if (!self || self->disposed) return;
                self->applyDirectory(snapshot);
                self->rebuildAgentRows(snapshot);
                if (self->customers) scheduleProjection(self, snapshot).ignore();
            });
    }
    if (auto list = self->snapshotCache.read<SupervisorOutboundCampaignsSnapshot>(self->listKey()))
        self->applySummary(list->value());
    const DirectorySnapshot directory = self->currentDirectory();
    if (auto cached = self->snapshotCache.read<SupervisorOutboundAgentsSnapshot>(self->agentsKey());
        cached && sameCampaign(cached->value().outboundId(), self->outboundId)) {
        self->agents = std::move(*cached).takeValue();
        self->rebuildAgentRows(directory);
    } else {
        self->applyDirectory(directory);
    }
    std::vector<async::Future<void>> loads{startAgentsLoad(self), startSummaryRefresh(self)};
    if (self->state.tab == Tab::customers) loads.push_back(ensureCustomersLoaded());
    return async::wait(loads);
}

async::Future<void> ClientSupervisorOutboundCampaignDetailController::refresh() {
    if (impl_->disposed) return async::Future<void>::completed();
    std::vector<async::Future<void>> loads{startSummaryRefresh(impl_)};
    loads.push_back(impl_->state.tab == Tab::customers ? refreshCustomers() : refreshAgents());
    return async::wait(loads);
}

async::Future<void> ClientSupervisorOutboundCampaignDetailController::refreshAgents() {
    return startAgentsLoad(impl_);
}

async::Future<void> ClientSupervisorOutboundCampaignDetailController::refreshCustomers() {
    return startCustomersLoad(impl_);
}

async::Future<void> ClientSupervisorOutboundCampaignDetailController::ensureCustomersLoaded() {
    if (impl_->disposed) return async::Future<void>::completed();
    if (!impl_->customersRequested || impl_->customersLoad.isRunning()) return startCustomersLoad(impl_);
    return async::Future<void>::completed();
}

async::Future<void> ClientSupervisorOutboundCampaignDetailController::checkAvailability() {
    if (impl_->disposed) return async::Future<void>::completed();
    return impl_->availabilityCheck.run([self = impl_] { return runAvailabilityCheck(self); });
}

async::Future<void> ClientSupervisorOutboundCampaignDetailController::selectTab(
    ClientSupervisorOutboundDetailTab tab) {
    if (impl_->disposed || tab == impl_->state.tab) return async::Future<void>::completed();
    impl_->update({.tab = tab});
    impl_->saveMemento();
    if (tab == Tab::customers) return ensureCustomersLoaded();
    return async::Future<void>::completed();
}

void ClientSupervisorOutboundCampaignDetailController::setAgentSort(ClientSupervisorOutboundAgentSort sort,
                                                                    bool ascending) {
    if (impl_->disposed) return;
    impl_->update({.agentSort = sort, .agentAscending = ascending});
    impl_->rebuildAgentRows(impl_->currentDirectory());
    impl_->saveMemento();
}

void ClientSupervisorOutboundCampaignDetailController::clearAgentSort() {
    if (impl_->disposed || impl_->state.agentSort == AgentSort::defaultOrder) return;
    setAgentSort(AgentSort::defaultOrder, true);
}

void ClientSupervisorOutboundCampaignDetailController::setCustomerSort(
    ClientSupervisorOutboundCustomerSort sort) {
    if (impl_->disposed) return;
    const bool ascending =
        sort == impl_->state.customerSort ? !impl_->state.customerAscending : sort != CustomerSort::changedAt;
    impl_->update({.customerSort = sort, .customerAscending = ascending});
    scheduleProjection(impl_).ignore();
    impl_->saveMemento();
}

void ClientSupervisorOutboundCampaignDetailController::saveScrollOffsets(
    std::optional<double> agentScrollOffset, std::optional<double> customerScrollOffset) {
    if (impl_->disposed) return;
    if (agentScrollOffset) impl_->agentScrollOffset = clientSupervisorScrollOffset(*agentScrollOffset);
    if (customerScrollOffset)
        impl_->customerScrollOffset = clientSupervisorScrollOffset(*customerScrollOffset);
    impl_->saveMemento();
}

async::Future<bool> ClientSupervisorOutboundCampaignDetailController::setActivity(bool active) {
    if (impl_->disposed) return async::Future<bool>::completed(false);
    return impl_->activityChange.run([self = impl_, active] { return runActivityChange(self, active); });
}

async::Future<bool> ClientSupervisorOutboundCampaignDetailController::importCustomers(
    SupervisorOutboundCustomerConflictPolicy conflictPolicy, QList<SupervisorOutboundCustomerAdd> customers) {
    if (impl_->disposed || customers.isEmpty()) return async::Future<bool>::completed(false);
    return mutateCustomers(impl_, {.isImport = true, .policy = conflictPolicy, .adds = std::move(customers)});
}

async::Future<bool> ClientSupervisorOutboundCampaignDetailController::removeCustomers(
    QStringList customerIds) {
    if (impl_->disposed || customerIds.isEmpty()) return async::Future<bool>::completed(false);
    return mutateCustomers(impl_, {.isImport = false, .ids = std::move(customerIds)});
}

void ClientSupervisorOutboundCampaignDetailController::dispose() {
    if (impl_->disposed) return;
    impl_->disposed = true;
    ++impl_->agentsGeneration;
    ++impl_->customersGeneration;
    ++impl_->projectionGeneration;
    impl_->pendingDirectory.reset();
    impl_->projectionDirty = false;
    impl_->directorySubscription.cancel().ignore();
    if (!impl_->states.isClosed()) impl_->states.close().ignore();
}

}  // namespace vexo
