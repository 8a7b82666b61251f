#pragma once

// The group-number list at the root of the supervisor's "group-numbers" section:
//   - ClientSupervisorGroupNumberRow: one group number's counters with its title and number, taken
//     from the directory where it knows the queue (else the queue id and the group's own
//     extension), and the keys it is sorted and searched by.
//   - ClientSupervisorGroupNumbersCacheSnapshot: the group numbers as fetched, with the rows built
//     over one directory revision; the value of the list's cache entry, which the detail keeps
//     fresh too (buildClientSupervisorGroupNumbersCacheSnapshot builds it).
//   - ClientSupervisorGroupNumberSort: the orders of the table; decodeGroupNumberSort reads the
//     memento's sort text back.
//   - ClientSupervisorGroupNumbersListState: what the page shows, replaced whole through copyWith.
//   - ClientSupervisorGroupNumbersListController: shows the cached list at once, then always
//     fetches (one fetch at a time); follows the directory, filters and sorts the prepared rows
//     without asking the server, and keeps search, sort and both scroll offsets in its memento.
//
//     ClientSupervisorGroupNumbersListController list(dependencies, onFailure, pageState, cache);
//     auto shown = list.states().listen([](const ClientSupervisorGroupNumbersListState &s) { show(s); });
//     list.load().ignore();
//     list.setSort(ClientSupervisorGroupNumberSort::callsLost, false);
//
// states() is synchronous and replays the latest state. A failed fetch keeps the rows and is handed
// to the failure callback once. After dispose() nothing is published or written, and a fetch that
// ends later is dropped. Use on the scheduler's thread only.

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
#include "vexo_client_contracts/directory/directory_snapshot.h"
#include "vexo_client_contracts/supervisor/supervisor_group_numbers.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

inline const QString clientSupervisorGroupNumbersSection = QStringLiteral("group-numbers");

class ClientSupervisorGroupNumberRow {
public:
    // `number`: the directory's number, else the group's own; none (or empty) shows "—".
    ClientSupervisorGroupNumberRow(SupervisorGroupNumberSummary summary, QString title,
                                   std::optional<QString> number, bool knownInDirectory);

    const SupervisorGroupNumberSummary &summary() const { return summary_; }
    const QString &title() const { return title_; }
    // The number, or "—".
    const QString &phone() const { return phone_; }
    const QString &titleKey() const { return titleKey_; }
    const QString &idKey() const { return idKey_; }
    const std::optional<QString> &phoneKey() const { return phoneKey_; }
    // Title, id, number and group extension keys joined by U+0000, so a match never spans two.
    const QString &searchText() const { return searchText_; }
    bool knownInDirectory() const { return knownInDirectory_; }
    // Agents that completed the plan in percent of all; none without agents.
    std::optional<double> planPercent() const;

private:
    SupervisorGroupNumberSummary summary_;
    QString title_;
    QString phone_;
    QString titleKey_;
    QString idKey_;
    std::optional<QString> phoneKey_;
    QString searchText_;
    bool knownInDirectory_ = false;
};

// "66.7", or "—" without agents.
QString clientSupervisorGroupNumberPlanText(const ClientSupervisorGroupNumberRow &row);

struct ClientSupervisorGroupNumbersCacheSnapshot {
    SupervisorGroupNumbersSnapshot groupNumbers;
    qint64 directoryRevision = 0;
    // In the order of the group-number snapshot.
    QList<ClientSupervisorGroupNumberRow> rows;
};

ClientSupervisorGroupNumbersCacheSnapshot buildClientSupervisorGroupNumbersCacheSnapshot(
    const DirectorySnapshot &directory, const SupervisorGroupNumbersSnapshot &groupNumbers);

enum class ClientSupervisorGroupNumberSort {
    defaultOrder,
    title,
    callsReceived,
    callsAcceptedTransfer,
    callsLost,
    phone,
    planCompleted,
    agentsActive,
    agentsPaused,
    agentsAbsent,
};

// "callsLost": the stored form.
QString clientSupervisorGroupNumberSortName(ClientSupervisorGroupNumberSort sort);
// The table's column key ("lost"); none for defaultOrder.
std::optional<QString> clientSupervisorGroupNumberSortColumn(ClientSupervisorGroupNumberSort sort);
// None for a key that names no sort.
std::optional<ClientSupervisorGroupNumberSort> clientSupervisorGroupNumberSortOfColumn(
    const QString &columnKey);
