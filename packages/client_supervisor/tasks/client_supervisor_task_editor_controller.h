#pragma once

// The task editor's logic, everything the editor page shows except its text inputs:
//   - ClientSupervisorTaskEditorAgentRow: one agent line, a directory user or an agent of the task
//     the directory does not hold, with its settings in the task and its statistics;
//   - ClientSupervisorTaskEditorAgentGroup: the rows of one department on one side of the editor;
//   - ClientSupervisorTaskEditorState: what the page shows, replaced whole through copyWith;
//   - ClientSupervisorTaskEditorController: loads one task's settings and agents, joins them with
//     the cached directory into rows and department groups, applies the supervisor's edits to the
//     agents of the departments the supervisor manages only, tracks whether anything differs from
//     what was loaded or saved, loads the filling view's statistics on demand and saves settings
//     and agents together.
//
//     ClientSupervisorTaskEditorController editor(dependencies, report, QStringLiteral("q1"));
//     auto shown = editor.states().listen([](const ClientSupervisorTaskEditorState &s) { show(s); });
//     editor.start().ignore();                      // follows the directory, then loads
//     editor.setAgentsIncluded({QStringLiteral("u1")}, true);
//     const bool saved = co_await editor.save();   // settings, then agents
//
// User, department and queue ids are compared by canonicalId; rows keep the directory's spelling.
// Loads and the filling load are single flight; a result that arrives after dispose() or after a
// newer editor load is dropped. Refused calls (disposed, saving, nothing loaded, value unchanged)
// return quietly. Load and save failures go to the failure callback, filling failures only into
// the state. states() is synchronous and replays the latest state; after dispose() nothing is
// published. Use on the scheduler's thread only.

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/tasks/client_supervisor_task_draft.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/directory/directory_models.h"
#include "vexo_client_contracts/supervisor/supervisor_tasks.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

// The department texts of users without one, of users whose department the directory lacks (the
// trimmed id follows in parentheses), and of agents the directory lacks.
inline constexpr auto clientSupervisorTaskEditorNoDepartmentTitle = "Без подразделения";
inline constexpr auto clientSupervisorTaskEditorUnknownDepartmentTitle = "Неизвестное подразделение (";
inline constexpr auto clientSupervisorTaskEditorMissingDirectoryTitle = "Нет в справочнике";
inline constexpr auto clientSupervisorTaskEditorInvalidDurationMessage =
    "Исправьте длительность: используйте формат ММ:СС.";

struct ClientSupervisorTaskEditorAgentRow {
    // As the directory holds it; the key of an agent the directory lacks.
    QString userId = {};
    QString displayName = {};
    // The department's own id (or the user's trimmed one when the directory lacks it); none
    // without a department and for an agent the directory lacks.
    std::optional<QString> departmentId = {};
    QString departmentTitle = {};
    // The titles from the top department down, joined with " / ", "…" first when cut.
    QString departmentPath = {};
    bool editable = false;
    // None: not in the task.
    std::optional<SupervisorTaskAgentSettings> settings = {};
    std::optional<SupervisorTaskAgent> taskStat = {};
    std::optional<SupervisorTaskGlobalAgentStat> globalStat = {};
};

struct ClientSupervisorTaskEditorAgentGroup {
    std::optional<QString> departmentId = {};
    // The department path of the group's rows.
    QString title = {};
    // The group's rows that pass the search of their side.
    QList<ClientSupervisorTaskEditorAgentRow> rows = {};
    // The keys of every editable agent of this side and department, passing the search or not.
    QSet<QString> editableUserIds = {};
};

struct ClientSupervisorTaskEditorState {
    // The named replacements of a copy; each clear flag wins over a value given for its field.
    struct Changes {
        std::optional<ClientSupervisorTaskDraft> draft = {};
        std::optional<QHash<QString, SupervisorTaskAgentSettings>> agentSettings = {};
        std::optional<QList<ClientSupervisorTaskEditorAgentRow>> agentRows = {};
        std::optional<QList<ClientSupervisorTaskEditorAgentRow>> includedAgentRows = {};
        std::optional<QList<ClientSupervisorTaskEditorAgentRow>> availableAgentRows = {};
        std::optional<QList<ClientSupervisorTaskEditorAgentGroup>> includedAgentGroups = {};
        std::optional<QList<ClientSupervisorTaskEditorAgentGroup>> availableAgentGroups = {};
        std::optional<QList<DirectoryQueue>> nextQueues = {};
        std::optional<QString> search = {};
        std::optional<QString> includedSearch = {};
        std::optional<int> tabIndex = {};
        std::optional<bool> loading = {};
        std::optional<bool> saving = {};
        std::optional<bool> fillingLoading = {};
        std::optional<bool> fillingLoaded = {};
        std::optional<VexoClientFailure> fillingFailure = {};
        std::optional<bool> dirty = {};
        std::optional<QString> validationMessage = {};
        std::optional<VexoClientFailure> failure = {};
        bool clearFailure = false;
        bool clearFillingFailure = false;
        bool clearValidation = false;
    };

