#pragma once

// The detail page of one outbound campaign, as logic:
//   - ClientSupervisorOutboundAgentRow and ClientSupervisorOutboundAgentBreakdown: the campaign's
//     agents titled from the directory, with their status label and group and their share of all
//     successful calls; compareAgentRows is the agent table's order;
//   - ClientSupervisorOutboundCampaignDetailState: what the page shows, replaced through a
//     ClientSupervisorOutboundCampaignDetailPatch;
//   - ClientSupervisorOutboundCampaignDetailController: fills the state from the directory, the
//     campaign list's counters, the agents and the customers (their table built on a worker
//     thread), starts and stops the campaign, imports and removes customers, keeps the tab, sorts
//     and scroll offsets in the page's memento and the agents and customers in the page snapshot
//     cache for 120 s.
//
//     ClientSupervisorOutboundCampaignDetailController detail(u"c-1"_s, dependencies, report, pageState,
//     cache); auto shown = detail.states().listen([](const ClientSupervisorOutboundCampaignDetailState &s) {
//     show(s); }); detail.start().ignore(); const bool started = co_await detail.setActivity(true);
//
// Every kind of request runs once at a time; a late answer (after dispose(), after a newer load or
// a mutation, or for another campaign) is dropped. states() is synchronous and replays the latest
// state. After dispose() nothing is published or written. Use on the scheduler's thread only.

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_customer_projection.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/time/date_time.h"
#include "vexo_client_contracts/directory/directory_snapshot.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_campaigns.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

enum class ClientSupervisorOutboundDetailTab { agents, customers };

enum class ClientSupervisorOutboundCampaignAvailability { unknown, available, unavailable };

enum class ClientSupervisorOutboundAgentSort {
    defaultOrder,
    name,
    successful,
    canceled,
    shortCalls,
    unsuccessful,
    transferCompleted,
    transferAccepted,
    durationTotal,
    durationP90,
    waitingMedian,
    successfulPercent,
};

// "successful", "short", "percent" ...; none for defaultOrder.
std::optional<QString> clientSupervisorOutboundAgentSortColumn(ClientSupervisorOutboundAgentSort sort);
std::optional<ClientSupervisorOutboundAgentSort> clientSupervisorOutboundAgentSortOfColumn(
    const QString &columnKey);

class ClientSupervisorOutboundAgentRow {
public:
    // `totalSuccessful`: the successful calls of all the campaign's agents.
    ClientSupervisorOutboundAgentRow(SupervisorCampaignAgent agent, QString displayName, int totalSuccessful);

    const SupervisorCampaignAgent &agent() const { return agent_; }
    const QString &displayName() const { return displayName_; }
    const QString &nameKey() const { return nameKey_; }
    const QString &idKey() const { return idKey_; }
    // "Активен" 0, "На паузе" 1, "Отсутствует" 2, "Другая задача" 3, "Не определён" 4.
    const QString &statusLabel() const { return statusLabel_; }
    int statusRank() const { return statusRank_; }
    // The rank limited to 2: active, paused, all others.
    int statusGroup() const { return statusRank_ < 2 ? statusRank_ : 2; }
    // Percent of all successful calls; none when the campaign has none.
    const std::optional<double> &successfulPercent() const { return successfulPercent_; }

    friend bool operator==(const ClientSupervisorOutboundAgentRow &,
                           const ClientSupervisorOutboundAgentRow &) = default;

private:
    SupervisorCampaignAgent agent_;
    QString displayName_;
    QString nameKey_;
    QString idKey_;
    QString statusLabel_;
    int statusRank_;
    std::optional<double> successfulPercent_;
};

struct ClientSupervisorOutboundAgentBreakdown {
    int active = 0;
    int paused = 0;
    int absent = 0;
    int otherTask = 0;
    int undetermined = 0;
    friend bool operator==(const ClientSupervisorOutboundAgentBreakdown &,
                           const ClientSupervisorOutboundAgentBreakdown &) = default;
};

// Negative when `a` comes first. defaultOrder: active, paused, then the others, each by name key
// and id key, whatever `ascending` says. Another sort: by its value (absent durations and percents
// first), reversed when descending, then by name key and id key, both ascending.
int compareAgentRows(const ClientSupervisorOutboundAgentRow &a, const ClientSupervisorOutboundAgentRow &b,
                     ClientSupervisorOutboundAgentSort sort, bool ascending);