// The name before the first ":" picks the sort (none or unknown: defaultOrder, always ascending);
// descending only when a second part is exactly "desc".
ClientSupervisorSortChoice<ClientSupervisorGroupNumberSort> decodeGroupNumberSort(
    const std::optional<QString> &text);

// Negative when `a` comes first: by the sorted value (rows without a number or plan last in both
// directions), then by title key and id key, always ascending.
int compareClientSupervisorGroupNumberRows(const ClientSupervisorGroupNumberRow &a,
                                           const ClientSupervisorGroupNumberRow &b,
                                           ClientSupervisorGroupNumberSort sort, bool ascending);

struct ClientSupervisorGroupNumbersListMemento {
    QString search;
    // "<name>:asc" or "<name>:desc"; none for defaultOrder.
    std::optional<QString> sort;
    double verticalOffset = 0;
    double horizontalOffset = 0;
    friend bool operator==(const ClientSupervisorGroupNumbersListMemento &,
                           const ClientSupervisorGroupNumbersListMemento &) = default;
};

struct ClientSupervisorGroupNumbersListState {
    // The named replacements of a copy; `clearFailure` wins over `failure`.
    struct Changes {
        std::optional<QList<ClientSupervisorGroupNumberRow>> rows = {};
        std::optional<bool> hasSnapshot = {};
        std::optional<QString> search = {};
        std::optional<ClientSupervisorGroupNumberSort> sort = {};
        std::optional<bool> ascending = {};
        std::optional<bool> loading = {};
        std::optional<bool> refreshing = {};
        std::optional<DateTime> updatedAt = {};
        std::optional<VexoClientFailure> failure = {};
        bool clearFailure = false;
    };

    ClientSupervisorGroupNumbersListState copyWith(Changes changes) const;

    // Filtered by the search and sorted.
    QList<ClientSupervisorGroupNumberRow> rows = {};
    // Rows of some group-number snapshot (cached or fetched) have been shown.
    bool hasSnapshot = false;
    QString search = {};
    ClientSupervisorGroupNumberSort sort = ClientSupervisorGroupNumberSort::defaultOrder;
    bool ascending = true;
    // A fetch runs and no group numbers are held.
    bool loading = false;
    // A fetch runs while group numbers are held.
    bool refreshing = false;
    std::optional<DateTime> updatedAt = {};
    std::optional<VexoClientFailure> failure = {};
};

ClientPageStateKey<ClientSupervisorGroupNumbersListMemento> clientSupervisorGroupNumbersListMementoKey();
ClientPageSnapshotKey clientSupervisorGroupNumbersSnapshotKey(qint64 sessionGeneration);
// The list's cache entry: captured at the fetch, weighs its rows (at least 1), expires 300 s after
// the fetch.
ClientPageSnapshot<ClientSupervisorGroupNumbersCacheSnapshot> clientSupervisorGroupNumbersCacheEntry(
    ClientSupervisorGroupNumbersCacheSnapshot snapshot);

class ClientSupervisorGroupNumbersListController {
public:
    using FailureReporter = std::function<void(const VexoClientFailure &)>;

    // Uses the bundle's session generation, directory and group numbers. The store and the cache
    // outlive the controller. Reads the list's memento: search, sort and both offsets.
    ClientSupervisorGroupNumbersListController(const ClientSupervisorDependencies &dependencies,
                                               FailureReporter onFailure, MemoryClientPageStateStore &store,
                                               ClientPageSnapshotCache &cache);
    ~ClientSupervisorGroupNumbersListController();
    ClientSupervisorGroupNumbersListController(const ClientSupervisorGroupNumbersListController &) = delete;
    ClientSupervisorGroupNumbersListController &operator=(
        const ClientSupervisorGroupNumbersListController &) = delete;

    const ClientSupervisorGroupNumbersListState &state() const;
    async::Stream<ClientSupervisorGroupNumbersListState> states() const;
    // The offsets remembered last: the table's when the page is built.
    double verticalOffset() const;
    double horizontalOffset() const;

    // Once: follows the directory, shows the cached list, then completes with the first fetch.
    async::Future<void> load();
    // The fetch in flight, or a new one.
    async::Future<void> refresh();
    // Nothing for the search shown; no delay between keystrokes.
    void setSearch(const QString &text);
    // Nothing for defaultOrder: clearSort goes back to it.
    void setSort(ClientSupervisorGroupNumberSort sort, bool ascending);
    void clearSort();
    // Each offset negative or not finite becomes 0; writes the memento.
    void setScrollOffsets(double vertical, double horizontal);
    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
