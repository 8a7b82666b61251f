#pragma once

// The departments view's controller: which departments the supervisor may watch (the server's
// permitted list joined with the cached directory into a ClientSupervisorDepartmentsProjection),
// the selected department and operator in step with the route, the live calls and presence of
// the shown operators through one lease of the client-calls monitor, and a supervisor's change of
// an operator's status.
//
//     ClientSupervisorDepartmentsController departments(dependencies, pageState, cache, routeDepartment,
//                                                       routeUser, {.onSelectionChanged = toRoute, ...});
//     auto shown = departments.states().listen([](const ClientSupervisorDepartmentsState &s) { show(s); });
//     departments.start().ignore();
//     departments.liveStateFor(userId)->changes().listen(...);   // one operator's cells
//
// states() is synchronous and replays the latest state; the state is replaced whole. A call or
// presence event changes only that operator's live-state notifier (and selectedUserLiveState when
// the operator is selected), never the state, unless the status offered for the selected operator
// changes. Selection changes are reported once per turn of the scheduler, with the last selection.
// After dispose() nothing is published or written and late results are dropped. Use on the
// scheduler's thread only.

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/departments/client_supervisor_departments_projection.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/async/value_notifier.h"
#include "vexo_client_contracts/monitoring/client_calls_monitor_snapshot.h"
#include "vexo_client_contracts/supervisor/supervisor_user_status.h"
#include "vexo_client_contracts/vexo_client_failure.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

inline const QString clientSupervisorDepartmentsSection = QStringLiteral("departments");

// A change of some fields of the state. A field left out keeps its value; an optional field can
// also be set to none: `.failure = std::optional<VexoClientFailure>()`.
struct ClientSupervisorDepartmentsStatePatch {
    std::optional<QList<ClientSupervisorDepartmentOption>> departments = {};
    std::optional<QList<ClientSupervisorDepartmentOption>> filteredDepartments = {};
    std::optional<QList<ClientSupervisorDepartmentUser>> users = {};
    std::optional<std::optional<ClientSupervisorDepartmentOption>> selectedDepartment = {};
    std::optional<std::optional<ClientSupervisorDepartmentUser>> selectedUser = {};
    std::optional<QString> search = {};
    std::optional<bool> loading = {};
    std::optional<bool> refreshing = {};
    std::optional<bool> hasSnapshot = {};
    std::optional<std::optional<VexoClientFailure>> failure = {};
    std::optional<ClientCallsMonitorSnapshot> monitorSnapshot = {};
    std::optional<std::optional<SupervisorUserStatus>> statusDraft = {};
    std::optional<bool> statusSubmitting = {};
    std::optional<std::optional<VexoClientFailure>> statusFailure = {};
};

struct ClientSupervisorDepartmentsState {
    // Every listed department, in the projection's order.
    QList<ClientSupervisorDepartmentOption> departments = {};
    // Those whose normalized title contains the search, in that order.
    QList<ClientSupervisorDepartmentOption> filteredDepartments = {};
    // The operators of the selected department.
    QList<ClientSupervisorDepartmentUser> users = {};
    std::optional<ClientSupervisorDepartmentOption> selectedDepartment = {};
    std::optional<ClientSupervisorDepartmentUser> selectedUser = {};
    QString search = {};
    // A load runs and nothing was shown yet.
    bool loading = false;
    // A load runs over data shown.
    bool refreshing = false;
    bool hasSnapshot = false;
    // The last load failure.
    std::optional<VexoClientFailure> failure = {};
    // The calls watch's last health snapshot.
    ClientCallsMonitorSnapshot monitorSnapshot = {};
    // The status offered for the selected operator.
    std::optional<SupervisorUserStatus> statusDraft = {};
    bool statusSubmitting = false;
    std::optional<VexoClientFailure> statusFailure = {};

    ClientSupervisorDepartmentsState copyWith(ClientSupervisorDepartmentsStatePatch patch) const;
};

// What the page remembers between visits, under "selection_memento".
struct ClientSupervisorDepartmentsMemento {
    std::optional<QString> departmentId;
    std::optional<QString> userId;
    QString search;
    double verticalOffset = 0;
    double horizontalOffset = 0;
};

ClientPageStateKey<ClientSupervisorDepartmentsMemento> clientSupervisorDepartmentsMementoKey();
ClientPageSnapshotKey clientSupervisorDepartmentsSnapshotKey(qint64 sessionGeneration);

// The failure the watch shows when the client-calls monitor was closed before the page opened.
VexoClientFailure clientSupervisorDepartmentsMonitorClosedFailure();

struct ClientSupervisorDepartmentsCallbacks {
    // Either id is none when nothing of that kind is selected.
    std::function<void(const std::optional<QString> &departmentId, const std::optional<QString> &userId)>
        onSelectionChanged;
    std::function<async::Future<VexoClientResult<void>>(const SupervisorUserStatusCommand &)>
        onChangeUserStatus;
    std::function<void(const VexoClientFailure &)> onFailure;
};

class ClientSupervisorDepartmentsController {
public:
    using LiveStateNotifier = async::ValueNotifier<ClientSupervisorDepartmentUserLiveState>;

    // Uses the bundle's session generation, directory, departments repository and client-calls
    // monitor; the store and the cache outlive the controller. The route's ids are trimmed (blank:
    // none); the memento fills in a route without a department, and gives its scroll offsets
    // only for the department it remembers.
    ClientSupervisorDepartmentsController(const ClientSupervisorDependencies &dependencies,
                                          MemoryClientPageStateStore &pageState,
                                          ClientPageSnapshotCache &snapshotCache,
                                          std::optional<QString> routeDepartmentId,
                                          std::optional<QString> routeUserId,
                                          ClientSupervisorDepartmentsCallbacks callbacks);
    ~ClientSupervisorDepartmentsController();
    ClientSupervisorDepartmentsController(const ClientSupervisorDepartmentsController &) = delete;
    ClientSupervisorDepartmentsController &operator=(const ClientSupervisorDepartmentsController &) = delete;

    const ClientSupervisorDepartmentsState &state() const;
    async::Stream<ClientSupervisorDepartmentsState> states() const;

    // Once: opens the watches, takes the cached projection, and completes with the first load.
    // A closed monitor leaves the watch failed in monitorSnapshot; the load still runs.
    async::Future<void> start();
    // The load in flight, or a new one.
    async::Future<void> refresh();
    async::Future<void> syncRoute(std::optional<QString> departmentId, std::optional<QString> userId);
    // A listed department; clears the operator, the search and the offsets.
    async::Future<void> selectDepartment(const QString &id);
    // One of the shown operators.
    void selectUser(const QString &id);
    void setSearch(const QString &text);
    // Nothing without a selected operator or while a status change runs; none clears the draft.
    void setStatusDraft(std::optional<SupervisorUserStatus> status);
    // The command once applied, none otherwise; the running change while one runs.
    async::Future<std::optional<SupervisorUserStatusCommand>> submitStatus();

    // The notifier of a shown operator (made on the first request; the same one until the operator
    // leaves the shown department), or one that always holds the initial live state.
    std::shared_ptr<const LiveStateNotifier> liveStateFor(const QString &userId) const;
    std::shared_ptr<const LiveStateNotifier> selectedUserLiveState() const;

    double verticalOffset() const;
    double horizontalOffset() const;
    // Negative or not finite: 0.
    void saveScrollOffsets(double vertical, double horizontal);

    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
