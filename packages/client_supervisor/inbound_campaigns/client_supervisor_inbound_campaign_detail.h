#pragma once

// One inbound campaign's detail:
//   - ClientSupervisorInboundCampaignAvailability: whether the directory holds the campaign, not
//     archived.
//   - ClientSupervisorInboundAgentSort: the twelve orders of the agents table, with their names
//     and column keys.
//   - ClientSupervisorInboundAgentRow: one agent's counters with its name from the directory, its
//     status text and group (active, paused, every other status together) and its share of the
//     campaign's successful calls.
//   - ClientSupervisorInboundAgentBreakdown: active, paused and offline agents of the snapshot.
//   - ClientSupervisorInboundCampaignDetailState: what the detail page shows.
//   - ClientSupervisorInboundCampaignDetailController: loads the agents and the campaign counters
//     together (agents applied first), keeps both in the page snapshot cache (the counters in the
//     list's entry), follows the directory for the title, availability and group number, re-checks
//     the campaign in the directory on demand, and keeps the sort and scroll offset per campaign.
//
//     ClientSupervisorInboundCampaignDetailController detail(u"c1"_s, dependencies, onFailure, pageState,
//     cache); auto shown = detail.states().listen(show); detail.start().ignore();
//     detail.setSort(ClientSupervisorInboundAgentSort::successfulPercent, false);
//
// states() is synchronous and replays the latest state. After dispose() nothing is published,
// written or reported. Use on the scheduler's thread only.

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/time/date_time.h"
#include "vexo_client_contracts/supervisor/supervisor_campaign_agent.h"
#include "vexo_client_contracts/supervisor/supervisor_inbound_campaigns.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

enum class ClientSupervisorInboundCampaignAvailability { unknown, available, unavailable };

enum class ClientSupervisorInboundAgentSort {
    defaultOrder,
    name,
    successful,
    canceled,
    short_,
    unsuccessful,
    transferCompleted,
    transferAccepted,
    durationTotal,
    durationP90,
    waitingMedian,
    successfulPercent,
};

// "transferCompleted" ("short" for short_).
QString clientSupervisorInboundAgentSortName(ClientSupervisorInboundAgentSort sort);
// The column that selects the sort ("percent"); none for defaultOrder.
std::optional<QString> clientSupervisorInboundAgentSortColumn(ClientSupervisorInboundAgentSort sort);
std::optional<ClientSupervisorInboundAgentSort> clientSupervisorInboundAgentSortOfColumn(
    const QString &columnKey);

class ClientSupervisorInboundAgentRow {
public:
    // `campaignSuccessful`: the campaign's successful calls when its counters are known.
    ClientSupervisorInboundAgentRow(SupervisorCampaignAgent agent, QString displayName,
                                    std::optional<int> campaignSuccessful);

    const SupervisorCampaignAgent &agent() const { return agent_; }
    const QString &displayName() const { return displayName_; }
    const QString &nameKey() const { return nameKey_; }
    const QString &userKey() const { return userKey_; }
    // "Активен", "На паузе", "Отсутствует", "Другая задача", "Статус не определён".
    const QString &statusLabel() const { return statusLabel_; }
    // 0 active, 1 paused, 2 any other status.
    int statusOrder() const { return statusOrder_; }
    // The agent's successful calls in percent of the campaign's, unrounded; none without the
    // campaign's counters or without a successful call in the campaign.
    const std::optional<double> &successPercent() const { return successPercent_; }

private:
    SupervisorCampaignAgent agent_;
    QString displayName_;
    QString nameKey_;
    QString userKey_;
    QString statusLabel_;
    int statusOrder_;
    std::optional<double> successPercent_;
};

// Negative when `a` comes first. defaultOrder: status group, name key, user key, whatever
// `ascending` says. Another sort: its value (absent values first), reversed when descending, then
// name key and user key ascending.
int compareRows(const ClientSupervisorInboundAgentRow &a, const ClientSupervisorInboundAgentRow &b,
                ClientSupervisorInboundAgentSort sort, bool ascending);

