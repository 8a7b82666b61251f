#pragma once

// The tasks list at the root of the supervisor's tasks section:
//   - ClientSupervisorTaskSort: the seven orders of the table; each name is its column's key and
//     the text a memento stores, read back by parseClientSupervisorTaskSort.
//   - clientSupervisorTaskStrategyText: the Russian name of a distribution strategy.
//   - ClientSupervisorTaskRow: one task's counters with its title and number from the directory
//     (the queue id and "—" where the directory does not know the queue), and the keys it is
//     sorted and searched by.
//   - compareClientSupervisorTaskRows: the table's order, ties broken by the queue id's key.
//   - ClientSupervisorTasksListState: what the page shows, replaced whole through copyWith.
//   - ClientSupervisorTasksListController: loads the list (one load at a time), keeps it in the
//     page snapshot cache for 300 s so that a page built again shows it at once, rebuilds the
//     rows on every directory snapshot, search and sort without asking the server, and keeps the
//     search, sort and scroll offset in the page's memento.
//
//     ClientSupervisorTasksListController list(dependencies, onFailure, pageState, cache);
//     auto shown = list.states().listen([](const ClientSupervisorTasksListState &s) { show(s); });
//     list.load().ignore();                       // cached rows at once, then the server's
//     list.setSort(ClientSupervisorTaskSort::planCompleted);   // again: descending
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
#include "vexo_client_contracts/supervisor/supervisor_tasks.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

inline const QString clientSupervisorTasksSection = QStringLiteral("tasks");

enum class ClientSupervisorTaskSort { title, strategy, phone, planCompleted, active, paused, offline };

// "planCompleted": also the key of the column that shows it.
QString clientSupervisorTaskSortName(ClientSupervisorTaskSort sort);
// None for a name of no sort.
std::optional<ClientSupervisorTaskSort> clientSupervisorTaskSortOfName(const QString &name);
// "<name>:asc" or "<name>:desc", also for the default order.
QString clientSupervisorTaskSortText(ClientSupervisorTaskSort sort, bool ascending);
// The first part names the sort (none or an unknown name: title); descending only when a second
// part is exactly "desc", whether the name was known or not.
ClientSupervisorSortChoice<ClientSupervisorTaskSort> parseClientSupervisorTaskSort(
    const std::optional<QString> &text);

// "По приоритету".
QString clientSupervisorTaskStrategyText(SupervisorTaskStrategy strategy);

class ClientSupervisorTaskRow {
public:
    // `extension`: the directory queue's number; none (or empty) shows "—".
    ClientSupervisorTaskRow(SupervisorTaskSummary summary, QString title, std::optional<QString> extension);

    const SupervisorTaskSummary &summary() const { return summary_; }
    const QString &title() const { return title_; }
    // The number, or "—".
    const QString &phone() const { return phone_; }
    const QString &titleKey() const { return titleKey_; }
    // Empty without a number.
    const QString &phoneKey() const { return phoneKey_; }
    const QString &queueKey() const { return queueKey_; }
    // Total minus active minus paused, kept within 0 and the total.
    int agentsOffline() const { return agentsOffline_; }
    // Agents that completed the plan in percent of all; none without agents.
    std::optional<double> planPercent() const;

private:
    SupervisorTaskSummary summary_;
    QString title_;
    QString phone_;
    QString titleKey_;
    QString phoneKey_;
    QString queueKey_;
    int agentsOffline_;
};

// Negative when `a` comes first: by the sorted value, then by the queue key; descending reverses
// both.
int compareClientSupervisorTaskRows(const ClientSupervisorTaskRow &a, const ClientSupervisorTaskRow &b,
                                    ClientSupervisorTaskSort sort, bool ascending);

// "45.5", or "—" without agents.
QString clientSupervisorTaskPlanPercentText(const ClientSupervisorTaskRow &row);

struct ClientSupervisorTasksListState {
    // The named replacements of a copy; `clearFailure` wins over `failure`.
    struct Changes {
        std::optional<QList<ClientSupervisorTaskRow>> rows = {};
        std::optional<QString> search = {};
        std::optional<ClientSupervisorTaskSort> sort = {};
        std::optional<bool> ascending = {};
        std::optional<bool> loading = {};
        std::optional<bool> refreshing = {};
        std::optional<DateTime> updatedAt = {};
        std::optional<VexoClientFailure> failure = {};
        bool clearFailure = false;
    };

    ClientSupervisorTasksListState copyWith(Changes changes) const;

    // Filtered by the search and sorted.
    QList<ClientSupervisorTaskRow> rows = {};
    QString search = {};
    ClientSupervisorTaskSort sort = ClientSupervisorTaskSort::title;
    bool ascending = true;
    // A load runs and no list is held yet.
    bool loading = false;
    // A load runs while a list is held.
    bool refreshing = false;
    // The fetch time of the list behind the rows.
    std::optional<DateTime> updatedAt = {};
    std::optional<VexoClientFailure> failure = {};
};

ClientPageStateKey<ClientSupervisorPageMemento> clientSupervisorTasksListMementoKey();
ClientPageSnapshotKey clientSupervisorTasksSnapshotKey(qint64 sessionGeneration);
// The cache entry of a loaded list: weighs its tasks plus one, expires 300 s after the fetch.
ClientPageSnapshot<SupervisorTasksSnapshot> clientSupervisorTasksCacheEntry(
    const SupervisorTasksSnapshot &snapshot);

class ClientSupervisorTasksListController {
public:
    using FailureReporter = std::function<void(const VexoClientFailure &)>;

    // Uses the bundle's session generation, directory and tasks. The store and the cache outlive
    // the controller. Reads the list's memento: its search, sort and offset.
    ClientSupervisorTasksListController(const ClientSupervisorDependencies &dependencies,
                                        FailureReporter onFailure, MemoryClientPageStateStore &pageStateStore,
                                        ClientPageSnapshotCache &snapshotCache);
    ~ClientSupervisorTasksListController();
    ClientSupervisorTasksListController(const ClientSupervisorTasksListController &) = delete;
    ClientSupervisorTasksListController &operator=(const ClientSupervisorTasksListController &) = delete;

    const ClientSupervisorTasksListState &state() const;
    async::Stream<ClientSupervisorTasksListState> states() const;
    // The vertical offset stored last: the table's offset when the page is built.
    double scrollOffset() const;
    // Whether a list (cached or fetched) is held, whatever the search keeps of it.
    bool hasSnapshot() const;

    // Once: follows the directory, shows the cached list, then completes with the first load.
    async::Future<void> load();
    // The load in flight, or a new one.
    async::Future<void> refresh();
    // Nothing for the search shown.
    void setSearch(const QString &text);
    // The sorted column again flips the order; another column sorts ascending.
    void setSort(ClientSupervisorTaskSort sort);
    // Stores `offset` (negative or not finite: 0) and writes the memento.
    void saveMemento(double offset);
    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