struct ClientSupervisorOutboundCampaignDetailState {
    QString title = {};
    ClientSupervisorOutboundCampaignAvailability campaignAvailability =
        ClientSupervisorOutboundCampaignAvailability::unknown;
    bool campaignRefreshing = false;
    QString queueId = {};
    QString queueTitle = {};
    bool taskLinkEnabled = false;
    bool hasCampaignSummary = false;
    int agentsTotal = 0;
    int agentsActive = 0;
    int agentsPaused = 0;
    int agentsNoCalls = 0;
    int customersTotal = 0;
    int customersWaiting = 0;
    int customersCompleted = 0;
    std::optional<bool> active = {};
    ClientSupervisorOutboundDetailTab tab = ClientSupervisorOutboundDetailTab::agents;
    QList<ClientSupervisorOutboundAgentRow> agentRows = {};
    QList<ClientSupervisorOutboundCustomerRow> customerRows = {};
    ClientSupervisorOutboundAgentBreakdown agentBreakdown = {};
    ClientSupervisorOutboundCustomerBreakdown customerBreakdown = {};
    ClientSupervisorOutboundAgentSort agentSort = ClientSupervisorOutboundAgentSort::defaultOrder;
    bool agentAscending = true;
    ClientSupervisorOutboundCustomerSort customerSort = ClientSupervisorOutboundCustomerSort::changedAt;
    bool customerAscending = false;
    bool agentsLoading = false;
    bool agentsRefreshing = false;
    bool customersLoading = false;
    bool customersRefreshing = false;
    bool activityChanging = false;
    bool customersMutating = false;
    std::optional<DateTime> agentsUpdatedAt = {};
    std::optional<DateTime> customersUpdatedAt = {};
    std::optional<VexoClientFailure> agentsFailure = {};
    std::optional<VexoClientFailure> customersFailure = {};
    std::optional<VexoClientFailure> activityFailure = {};
    std::optional<VexoClientFailure> customerMutationFailure = {};
};

// The fields to replace; an absent one keeps its value. The nullable fields take an inner none
// to be cleared: `.agentsFailure = std::optional<VexoClientFailure>()`.
struct ClientSupervisorOutboundCampaignDetailPatch {
    std::optional<QString> title = {};
    std::optional<ClientSupervisorOutboundCampaignAvailability> campaignAvailability = {};
    std::optional<bool> campaignRefreshing = {};
    std::optional<QString> queueId = {};
    std::optional<QString> queueTitle = {};
    std::optional<bool> taskLinkEnabled = {};
    std::optional<bool> hasCampaignSummary = {};
    std::optional<int> agentsTotal = {};
    std::optional<int> agentsActive = {};
    std::optional<int> agentsPaused = {};
    std::optional<int> agentsNoCalls = {};
    std::optional<int> customersTotal = {};
    std::optional<int> customersWaiting = {};
    std::optional<int> customersCompleted = {};
    std::optional<std::optional<bool>> active = {};
    std::optional<ClientSupervisorOutboundDetailTab> tab = {};
    std::optional<QList<ClientSupervisorOutboundAgentRow>> agentRows = {};
    std::optional<QList<ClientSupervisorOutboundCustomerRow>> customerRows = {};
    std::optional<ClientSupervisorOutboundAgentBreakdown> agentBreakdown = {};
    std::optional<ClientSupervisorOutboundCustomerBreakdown> customerBreakdown = {};
    std::optional<ClientSupervisorOutboundAgentSort> agentSort = {};
    std::optional<bool> agentAscending = {};
    std::optional<ClientSupervisorOutboundCustomerSort> customerSort = {};
    std::optional<bool> customerAscending = {};
    std::optional<bool> agentsLoading = {};
    std::optional<bool> agentsRefreshing = {};
    std::optional<bool> customersLoading = {};
    std::optional<bool> customersRefreshing = {};
    std::optional<bool> activityChanging = {};
    std::optional<bool> customersMutating = {};
    std::optional<std::optional<DateTime>> agentsUpdatedAt = {};
    std::optional<std::optional<DateTime>> customersUpdatedAt = {};
    std::optional<std::optional<VexoClientFailure>> agentsFailure = {};
    std::optional<std::optional<VexoClientFailure>> customersFailure = {};
    std::optional<std::optional<VexoClientFailure>> activityFailure = {};
    std::optional<std::optional<VexoClientFailure>> customerMutationFailure = {};
};

ClientSupervisorOutboundCampaignDetailState applyPatch(ClientSupervisorOutboundCampaignDetailState state,
                                                       ClientSupervisorOutboundCampaignDetailPatch patch);

