#pragma once

// The outbound campaign list of the supervisor's default section:
//   - ClientSupervisorOutboundCampaignSort: the eleven orders of the table, with their names (as a
//     memento stores them) and column keys, and the list's own reading of a memento's sort text.
//   - ClientSupervisorOutboundCampaignRow: one campaign's counters with its title and its task's
//     title from the directory (the id itself where the directory has no entry), the keys it is
//     sorted and searched by, and its absent agents and completion percentage.
//   - compareRows: the table's order, with the title key and then the id key as ties.
//   - ClientSupervisorOutboundCampaignsListState: what the page shows.
//   - ClientSupervisorOutboundCampaignsListController: loads the list (one load at a time), keeps
//     the last one in the page snapshot cache for 300 s so a page built again shows it at once,
//     rebuilds the rows on every directory snapshot, search and sort without asking the server, and
//     keeps the search, sort and scroll offset in the page's memento.
//
//     ClientSupervisorOutboundCampaignsListController list(dependencies, onFailure, pageState, cache);
//     auto shown = list.states().listen([](const ClientSupervisorOutboundCampaignsListState &s) { show(s);
//     }); list.start().ignore();                     // cached rows at once, then the server's
//     list.setSort(ClientSupervisorOutboundCampaignSort::customersTotal, false);
//
// states() is synchronous and replays the latest state. A failed load keeps the rows shown and is
// handed to the failure callback once. After dispose() nothing is published or written, and a
// load that ends later is dropped. Use on the scheduler's thread only.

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
#include "platform/time/date_time.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_campaigns.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

inline const QString clientSupervisorOutboundCampaignsSection = QStringLiteral("outbound-campaigns");

enum class ClientSupervisorOutboundCampaignSort {
    defaultOrder,
    title,
    completedPercent,
    customersWaiting,
    customersCompleted,
    customersTotal,
    task,
    agentsActive,
    agentsPaused,
    agentsAbsent,
    agentsNoCalls,
};

// "customersTotal".
QString clientSupervisorOutboundCampaignSortName(ClientSupervisorOutboundCampaignSort sort);
// The table column that shows the sorted value ("total"); none for defaultOrder.
std::optional<QString> clientSupervisorOutboundCampaignSortColumn(ClientSupervisorOutboundCampaignSort sort);
// None for a key of no column.
std::optional<ClientSupervisorOutboundCampaignSort> clientSupervisorOutboundCampaignSortOfColumn(
    const QString &columnKey);
// The memento's text: "<name>:asc" or "<name>:desc"; none for defaultOrder.
std::optional<QString> clientSupervisorOutboundCampaignSortText(ClientSupervisorOutboundCampaignSort sort,
                                                                bool ascending);
// The list's own reading: the first part names the sort (none or an unknown name: defaultOrder);
// the order is ascending for defaultOrder and without a second part, else descending exactly for
// "desc".
ClientSupervisorSortChoice<ClientSupervisorOutboundCampaignSort> parseClientSupervisorOutboundCampaignSort(
    const std::optional<QString> &text);

class ClientSupervisorOutboundCampaignRow {
public:
    ClientSupervisorOutboundCampaignRow(SupervisorOutboundCampaignSummary summary, QString title,
                                        QString taskTitle);

    const SupervisorOutboundCampaignSummary &summary() const { return summary_; }
    const QString &title() const { return title_; }
    const QString &taskTitle() const { return taskTitle_; }
    const QString &titleKey() const { return titleKey_; }
    const QString &taskKey() const { return taskKey_; }
    const QString &idKey() const { return idKey_; }
    // Total minus active minus paused, kept within 0 and the total (0 for a negative total).
    int agentsAbsent() const { return agentsAbsent_; }
    // Completed customers in percent of all; none without customers.
    std::optional<double> completedPercent() const;

private:
    SupervisorOutboundCampaignSummary summary_;
    QString title_;
    QString taskTitle_;
    QString titleKey_;
    QString taskKey_;
    QString idKey_;
    int agentsAbsent_;
};

// Negative when `a` comes first. defaultOrder puts started campaigns first, then orders by title
// key and id key, whatever `ascending` says; another sort orders by its value (absent percentages
// first), reversed when descending, then by title key and id key, both ascending.
int compareRows(const ClientSupervisorOutboundCampaignRow &a, const ClientSupervisorOutboundCampaignRow &b,
                ClientSupervisorOutboundCampaignSort sort, bool ascending);

// "45.5", or "—" without a percentage.
QString clientSupervisorOutboundCampaignPercentText(const std::optional<double> &percent);

struct ClientSupervisorOutboundCampaignsListState {
    QList<ClientSupervisorOutboundCampaignRow> rows = {};
    // Started campaigns of the whole list, not only of the rows the search keeps.
    int activeCampaigns = 0;
    QString search = {};
    ClientSupervisorOutboundCampaignSort sort = ClientSupervisorOutboundCampaignSort::defaultOrder;
    bool ascending = true;
    bool loading = false;
    bool refreshing = false;
    std::optional<DateTime> updatedAt = {};
    std::optional<VexoClientFailure> failure = {};
};

// Where the list keeps its memento, and its snapshot for a server session (shared with a
// campaign's detail page, which reads, replaces and drops it).
ClientPageStateKey<ClientSupervisorPageMemento> clientSupervisorOutboundCampaignsListMementoKey();
ClientPageSnapshotKey clientSupervisorOutboundCampaignsSnapshotKey(qint64 sessionGeneration);
// The cache entry of a loaded list: weighs its campaigns plus one, expires 300 s after the fetch.
ClientPageSnapshot<SupervisorOutboundCampaignsSnapshot> clientSupervisorOutboundCampaignsCacheEntry(
    const SupervisorOutboundCampaignsSnapshot &snapshot);

class ClientSupervisorOutboundCampaignsListController {
public:
    using FailureReporter = std::function<void(const VexoClientFailure &)>;

    // Uses the bundle's session generation, directory and outbound campaigns. The store and the
    // cache outlive the controller. Reads the list's memento: its search, sort and offset.
    ClientSupervisorOutboundCampaignsListController(const ClientSupervisorDependencies &dependencies,
                                                    FailureReporter onFailure,
                                                    MemoryClientPageStateStore &pageState,
                                                    ClientPageSnapshotCache &snapshotCache);
    ~ClientSupervisorOutboundCampaignsListController();
    ClientSupervisorOutboundCampaignsListController(const ClientSupervisorOutboundCampaignsListController &) =
        delete;
    ClientSupervisorOutboundCampaignsListController &operator=(
        const ClientSupervisorOutboundCampaignsListController &) = delete;

    const ClientSupervisorOutboundCampaignsListState &state() const;
    async::Stream<ClientSupervisorOutboundCampaignsListState> states() const;
    // The vertical offset the memento holds: the table's offset when the page is built.
    double scrollOffset() const;

    // Once: follows the directory, shows the cached list, then completes with the first load.
    async::Future<void> start();
    // The load in flight, or a new one.
    async::Future<void> refresh();
    // Nothing for the search shown.
    void setSearch(const QString &text);
    void setSort(ClientSupervisorOutboundCampaignSort sort, bool ascending);
    // Nothing when the order is defaultOrder already.
    void clearSort();
    // Writes the memento with the search and sort shown, and with `scrollOffset` (negative or not
    // finite: 0) or else the offset saved last.
    void saveMemento(std::optional<double> scrollOffset = std::nullopt);
    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
