#pragma once

// One task's agents with their statistics in the task, as its detail page shows them:
//   - ClientSupervisorTaskAgentSort: the default order and the six columns' sorts; each name but
//     "defaultOrder" is its column's key.
//   - ClientSupervisorTaskAgentRow: an agent with its name from the directory (else its user id)
//     and the keys it is ordered by.
//   - ClientSupervisorTaskDetailState: what the page shows, replaced whole through copyWith.
//   - ClientSupervisorTaskDetailController: loads the task's agents (one load at a time), shows the
//     cached copy of the last 120 s first, joins them with the directory's users and the queue's
//     title on every directory snapshot without asking the server, sorts them, and keeps the sort
//     and scroll offset in the task's own memento.
//
//     ClientSupervisorTaskDetailController detail(dependencies, onFailure, pageState, u"q-sales"_s, cache);
//     auto shown = detail.states().listen([](const ClientSupervisorTaskDetailState &s) { show(s); });
//     detail.load().ignore();
//     detail.setSort(ClientSupervisorTaskAgentSort::calls, false);
//
// states() is synchronous and replays the latest state. A failed load keeps the rows and is handed
// to the failure callback once; an answer for another queue is dropped. After dispose() nothing is
// published or written, and a load that ends later is dropped. Use on the scheduler's thread only.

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

// `operatorName` is the column "operator" (a word C++ keeps for itself).
enum class ClientSupervisorTaskAgentSort {
    defaultOrder,
    operatorName,
    calls,
    duration,
    priority,
    plan,
    lastCall
};

// "operator", "calls" ... ; "defaultOrder" for the default order.
QString clientSupervisorTaskAgentSortName(ClientSupervisorTaskAgentSort sort);
std::optional<ClientSupervisorTaskAgentSort> clientSupervisorTaskAgentSortOfName(const QString &name);
// None for the default order, else "<name>:asc" or "<name>:desc".
std::optional<QString> clientSupervisorTaskAgentSortText(ClientSupervisorTaskAgentSort sort, bool ascending);
// The first part names the sort (none or unknown: the default order); the default order is always
// ascending, another sort descending only when a second part is exactly "desc".
ClientSupervisorSortChoice<ClientSupervisorTaskAgentSort> parseClientSupervisorTaskAgentSort(
    const std::optional<QString> &text);

// "Активен", "На паузе" ...
QString clientSupervisorTaskAgentStatusText(SupervisorAgentStatus status);

class ClientSupervisorTaskAgentRow {
public:
    // `name`: the directory user's name, or the user id for an agent the directory lacks.
    ClientSupervisorTaskAgentRow(SupervisorTaskAgent agent, QString name);

    const SupervisorTaskAgent &agent() const { return agent_; }
    const QString &name() const { return name_; }
    const QString &nameKey() const { return nameKey_; }
    const QString &idKey() const { return idKey_; }
    // 0 active, 1 paused, 2 any other status.
    int statusRank() const { return statusRank_; }
    // Successful calls in percent of the plan; none without a plan.
    std::optional<double> planPercent() const;

private:
    SupervisorTaskAgent agent_;
    QString name_;
    QString nameKey_;
    QString idKey_;
    int statusRank_;
};

// Negative when `a` comes first. The default order ignores `ascending`; the other sorts compare
// their value (an absent percentage or last call first), reversed when descending, and break ties
// by the name's key and then the id's key, ascending in both directions.
int compareClientSupervisorTaskAgentRows(const ClientSupervisorTaskAgentRow &a,
                                         const ClientSupervisorTaskAgentRow &b,
                                         ClientSupervisorTaskAgentSort sort, bool ascending);

struct ClientSupervisorTaskDetailState {
    // The named replacements of a copy; `clearFailure` wins over `failure`.
    struct Changes {
        std::optional<QString> title = {};
        std::optional<QList<ClientSupervisorTaskAgentRow>> rows = {};
        std::optional<bool> active = {};
        std::optional<ClientSupervisorTaskAgentSort> sort = {};
        std::optional<bool> ascending = {};
        std::optional<bool> loading = {};
        std::optional<bool> refreshing = {};
        std::optional<DateTime> updatedAt = {};
        std::optional<VexoClientFailure> failure = {};
        bool clearFailure = false;
    };

    ClientSupervisorTaskDetailState copyWith(Changes changes) const;

    // The queue's title in the directory, else the trimmed queue id.
    QString title = {};
    // In the order shown.
    QList<ClientSupervisorTaskAgentRow> rows = {};
    // The server's flag of the last snapshot.
    std::optional<bool> active = {};
    ClientSupervisorTaskAgentSort sort = ClientSupervisorTaskAgentSort::defaultOrder;
    bool ascending = true;
    // A load runs and no snapshot is held.
    bool loading = false;
    // A load runs while a snapshot is held.
    bool refreshing = false;
    std::optional<DateTime> updatedAt = {};
    std::optional<VexoClientFailure> failure = {};
};

ClientPageStateKey<ClientSupervisorPageMemento> clientSupervisorTaskDetailMementoKey(const QString &queueId);
// Page "tasks/queue/" and the queue's key, query "agents".
ClientPageSnapshotKey clientSupervisorTaskAgentsSnapshotKey(const QString &queueId, qint64 sessionGeneration);

class ClientSupervisorTaskDetailController {
public:
    using FailureReporter = std::function<void(const VexoClientFailure &)>;

    // Trims the queue id (ArgumentError "Must not be empty." naming "queueId"). Uses the bundle's
    // session generation, directory and tasks; the store and the cache outlive the controller.
    // Reads the task's memento: its sort and offset.
    ClientSupervisorTaskDetailController(const ClientSupervisorDependencies &dependencies,
                                         FailureReporter onFailure,
                                         MemoryClientPageStateStore &pageStateStore, const QString &queueId,
                                         ClientPageSnapshotCache &snapshotCache);
    ~ClientSupervisorTaskDetailController();
    ClientSupervisorTaskDetailController(const ClientSupervisorTaskDetailController &) = delete;
    ClientSupervisorTaskDetailController &operator=(const ClientSupervisorTaskDetailController &) = delete;

    const ClientSupervisorTaskDetailState &state() const;
    async::Stream<ClientSupervisorTaskDetailState> states() const;
    const QString &queueId() const;
    // The vertical offset stored last.
    double scrollOffset() const;

    // Once: follows the directory, shows the cached agents, then completes with the first fetch.
    async::Future<void> load();
    // The fetch in flight, or a new one.
    async::Future<void> refresh();
    // Nothing for the default order, which clearSort restores.
    void setSort(ClientSupervisorTaskAgentSort sort, bool ascending);
    void clearSort();
    // Stores `offset` (negative or not finite: 0) and writes the memento.
    void saveMemento(double offset);
    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
