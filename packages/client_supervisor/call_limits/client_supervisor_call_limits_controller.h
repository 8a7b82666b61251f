#pragma once

// The per-operator call limits of group-number calls, as logic:
//   - ClientSupervisorCallLimitRow: one operator with its call count, its edited limit (absent:
//     included without a value, which the server stores as 0) and whether this supervisor may
//     change it;
//   - ClientSupervisorCallLimitGroup: the operators of one department on one side of the editor;
//   - ClientSupervisorCallLimitsState: what the overview and the editor show;
//   - ClientSupervisorCallLimitsController: joins the limits, the departments the supervisor
//     manages and the directory, keeps a loaded and an edited copy of the limits and saves the
//     edited operators over the server's current limits after checking the access again.
//
//     ClientSupervisorCallLimitsController limits(dependencies, /*editMode*/ true, report);
//     auto shown = limits.states().listen([](const ClientSupervisorCallLimitsState &s) { show(s); });
//     limits.start().ignore();
//     limits.setOperatorsIncluded({u"u1"_s}, true);
//     limits.setLimit(u"u1"_s, 5);
//     const bool saved = co_await limits.save();
//
// Operators and departments are compared by canonicalId; the ids shown and sent keep the spelling
// of the directory or the server. The overview mode only reads and sorts; every edit is refused
// there. Loads and saves run once at a time; a late answer (after dispose() or a newer load) is
// dropped. states() is synchronous and replays the latest state. After dispose() nothing is
// published. Use on the scheduler's thread only.

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/time/date_time.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

// The department of operators the directory does not know, and of those that the limits name but
// the directory lacks.
inline constexpr auto clientSupervisorCallLimitsNoDepartmentTitle = "Без подразделения";
inline constexpr auto clientSupervisorCallLimitsMissingDirectoryTitle = "Нет в справочнике";
inline constexpr auto clientSupervisorCallLimitsMissingDirectoryDepartment = "special:missing-directory";

struct ClientSupervisorCallLimitRow {
    QString userId = {};
    QString displayName = {};
    QString departmentTitle = {};
    qint64 callCount = 0;
    std::optional<qint64> limit = {};
    bool editable = false;
    friend bool operator==(const ClientSupervisorCallLimitRow &,
                           const ClientSupervisorCallLimitRow &) = default;
};

struct ClientSupervisorCallLimitGroup {
    // The department's key.
    QString departmentId = {};
    QString title = {};
    // The group's operators that match the search.
    QList<ClientSupervisorCallLimitRow> rows = {};
    // Every editable operator of the department on this side, matching the search or not.
    QSet<QString> editableUserIds = {};
    friend bool operator==(const ClientSupervisorCallLimitGroup &,
                           const ClientSupervisorCallLimitGroup &) = default;
};

struct ClientSupervisorCallLimitsState {
    bool loading = false;
    bool saving = false;
    bool dirty = false;
    bool loaded = false;
    std::optional<VexoClientFailure> failure = {};
    // The access-change text of a save or the out-of-range text of setLimit.
    std::optional<QString> message = {};
    std::optional<DateTime> fetchedAt = {};
    // The included operators: the overview table.
    QList<ClientSupervisorCallLimitRow> rows = {};
    QList<ClientSupervisorCallLimitGroup> includedGroups = {};
    QList<ClientSupervisorCallLimitGroup> availableGroups = {};
    // Every editable operator, included or not, in the default order.
    QList<ClientSupervisorCallLimitRow> editableRows = {};
    std::optional<QString> sortColumn = {};
    bool sortAscending = true;
};

class ClientSupervisorCallLimitsController {
public:
    using FailureReporter = std::function<void(const VexoClientFailure &)>;

    // Uses the bundle's directory, departments and call limits. `editMode`: the editor, else the
    // read-only overview.
    ClientSupervisorCallLimitsController(const ClientSupervisorDependencies &dependencies, bool editMode,
                                         FailureReporter onFailure);
    ~ClientSupervisorCallLimitsController();
    ClientSupervisorCallLimitsController(const ClientSupervisorCallLimitsController &) = delete;
    ClientSupervisorCallLimitsController &operator=(const ClientSupervisorCallLimitsController &) = delete;

    const ClientSupervisorCallLimitsState &state() const;
    async::Stream<ClientSupervisorCallLimitsState> states() const;

    // Once: follows the directory's snapshots and loads; later calls give the load in flight.
    async::Future<void> start();
    // Reads the directory, the managed departments and the limits again. Does nothing while saving
    // or, in the editor, while edits are pending.
    async::Future<void> load();

    // The overview's order: "operator" (or "name"), "department", "calls" or "limit"; any other
    // column (or none) keeps the default order.
    void sort(std::optional<QString> column, bool ascending = true);
    void setIncludedSearch(const QString &text);
    void setAvailableSearch(const QString &text);

    // Edits of the editor, for operators this supervisor manages. An absent limit is "included
    // without a value"; one outside 0..2147483647 is refused with a message.
    void setLimit(const QString &userId, std::optional<qint64> limit);
    void setOperatorsIncluded(const QStringList &userIds, bool included);
    // Adds or overwrites the limits given; the other operators stay as they are.
    void applyImportedLimits(const QMap<QString, std::optional<qint64>> &limits);

    // True when the server accepted the limits.
    async::Future<bool> save();

    void dispose();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