struct ClientSupervisorInboundAgentBreakdown {
    int active = 0;
    int paused = 0;
    int absent = 0;
    friend bool operator==(const ClientSupervisorInboundAgentBreakdown &,
                           const ClientSupervisorInboundAgentBreakdown &) = default;
};

struct ClientSupervisorInboundCampaignDetailState {
    QString title = {};
    ClientSupervisorInboundCampaignAvailability campaignAvailability =
        ClientSupervisorInboundCampaignAvailability::unknown;
    bool campaignRefreshing = false;
    QString queueId = {};
    QString queueTitle = {};
    bool taskLinkEnabled = false;
    bool hasCampaignSummary = false;
    int agentsTotal = 0;
    int agentsActive = 0;
    int agentsPaused = 0;
    int callsReceived = 0;
    int callsLost = 0;
    int callsSuccessful = 0;
    int callsTransferred = 0;
    int agentsNoCalls = 0;
    int agentsPlanCompleted = 0;
    bool hasAgentsSnapshot = false;
    QList<ClientSupervisorInboundAgentRow> rows = {};
    ClientSupervisorInboundAgentBreakdown breakdown = {};
    ClientSupervisorInboundAgentSort sort = ClientSupervisorInboundAgentSort::defaultOrder;
    bool ascending = true;
    bool loading = false;
    bool refreshing = false;
    std::optional<DateTime> updatedAt = {};
    std::optional<VexoClientFailure> failure = {};
    std::optional<VexoClientFailure> summaryFailure = {};
};

// What the detail page keeps of itself per campaign.
struct ClientSupervisorInboundDetailMemento {
    ClientSupervisorInboundAgentSort sort = ClientSupervisorInboundAgentSort::defaultOrder;
    bool ascending = true;
    double scrollOffset = 0;
    friend bool operator==(const ClientSupervisorInboundDetailMemento &,
                           const ClientSupervisorInboundDetailMemento &) = default;
};

// Scoped by the campaign's identifier key.
ClientPageStateKey<ClientSupervisorInboundDetailMemento> clientSupervisorInboundDetailMementoKey(
    const QString &inboundId);
ClientPageSnapshotKey clientSupervisorInboundAgentsSnapshotKey(const QString &inboundId,
                                                               qint64 sessionGeneration);
// Weighs its agents plus one, expires 120 s after the fetch.
ClientPageSnapshot<SupervisorInboundAgentsSnapshot> clientSupervisorInboundAgentsCacheEntry(
    const SupervisorInboundAgentsSnapshot &snapshot);

class ClientSupervisorInboundCampaignDetailController {
public:
    using FailureReporter = std::function<void(const VexoClientFailure &)>;

    // ArgumentError("Must not be empty.", "inboundId") for a blank id. Uses the bundle's session
    // generation, directory, directory repository and inbound campaigns. Reads the campaign's
    // memento: its sort and offset.
    ClientSupervisorInboundCampaignDetailController(const QString &inboundId,
                                                    const ClientSupervisorDependencies &dependencies,
                                                    FailureReporter onFailure,
                                                    MemoryClientPageStateStore &pageState,
                                                    ClientPageSnapshotCache &snapshotCache);
    ~ClientSupervisorInboundCampaignDetailController();
    ClientSupervisorInboundCampaignDetailController(const ClientSupervisorInboundCampaignDetailController &) =
        delete;
    ClientSupervisorInboundCampaignDetailController &operator=(
        const ClientSupervisorInboundCampaignDetailController &) = delete;

    const QString &inboundId() const;
    const ClientSupervisorInboundCampaignDetailState &state() const;
    async::Stream<ClientSupervisorInboundCampaignDetailState> states() const;
    double scrollOffset() const;

    // Once: follows the directory, shows what the cache holds, then completes with the first
    // refresh.
    async::Future<void> start();
    async::Future<void> refresh();
    // Loads the campaign and its queue from the server's directory again.
    async::Future<void> recheckAvailability();
    void setSort(ClientSupervisorInboundAgentSort sort, bool ascending);
    void clearSort();
    void saveMemento(std::optional<double> scrollOffset = std::nullopt);
    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
