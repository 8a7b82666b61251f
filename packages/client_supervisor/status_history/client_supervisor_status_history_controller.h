#pragma once

// Everything the status history page shows: the filter draft and its issues, the operators the
// supervisor may see, the running search with its streamed chunks, the rows grouped by day, the
// sort, the failure and the scroll offsets.
//   - initialize: loads the scope (the permitted departments and a forced directory load of users
//     and departments, side by side), gives a draft of every permitted operator when none was
//     stored, and shows the last completed search of the server session again when the history
//     cache still holds one that the scope allows.
//   - search: waits for the previous query to stop, checks the draft, loads the scope again,
//     checks the draft against it and opens the query. At most 5000 records are kept; received
//     records are shown at most every 50 ms, sorted and merged into the rows already shown. The
//     completed search goes into the history cache.
//   - cancel, reset, setDraft, setSortOrder, setScrollOffsets, dispose.
// Its own failures carry operation "status_history.search" and source "supervisor_status_history"
// ("permissions_unavailable", "stream_failed", "scope_mismatch", "limit_exceeded"); those of the
// repositories pass unchanged. Each failure is handed once to the failure callback.
//
//     ClientSupervisorStatusHistoryController controller(dependencies, onFailure, pageState, cache);
//     auto shown = controller.states().listen([](const ClientSupervisorStatusHistoryState &s) { show(s); });
//     controller.initialize().ignore();
//     controller.search().ignore();
//
// states() is synchronous and replays the latest state. Every search, cancel, reset, directory
// invalidation and dispose starts a new generation; a continuation of an older one does nothing.
// After dispose() nothing is published or written. Use on the scheduler's thread only.

#include <QHash>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/status_history/client_supervisor_status_history_row.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/time/date_time.h"
#include "vexo_client_contracts/filters/client_filter_data.h"
#include "vexo_client_contracts/filters/client_filter_option.h"
#include "vexo_client_contracts/filters/client_filter_schema.h"
#include "vexo_client_contracts/filters/client_filter_validation_issue.h"
#include "vexo_client_contracts/reports/supervisor_status_history.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

inline const QString clientSupervisorStatusHistorySection = QStringLiteral("status-history");

struct ClientSupervisorStatusHistoryState {
    ClientFilterData draft;
    ClientFilterSchema schema;
    // Empty until the scope is known.
    QHash<QString, QList<ClientFilterOption>> options = {};
    QList<ClientSupervisorStatusHistoryRow> rows = {};
    QList<ClientSupervisorStatusHistoryGroup> groups = {};
    ClientSupervisorStatusHistorySortOrder sortOrder = ClientSupervisorStatusHistorySortOrder::oldestFirst;
    bool loadingScope = false;
    bool searching = false;
    bool scopeReady = false;
    bool hasQuery = false;
    bool partial = false;
    bool limitReached = false;
    std::optional<DateTime> completedAt = {};
    std::optional<VexoClientFailure> failure = {};
    QList<ClientFilterValidationIssue> issues = {};
    double scrollOffset = 0;
    double horizontalScrollOffset = 0;
};

struct ClientSupervisorStatusHistoryMemento {
    ClientFilterData draft;
    bool hasStoredDraft = false;
    ClientSupervisorStatusHistorySortOrder sortOrder = ClientSupervisorStatusHistorySortOrder::oldestFirst;
    double scrollOffset = 0;
    double horizontalScrollOffset = 0;
};

struct ClientSupervisorStatusHistorySnapshot {
    SupervisorStatusHistoryFilter filter;
    // In arrival order.
    QList<SupervisorStatusHistoryRecord> records;
    bool limitReached = false;
};

ClientPageStateKey<ClientSupervisorStatusHistoryMemento> clientSupervisorStatusHistoryMementoKey();
ClientPageSnapshotKey clientSupervisorStatusHistorySnapshotKey(qint64 sessionGeneration);

class ClientSupervisorStatusHistoryController {
public:
    using FailureReporter = std::function<void(const VexoClientFailure &)>;

    static constexpr qsizetype recordLimit = SupervisorStatusHistoryFilter::recordLimit;
    // How long received records wait before they are shown.
    static constexpr std::chrono::milliseconds batchInterval{50};

    // Uses the bundle's session generation, directory, directory repository, departments and
    // status history. The store and the cache outlive the controller. Reads the memento.
    ClientSupervisorStatusHistoryController(const ClientSupervisorDependencies &dependencies,
                                            FailureReporter onFailure, MemoryClientPageStateStore &pageState,
                                            ClientPageSnapshotCache &snapshotCache);
    ~ClientSupervisorStatusHistoryController();
    ClientSupervisorStatusHistoryController(const ClientSupervisorStatusHistoryController &) = delete;
    ClientSupervisorStatusHistoryController &operator=(const ClientSupervisorStatusHistoryController &) =
        delete;

    const ClientSupervisorStatusHistoryState &state() const;
    async::Stream<ClientSupervisorStatusHistoryState> states() const;

    // The running initialisation, or a new one; nothing once the scope is ready.
    async::Future<void> initialize();
    async::Future<void> search();
    void cancel();
    void reset();
    void setDraft(ClientFilterData draft);
    void setSortOrder(ClientSupervisorStatusHistorySortOrder order);
    // A value that is absent, negative or not finite keeps the offset stored.
    void setScrollOffsets(std::optional<double> vertical, std::optional<double> horizontal);
    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
