#pragma once

// The supervisor's inbound campaign list:
//   - ClientSupervisorInboundCampaignSort: the seven orders of the table, with their names (as a
//     memento stores them) and column keys.
//   - ClientSupervisorInboundCampaignRow: one campaign's counters with its title and group number
//     from the directory (marked archived or unavailable where the directory says so), the keys
//     it is sorted and searched by, and the live number of calls waiting in its queue.
//   - compareRows: the table's order, ties by the campaign's identifier key, always ascending.
//   - ClientSupervisorInboundCampaignsListState: what the page shows.
//   - ClientSupervisorInboundCampaignsListController: loads the list (one load at a time), keeps
//     it in the page snapshot cache for 300 s (shared with a campaign's detail), rebuilds the rows
//     on every directory snapshot, search and sort, keeps the page's memento, and watches the
//     waiting calls of every campaign's queue through a queue-waits lease.
//
//     ClientSupervisorInboundCampaignsListController list(dependencies, onFailure, pageState, cache);
//     auto shown = list.states().listen([](const ClientSupervisorInboundCampaignsListState &s) { show(s); });
//     list.start().ignore();
//     auto count = list.state().rows[0].waitingCalls()->changes().listen(repaintNameCell);
//
// A waiting count lives in one notifier per queue, shared by every row on that queue: a count
// change repaints the cells that follow it and never publishes a new state. states() is
// synchronous and replays the latest state. After dispose() nothing is published or written.
// Use on the scheduler's thread only.

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/session/client_supervisor_page_memento.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/async/value_notifier.h"
#include "platform/time/date_time.h"
#include "vexo_client_contracts/supervisor/supervisor_inbound_campaigns.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

inline const QString clientSupervisorInboundCampaignsSection = QStringLiteral("inbound-campaigns");

enum class ClientSupervisorInboundCampaignSort {
    title,
    callsLost,
    callsSuccessful,
    queue,
    agentsActive,
    agentsPaused,
    agentsAbsent,
};

// "callsLost".
QString clientSupervisorInboundCampaignSortName(ClientSupervisorInboundCampaignSort sort);
// The table column that shows the sorted value ("lost").
QString clientSupervisorInboundCampaignSortColumn(ClientSupervisorInboundCampaignSort sort);
// None for a key of no column.
std::optional<ClientSupervisorInboundCampaignSort> clientSupervisorInboundCampaignSortOfColumn(
    const QString &columnKey);
// "<name>:asc" or "<name>:desc", for every sort.
QString clientSupervisorInboundCampaignSortText(ClientSupervisorInboundCampaignSort sort, bool ascending);
// The general reading: an unknown or missing name gives title; descending only for "desc".
ClientSupervisorSortChoice<ClientSupervisorInboundCampaignSort> parseClientSupervisorInboundCampaignSort(
    const std::optional<QString> &text);

using ClientSupervisorWaitingCalls = async::ValueNotifier<int>;

class ClientSupervisorInboundCampaignRow {
public:
    ClientSupervisorInboundCampaignRow(SupervisorInboundCampaignSummary summary, QString titleText,
                                       QString queueText, bool campaignAvailable, bool queueAvailable,
                                       std::shared_ptr<ClientSupervisorWaitingCalls> waitingCalls);

    const SupervisorInboundCampaignSummary &summary() const { return summary_; }
    const QString &titleText() const { return titleText_; }
    const QString &queueText() const { return queueText_; }
    const QString &titleKey() const { return titleKey_; }
    const QString &queueKey() const { return queueKey_; }
    // The identifier keys of the campaign and its queue (trimmed, lower-cased).
    const QString &idKey() const { return idKey_; }
    const QString &queueIdKey() const { return queueIdKey_; }
    bool campaignAvailable() const { return campaignAvailable_; }
    bool queueAvailable() const { return queueAvailable_; }
    // Total minus active minus paused, kept within 0 and the total.
    int agentsAbsent() const { return agentsAbsent_; }
    // Shared by every row on the same queue; none for a campaign without a queue.
    const std::shared_ptr<ClientSupervisorWaitingCalls> &waitingCalls() const { return waitingCalls_; }

private:
    SupervisorInboundCampaignSummary summary_;
    QString titleText_;
    QString queueText_;
    QString titleKey_;
    QString queueKey_;
    QString idKey_;
    QString queueIdKey_;
    bool campaignAvailable_;
    bool queueAvailable_;
    int agentsAbsent_;
    std::shared_ptr<ClientSupervisorWaitingCalls> waitingCalls_;
};

// Negative when `a` comes first: by the sort's value, reversed when descending, then by the
// campaign's identifier key ascending.
int compareRows(const ClientSupervisorInboundCampaignRow &a, const ClientSupervisorInboundCampaignRow &b,
                ClientSupervisorInboundCampaignSort sort, bool ascending);

struct ClientSupervisorInboundCampaignsListState {
    QList<ClientSupervisorInboundCampaignRow> rows = {};
    QString search = {};
    ClientSupervisorInboundCampaignSort sort = ClientSupervisorInboundCampaignSort::title;
    bool ascending = true;
    bool loading = false;
    bool refreshing = false;
    std::optional<DateTime> updatedAt = {};
    std::optional<VexoClientFailure> failure = {};
    bool queueWaitsConnecting = false;
    std::optional<VexoClientFailure> queueWaitsFailure = {};
    bool queueWaitsRecoveryExhausted = false;
};

ClientPageStateKey<ClientSupervisorPageMemento> clientSupervisorInboundCampaignsListMementoKey();
// The list's snapshot of a server session, shared with a campaign's detail.
ClientPageSnapshotKey clientSupervisorInboundCampaignsSnapshotKey(qint64 sessionGeneration);
// Weighs its campaigns plus one, expires 300 s after the fetch.
ClientPageSnapshot<SupervisorInboundCampaignsSnapshot> clientSupervisorInboundCampaignsCacheEntry(
    const SupervisorInboundCampaignsSnapshot &snapshot);

class ClientSupervisorInboundCampaignsListController {
public:
    using FailureReporter = std::function<void(const VexoClientFailure &)>;

    // Uses the bundle's session generation, directory, inbound campaigns and queue-waits monitor,
    // on which it opens a lease at once (closing the lease that monitor had open). Reads the
    // memento: its search, sort and offset.
    ClientSupervisorInboundCampaignsListController(const ClientSupervisorDependencies &dependencies,
                                                   FailureReporter onFailure,
                                                   MemoryClientPageStateStore &pageState,
                                                   ClientPageSnapshotCache &snapshotCache);
    ~ClientSupervisorInboundCampaignsListController();
    ClientSupervisorInboundCampaignsListController(const ClientSupervisorInboundCampaignsListController &) =
        delete;
    ClientSupervisorInboundCampaignsListController &operator=(
        const ClientSupervisorInboundCampaignsListController &) = delete;

    const ClientSupervisorInboundCampaignsListState &state() const;
    async::Stream<ClientSupervisorInboundCampaignsListState> states() const;
    double scrollOffset() const;

    // Once: follows the lease and the directory, shows the cached list, then completes with the
    // first load.
    async::Future<void> start();
    async::Future<void> refresh();
    void setSearch(const QString &text);
    // The sort shown toggles its direction; another sort starts ascending.
    void setSort(ClientSupervisorInboundCampaignSort sort);
    // Asks the lease to open its stream again after its recovery gave up.
    void restartQueueWaits();
    void saveMemento(std::optional<double> scrollOffset = std::nullopt);
    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