// What the page keeps of itself between two visits of one campaign.
struct ClientSupervisorOutboundDetailMemento {
    ClientSupervisorOutboundDetailTab tab = ClientSupervisorOutboundDetailTab::agents;
    ClientSupervisorOutboundAgentSort agentSort = ClientSupervisorOutboundAgentSort::defaultOrder;
    bool agentAscending = true;
    ClientSupervisorOutboundCustomerSort customerSort = ClientSupervisorOutboundCustomerSort::changedAt;
    bool customerAscending = false;
    double agentScrollOffset = 0;
    double customerScrollOffset = 0;
    friend bool operator==(const ClientSupervisorOutboundDetailMemento &,
                           const ClientSupervisorOutboundDetailMemento &) = default;
};

// Scoped by the campaign's lower-cased id.
ClientPageStateKey<ClientSupervisorOutboundDetailMemento> clientSupervisorOutboundDetailMementoKey(
    const QString &outboundId);
// The campaign's agents ("agents") or customers ("customers") of a server session.
ClientPageSnapshotKey clientSupervisorOutboundDetailSnapshotKey(const QString &outboundId,
                                                                const QString &queryKey,
                                                                qint64 sessionGeneration);

class ClientSupervisorOutboundCampaignDetailController {
public:
    using FailureReporter = std::function<void(const VexoClientFailure &)>;
    // Builds the customer table on the worker thread; tests may hand in one that fails.
    using CustomerProjector =
        std::function<std::shared_ptr<const CustomerProjection>(const CustomerProjectionRequest &)>;

    // Trims the id; ArgumentError("Must not be empty.", "outboundId") for a blank one. Uses the
    // bundle's session generation, directory, directory repository and outbound campaigns; the
    // store and the cache outlive the controller. Reads the campaign's memento.
    ClientSupervisorOutboundCampaignDetailController(const QString &outboundId,
                                                     const ClientSupervisorDependencies &dependencies,
                                                     FailureReporter onFailure,
                                                     MemoryClientPageStateStore &pageState,
                                                     ClientPageSnapshotCache &snapshotCache,
                                                     CustomerProjector projector = prepareCustomerProjection);
    ~ClientSupervisorOutboundCampaignDetailController();
    ClientSupervisorOutboundCampaignDetailController(
        const ClientSupervisorOutboundCampaignDetailController &) = delete;
    ClientSupervisorOutboundCampaignDetailController &operator=(
        const ClientSupervisorOutboundCampaignDetailController &) = delete;

    const QString &outboundId() const;
    const ClientSupervisorOutboundCampaignDetailState &state() const;
    async::Stream<ClientSupervisorOutboundCampaignDetailState> states() const;
    // The tables' offsets the memento held, or the ones saved last.
    double agentScrollOffset() const;
    double customerScrollOffset() const;

    // Once: follows the directory, shows what the cache holds, then completes with the first
    // agents and summary loads (and the customers when the customers tab is selected).
    async::Future<void> start();
    // The summary with the selected tab's data.
    async::Future<void> refresh();
    async::Future<void> refreshAgents();
    async::Future<void> refreshCustomers();
    // The first customers load, the one in flight, or nothing once they were asked for.
    async::Future<void> ensureCustomersLoaded();
    // Asks the directory afresh whether the campaign exists.
    async::Future<void> checkAvailability();

    // For the customers tab, completes with their first load.
    async::Future<void> selectTab(ClientSupervisorOutboundDetailTab tab);
    void setAgentSort(ClientSupervisorOutboundAgentSort sort, bool ascending);
    void clearAgentSort();
    // The same sort again flips the direction; another one starts descending for changedAt,
    // ascending otherwise.
    void setCustomerSort(ClientSupervisorOutboundCustomerSort sort);
    // Keeps the given offsets (negative or not finite: 0) and writes the memento.
    void saveScrollOffsets(std::optional<double> agentScrollOffset,
                           std::optional<double> customerScrollOffset);

    // True when the server confirmed the switch.
    async::Future<bool> setActivity(bool active);
    // One customer mutation at a time: a repeat of the running one (same operation, same
    // arguments) shares its answer; any other call answers false at once and sends nothing.
    async::Future<bool> importCustomers(SupervisorOutboundCustomerConflictPolicy conflictPolicy,
                                        QList<SupervisorOutboundCustomerAdd> customers);
    async::Future<bool> removeCustomers(QStringList customerIds);

    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