    ClientSupervisorTaskEditorState copyWith(Changes changes) const;

    // None until the first successful load.
    std::optional<ClientSupervisorTaskDraft> draft = {};
    // The edited composition by user key: an agent is in the task exactly when its key is here.
    QHash<QString, SupervisorTaskAgentSettings> agentSettings = {};
    // Every row passing the searches: agents of the task first, then by name and key.
    QList<ClientSupervisorTaskEditorAgentRow> agentRows = {};
    QList<ClientSupervisorTaskEditorAgentRow> includedAgentRows = {};
    QList<ClientSupervisorTaskEditorAgentRow> availableAgentRows = {};
    QList<ClientSupervisorTaskEditorAgentGroup> includedAgentGroups = {};
    QList<ClientSupervisorTaskEditorAgentGroup> availableAgentGroups = {};
    // The unblocked queues other than this task, by title, then id.
    QList<DirectoryQueue> nextQueues = {};
    // The available side's search, as typed.
    QString search = {};
    QString includedSearch = {};
    int tabIndex = 0;
    bool loading = false;
    bool saving = false;
    bool fillingLoading = false;
    // Both statistics requests of the last filling load succeeded.
    bool fillingLoaded = false;
    std::optional<VexoClientFailure> fillingFailure = {};
    bool dirty = false;
    // Why the last save was refused.
    std::optional<QString> validationMessage = {};
    // Of the last load or save.
    std::optional<VexoClientFailure> failure = {};
};

class ClientSupervisorTaskEditorController {
public:
    using FailureReporter = std::function<void(const VexoClientFailure &)>;

    // Uses the bundle's directory and tasks. The queue id is trimmed: ArgumentError("Must not be
    // empty.", "queueId") when nothing is left.
    ClientSupervisorTaskEditorController(const ClientSupervisorDependencies &dependencies,
                                         FailureReporter onFailure, const QString &queueId);
    ~ClientSupervisorTaskEditorController();
    ClientSupervisorTaskEditorController(const ClientSupervisorTaskEditorController &) = delete;
    ClientSupervisorTaskEditorController &operator=(const ClientSupervisorTaskEditorController &) = delete;

    const QString &queueId() const;
    const ClientSupervisorTaskEditorState &state() const;
    async::Stream<ClientSupervisorTaskEditorState> states() const;

    // Follows the directory's snapshots, then completes with the first load.
    async::Future<void> start();
    // The load in flight, or a new one (none while saving). A successful load resets the whole
    // state: tab, searches and the filling statistics too.
    async::Future<void> load();
    // The statistics of every agent row for the filling view: the load in flight for the current
    // editor load, or a new one; nothing once loaded.
    async::Future<void> loadFilling();

    void updateDraft(ClientSupervisorTaskDraft draft);
    // 0 or 1.
    void setTab(int index);
    void setSearch(const QString &text);
    void setIncludedSearch(const QString &text);
    void clearSearches();

    // Composition edits: only agents of the managed departments that the directory does not list
    // as blocked are added, removed or changed; the others are left as they are.
    // Added agents start neither managed nor paused, with priority 1 and plan 0.
    void setAgentsIncluded(const QStringList &userIds, bool included);
    // Only for an agent already in the task.
    void setAgentSettings(const QString &userId, SupervisorTaskAgentSettings settings);
    void setIncludedEditableAgentsManaged(bool managed);
    // Active: not paused.
    void setIncludedEditableAgentsActive(bool active);
    // The editable part of the composition becomes exactly the editable agents imported.
    void applyImportedAgents(const QMap<QString, SupervisorTaskAgentSettings> &imported);

    // Every editable row, in or out of the task, both searches ignored, in the rows' order.
    QList<ClientSupervisorTaskEditorAgentRow> editableAgentRows() const;
    void reportInvalidDurationFormat();
    // True only when both the settings and the agents were saved; false without a request when
    // nothing changed or a rule is broken (its message in the state).
    async::Future<bool> save();
    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
