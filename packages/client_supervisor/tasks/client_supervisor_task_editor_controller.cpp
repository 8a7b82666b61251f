#include "client_supervisor/tasks/client_supervisor_task_editor_controller.h"

#include <algorithm>
#include <utility>

#include "platform/async/single_flight.h"
#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_client_contracts/directory/directory_repository.h"
#include "vexo_client_contracts/supervisor/supervisor_tasks_repository.h"

namespace vexo {
namespace {

using State = ClientSupervisorTaskEditorState;
using Row = ClientSupervisorTaskEditorAgentRow;
using Group = ClientSupervisorTaskEditorAgentGroup;
using Composition = QHash<QString, SupervisorTaskAgentSettings>;
using TaskStats = QHash<QString, SupervisorTaskAgent>;
using GlobalStats = QHash<QString, SupervisorTaskGlobalAgentStat>;

// A department path holds at most this many titles; a longer chain, like a loop, is cut.
constexpr int maximumPathTitles = 32;

const QString pathSeparator = QStringLiteral(" / ");
const QString pathCutMark = QStringLiteral("…");
const QString departmentGroupPrefix = QStringLiteral("department:");
const QString noDepartmentGroup = QStringLiteral("special:no-department");
const QString missingDirectoryGroup = QStringLiteral("special:missing-directory");

// What an agent added to the task starts with.
constexpr SupervisorTaskAgentSettings addedAgentSettings{
    .managed = false, .paused = false, .priority = 1, .planSuccessfulCalls = 0};

// One directory user prepared for rows, sorting, grouping and searching.
struct DirectoryUserEntry {
    QString userId = {};
    QString userKey = {};
    QString name = {};
    QString nameKey = {};
    std::optional<QString> departmentId = {};
    std::optional<QString> departmentKey = {};
    QString departmentTitle = {};
    QString departmentPath = {};
    QString pathKey = {};
    QString groupKey = {};
    bool blocked = false;
};

struct QueueEntry {
    DirectoryQueue queue = {};
    QString titleKey = {};
    QString idKey = {};
};

// What one directory snapshot gives every rebuild of the rows.
struct DirectoryCache {
    DirectorySnapshot snapshot = {};
    QList<DirectoryUserEntry> users = {};
    QSet<QString> userKeys = {};
    QList<DirectoryQueue> nextQueues = {};
};

// A row with the keys it is sorted, grouped and searched by.
struct AgentEntry {
    Row row = {};
    QString userKey = {};
    QString nameKey = {};
    std::optional<QString> departmentKey = {};
    QString groupKey = {};
    QString pathKey = {};
};

struct AgentGroupBuilder {
    std::optional<QString> departmentId = {};
    QString departmentTitle = {};
    QString departmentPath = {};
    QString groupKey = {};
    QString pathKey = {};
    QList<const AgentEntry *> entries = {};
};

struct DirectoryView {
    QList<Row> agentRows = {};
    QList<Row> includedAgentRows = {};
    QList<Row> availableAgentRows = {};
    QList<Group> includedAgentGroups = {};
    QList<Group> availableAgentGroups = {};
    QList<DirectoryQueue> nextQueues = {};
};

// The titles from `key` up through the parents, topmost first, "…" first when a loop or the
// length limit cut the walk.
QString departmentPath(const QHash<QString, DirectoryDepartment> &departments, const QString &key) {
    QStringList titles;
    QSet<QString> visited;
    std::optional<QString> next = key;
    bool cut = false;
    while (titles.size() < maximumPathTitles && next) {
        if (visited.contains(*next)) {
            cut = true;
            break;
        }
        visited.insert(*next);
        const auto department = departments.constFind(*next);
        if (department == departments.cend()) {
            next.reset();
            break;
        }
        titles.append(department->title);
        const QString parentKey = canonicalId(department->parentId.value_or(QString()));
        next = parentKey.isEmpty() ? std::nullopt : std::optional(parentKey);
    }
    if (titles.size() == maximumPathTitles && next) cut = true;
    std::reverse(titles.begin(), titles.end());
    if (cut) titles.prepend(pathCutMark);
    return titles.join(pathSeparator);
}

DirectoryCache buildDirectoryCache(const DirectorySnapshot &snapshot, const QString &taskQueueKey) {
    DirectoryCache cache{.snapshot = snapshot};

    QHash<QString, DirectoryDepartment> departments;
    for (const DirectoryDepartment &department : snapshot.departments().values())
        departments.insert(canonicalId(department.id), department);
    // Each department's path and its lower-cased form, once for all its users.
    QHash<QString, std::pair<QString, QString>> paths;
    paths.reserve(departments.size());
    for (auto it = departments.cbegin(); it != departments.cend(); ++it) {
        QString path = departmentPath(departments, it.key());
        QString pathKey = text::toLowerCase(path);
        paths.insert(it.key(), {std::move(path), std::move(pathKey)});
    }

    const QString noDepartmentTitle = QString::fromUtf8(clientSupervisorTaskEditorNoDepartmentTitle);
    const QString noDepartmentPathKey = text::toLowerCase(noDepartmentTitle);
    cache.users.reserve(snapshot.users().size());
    for (const DirectoryUser &user : snapshot.users().values()) {
        DirectoryUserEntry entry;
        const QString departmentText = text::trim(user.departmentId.value_or(QString()));
        const QString departmentKey = text::toLowerCase(departmentText);
        const auto department = departments.constFind(departmentKey);
        if (!departmentKey.isEmpty() && department != departments.cend()) {
            entry.departmentId = department->id;
            entry.departmentTitle = department->title;
            const auto &[path, pathKey] = *paths.constFind(departmentKey);
            entry.departmentPath = path;
            entry.pathKey = pathKey;
        } else if (!departmentText.isEmpty()) {
            entry.departmentId = departmentText;
            entry.departmentTitle =
                QString::fromUtf8(clientSupervisorTaskEditorUnknownDepartmentTitle) + departmentText + u')';
            entry.departmentPath = entry.departmentTitle;
            entry.pathKey = text::toLowerCase(entry.departmentPath);
        } else {
            entry.departmentTitle = noDepartmentTitle;
            entry.departmentPath = noDepartmentTitle;
            entry.pathKey = noDepartmentPathKey;
        }
        entry.userId = user.id;
        entry.userKey = canonicalId(user.id);
        entry.name = user.name;
        entry.nameKey = text::toLowerCase(user.name);
        if (!departmentKey.isEmpty()) entry.departmentKey = departmentKey;
        entry.groupKey = departmentKey.isEmpty() ? noDepartmentGroup : departmentGroupPrefix + departmentKey;
        entry.blocked = user.blocked;
        cache.userKeys.insert(entry.userKey);
        cache.users.append(std::move(entry));
    }

    QList<QueueEntry> queues;
    for (const DirectoryQueue &queue : snapshot.queues().values()) {
        if (queue.blocked || canonicalId(queue.id) == taskQueueKey) continue;
        queues.append({queue, text::toLowerCase(queue.title), text::toLowerCase(queue.id)});
    }
    std::stable_sort(queues.begin(), queues.end(), [](const QueueEntry &a, const QueueEntry &b) {
        if (const int byTitle = text::compareCodeUnits(a.titleKey, b.titleKey)) return byTitle < 0;
        return text::compareCodeUnits(a.idKey, b.idKey) < 0;
    });
    cache.nextQueues.reserve(queues.size());
    for (QueueEntry &queue : queues) cache.nextQueues.append(std::move(queue.queue));
    return cache;
}

bool isEditable(const DirectoryUserEntry &user, const QSet<QString> &managedDepartments) {
    return !user.blocked && user.departmentKey && managedDepartments.contains(*user.departmentKey);
}

template <class Stats>
auto statOf(const Stats &stats, const QString &key) -> std::optional<typename Stats::mapped_type> {
    const auto found = stats.constFind(key);
    if (found == stats.cend()) return std::nullopt;
    return *found;
}

// Every row of the composition and of the editable directory users, before any search, in the
// directory's order with the agents it lacks after them.
QList<AgentEntry> collectEntries(const DirectoryCache &cache, const Composition &composition,
                                 const QSet<QString> &managedDepartments, const TaskStats &taskStats,
                                 const GlobalStats &globalStats) {
    QList<AgentEntry> entries;
    entries.reserve(composition.size() + cache.users.size() / 4);
    for (const DirectoryUserEntry &user : cache.users) {
        const auto settings = composition.constFind(user.userKey);
        const bool editable = isEditable(user, managedDepartments);
        if (settings == composition.cend() && !editable) continue;
        entries.append(
            {.row = {.userId = user.userId,
                     .displayName = user.name,
                     .departmentId = user.departmentId,
                     .departmentTitle = user.departmentTitle,
                     .departmentPath = user.departmentPath,
                     .editable = editable,
                     .settings = settings == composition.cend() ? std::nullopt : std::optional(*settings),
                     .taskStat = statOf(taskStats, user.userKey),
                     .globalStat = statOf(globalStats, user.userKey)},
             .userKey = user.userKey,
             .nameKey = user.nameKey,
             .departmentKey = user.departmentKey,
             .groupKey = user.groupKey,
             .pathKey = user.pathKey});
    }
    const QString missingTitle = QString::fromUtf8(clientSupervisorTaskEditorMissingDirectoryTitle);
    const QString missingPathKey = text::toLowerCase(missingTitle);
    for (auto it = composition.cbegin(); it != composition.cend(); ++it) {
        if (cache.userKeys.contains(it.key())) continue;
        entries.append({.row = {.userId = it.key(),
                                .displayName = it.key(),
                                .departmentTitle = missingTitle,
                                .departmentPath = missingTitle,
                                .settings = it.value(),
                                .taskStat = statOf(taskStats, it.key()),
                                .globalStat = statOf(globalStats, it.key())},
                        .userKey = it.key(),
                        .nameKey = it.key(),
                        .groupKey = missingDirectoryGroup,
                        .pathKey = missingPathKey});
    }
    return entries;
}

// The flat order: agents of the task first, then by name, then by key.
bool flatOrder(const AgentEntry &a, const AgentEntry &b) {
    const bool aIncluded = a.row.settings.has_value();
    if (aIncluded != b.row.settings.has_value()) return aIncluded;
    if (const int byName = text::compareCodeUnits(a.nameKey, b.nameKey)) return byName < 0;
    return text::compareCodeUnits(a.userKey, b.userKey) < 0;
}

bool matches(const AgentEntry &entry, const QString &query) {
    return query.isEmpty() || entry.nameKey.contains(query) || entry.pathKey.contains(query) ||
           (entry.departmentKey && entry.departmentKey->contains(query)) || entry.userKey.contains(query);
}

// The side's entries, already in flat order, gathered by department.
QList<Group> groupsOf(const QList<const AgentEntry *> &side,
                      const QHash<QString, QSet<QString>> &editableIds) {
    QList<AgentGroupBuilder> builders;
    QHash<QString, qsizetype> byKey;
    for (const AgentEntry *entry : side) {
        const auto found = byKey.constFind(entry->groupKey);
        if (found != byKey.cend()) {
            builders[*found].entries.append(entry);
            continue;
        }
        byKey.insert(entry->groupKey, builders.size());
        builders.append({.departmentId = entry->row.departmentId,
                         .departmentTitle = entry->row.departmentTitle,
                         .departmentPath = entry->row.departmentPath,
                         .groupKey = entry->groupKey,
                         .pathKey = entry->pathKey,
                         .entries = {entry}});
    }
    // The builders stay in place; only pointers to them are sorted.
    QList<const AgentGroupBuilder *> ordered;
    ordered.reserve(builders.size());
    for (const AgentGroupBuilder &builder : std::as_const(builders)) ordered.append(&builder);
    std::sort(ordered.begin(), ordered.end(), [](const AgentGroupBuilder *a, const AgentGroupBuilder *b) {
        if (const int byPath = text::compareCodeUnits(a->pathKey, b->pathKey)) return byPath < 0;
        return text::compareCodeUnits(a->groupKey, b->groupKey) < 0;
    });
    QList<Group> groups;
    groups.reserve(ordered.size());
    for (const AgentGroupBuilder *builder : std::as_const(ordered)) {
        Group group{.departmentId = builder->departmentId,
                    .title = builder->departmentPath,
                    .editableUserIds = editableIds.value(builder->groupKey)};
        group.rows.reserve(builder->entries.size());
        for (const AgentEntry *entry : builder->entries) group.rows.append(entry->row);
        groups.append(std::move(group));
    }
    return groups;
}

DirectoryView buildView(QList<AgentEntry> entries, const DirectoryCache &cache, const QString &search,
                        const QString &includedSearch) {
    QHash<QString, QSet<QString>> includedEditable;
    QHash<QString, QSet<QString>> availableEditable;
    for (const AgentEntry &entry : std::as_const(entries)) {
        if (!entry.row.editable) continue;
        (entry.row.settings ? includedEditable : availableEditable)[entry.groupKey].insert(entry.userKey);
    }

    const QString availableQuery = text::toLowerCase(text::trim(search));
    const QString includedQuery = text::toLowerCase(text::trim(includedSearch));
    QList<const AgentEntry *> passing;
    passing.reserve(entries.size());
    for (const AgentEntry &entry : std::as_const(entries)) {
        if (matches(entry, entry.row.settings ? includedQuery : availableQuery)) passing.append(&entry);
    }
    std::stable_sort(passing.begin(), passing.end(),
                     [](const AgentEntry *a, const AgentEntry *b) { return flatOrder(*a, *b); });

    DirectoryView view;
    QList<const AgentEntry *> included;
    QList<const AgentEntry *> available;
    view.agentRows.reserve(passing.size());
    for (const AgentEntry *entry : std::as_const(passing)) {
        view.agentRows.append(entry->row);
        if (entry->row.settings) {
            view.includedAgentRows.append(entry->row);
            included.append(entry);
        } else {
            view.availableAgentRows.append(entry->row);
            available.append(entry);
        }
    }
    view.includedAgentGroups = groupsOf(included, includedEditable);
    view.availableAgentGroups = groupsOf(available, availableEditable);
    view.nextQueues = cache.nextQueues;
    return view;
}

void addView(State::Changes &changes, DirectoryView view) {
    changes.agentRows = std::move(view.agentRows);
    changes.includedAgentRows = std::move(view.includedAgentRows);
    changes.availableAgentRows = std::move(view.availableAgentRows);
    changes.includedAgentGroups = std::move(view.includedAgentGroups);
    changes.availableAgentGroups = std::move(view.availableAgentGroups);
    changes.nextQueues = std::move(view.nextQueues);
}

SupervisorTaskAgentSettingsEntries entriesOf(const Composition &composition) {
    SupervisorTaskAgentSettingsEntries entries;
    entries.reserve(composition.size());
    for (auto it = composition.cbegin(); it != composition.cend(); ++it)
        entries.append({it.key(), it.value()});
    return entries;
}

}  // namespace

ClientSupervisorTaskEditorState ClientSupervisorTaskEditorState::copyWith(Changes changes) const {
    ClientSupervisorTaskEditorState next = *this;
    if (changes.draft) next.draft = std::move(changes.draft);
    if (changes.agentSettings) next.agentSettings = std::move(*changes.agentSettings);
    if (changes.agentRows) next.agentRows = std::move(*changes.agentRows);
    if (changes.includedAgentRows) next.includedAgentRows = std::move(*changes.includedAgentRows);
    if (changes.availableAgentRows) next.availableAgentRows = std::move(*changes.availableAgentRows);
    if (changes.includedAgentGroups) next.includedAgentGroups = std::move(*changes.includedAgentGroups);
    if (changes.availableAgentGroups) next.availableAgentGroups = std::move(*changes.availableAgentGroups);
    if (changes.nextQueues) next.nextQueues = std::move(*changes.nextQueues);
    if (changes.search) next.search = std::move(*changes.search);
    if (changes.includedSearch) next.includedSearch = std::move(*changes.includedSearch);
    if (changes.tabIndex) next.tabIndex = *changes.tabIndex;
    if (changes.loading) next.loading = *changes.loading;
    if (changes.saving) next.saving = *changes.saving;
    if (changes.fillingLoading) next.fillingLoading = *changes.fillingLoading;
    if (changes.fillingLoaded) next.fillingLoaded = *changes.fillingLoaded;
    if (changes.dirty) next.dirty = *changes.dirty;
    if (changes.clearFillingFailure) {
        next.fillingFailure.reset();
    } else if (changes.fillingFailure) {
        next.fillingFailure = std::move(changes.fillingFailure);
    }
    if (changes.clearValidation) {
        next.validationMessage.reset();
    } else if (changes.validationMessage) {
        next.validationMessage = std::move(changes.validationMessage);
    }
    if (changes.clearFailure) {
        next.failure.reset();
    } else if (changes.failure) {
        next.failure = std::move(changes.failure);
    }
    return next;
}

struct ClientSupervisorTaskEditorController::Impl {
    Impl(const ClientSupervisorDependencies &dependencies, FailureReporter onFailure, QString queueId)
        : queueId(std::move(queueId)),
          queueKey(text::toLowerCase(this->queueId)),
          directory(dependencies.directory),
          repository(dependencies.tasks),
          onFailure(std::move(onFailure)),
          states(async::StreamController<State>::replayLatest(async::Delivery::synchronous, State{})) {}

    QString queueId;
    QString queueKey;
    std::shared_ptr<DirectoryRepository> directory;
    std::shared_ptr<SupervisorTasksRepository> repository;
    FailureReporter onFailure;
    async::StreamSubscription directorySubscription;
    // As last loaded or saved; none before the first load.
    std::optional<ClientSupervisorTaskDraft> baselineDraft;
    Composition baselineAgentSettings;
    QSet<QString> managedDepartmentKeys;
    TaskStats taskAgentStats;
    GlobalStats globalAgentStats;
    std::optional<DirectoryCache> directoryCache;
    bool started = false;
    bool disposed = false;
    async::SingleFlight<void> pendingLoad;
    async::SingleFlight<void> pendingFillingLoad;
    // The editor load the pending filling load belongs to.
    qint64 pendingFillingGeneration = -1;
    qint64 loadGeneration = 0;

    State state;
    async::StreamController<State> states;

    void update(State::Changes changes) {
        if (disposed) return;
        state = state.copyWith(std::move(changes));
        states.add(state);
    }

    // Built again only when the directory holds another revision than the one it was built from.
    const DirectoryCache &cache() {
        const DirectorySnapshot current = directory ? directory->snapshot() : DirectorySnapshot();
        if (!directoryCache || directoryCache->snapshot.revision() != current.revision())
            directoryCache = buildDirectoryCache(current, queueKey);
        return *directoryCache;
    }

    QList<AgentEntry> entries(const Composition &composition) {
        return collectEntries(cache(), composition, managedDepartmentKeys, taskAgentStats, globalAgentStats);
    }

    DirectoryView view(const Composition &composition, const QString &search, const QString &includedSearch) {
        const DirectoryCache &current = cache();
        return buildView(entries(composition), current, search, includedSearch);
    }

    // The keys of the directory users this supervisor may change, as the directory holds them now.
    QSet<QString> editableKeys() {
        QSet<QString> keys;
        for (const DirectoryUserEntry &user : cache().users)
            if (isEditable(user, managedDepartmentKeys)) keys.insert(user.userKey);
        return keys;
    }

    bool isDirty(const std::optional<ClientSupervisorTaskDraft> &draft,
                 const Composition &composition) const {
        return draft != baselineDraft || composition != baselineAgentSettings;
    }

    void rebuildRows() {
        State::Changes changes;
        addView(changes, view(state.agentSettings, state.search, state.includedSearch));
        update(std::move(changes));
    }

    void applyComposition(Composition composition) {
        State::Changes changes{.dirty = isDirty(state.draft, composition), .clearValidation = true};
        addView(changes, view(composition, state.search, state.includedSearch));
        changes.agentSettings = std::move(composition);
        update(std::move(changes));
    }

    void report(const VexoClientFailure &failure) {
        // The callback may dispose of the controller: nothing is touched after it.
        if (const FailureReporter reporter = onFailure) reporter(failure);
    }

    bool stale(qint64 generation) const { return disposed || generation != loadGeneration; }

    static async::Future<void> runLoad(std::shared_ptr<Impl> self);
    static async::Future<void> runFillingLoad(std::shared_ptr<Impl> self, qint64 generation);
    static async::Future<bool> runSave(std::shared_ptr<Impl> self, ClientSupervisorTaskDraft draft,
                                       SupervisorTaskSettings settings, Composition composition);
};

async::Future<void> ClientSupervisorTaskEditorController::Impl::runLoad(std::shared_ptr<Impl> self) {
    if (self->disposed || self->state.saving) co_return;
    const qint64 generation = ++self->loadGeneration;
    self->update({.loading = true, .clearFailure = true});

    auto request = self->repository->loadEditor(self->queueId);
    const VexoClientResult<SupervisorTaskEditorSnapshot> result = co_await std::move(request);
    if (self->stale(generation)) co_return;

    if (result.isFailure()) {
        self->update({.loading = false, .failure = result.failure()});
        self->report(result.failure());
        co_return;
    }
    const SupervisorTaskEditorSnapshot &snapshot = result.value();
    if (text::toLowerCase(snapshot.queueId()) != self->queueKey) {
        self->update({.loading = false});
        co_return;
    }
    const auto draft = ClientSupervisorTaskDraft::fromSettings(snapshot.settings());
    self->baselineDraft = draft;
    self->baselineAgentSettings = snapshot.agentSettings();
    self->managedDepartmentKeys = snapshot.departmentIds();
    self->taskAgentStats.clear();
    self->globalAgentStats.clear();
    State::Changes changes{.draft = draft,
                           .agentSettings = snapshot.agentSettings(),
                           .search = QString(),
                           .includedSearch = QString(),
                           .tabIndex = 0,
                           .loading = false,
                           .saving = false,
                           .fillingLoading = false,
                           .fillingLoaded = false,
                           .dirty = false,
                           .clearFailure = true,
                           .clearFillingFailure = true,
                           .clearValidation = true};
    addView(changes, self->view(snapshot.agentSettings(), QString(), QString()));
    self->update(std::move(changes));
}

async::Future<void> ClientSupervisorTaskEditorController::Impl::runFillingLoad(std::shared_ptr<Impl> self,
                                                                               qint64 generation) {
    if (self->stale(generation)) co_return;
    QSet<QString> keys;
    for (const AgentEntry &entry : self->entries(self->state.agentSettings))
        if (!entry.userKey.isEmpty()) keys.insert(entry.userKey);
    QStringList ids(keys.cbegin(), keys.cend());
    std::sort(ids.begin(), ids.end(),
              [](const QString &a, const QString &b) { return text::compareCodeUnits(a, b) < 0; });

    self->update({.fillingLoading = true, .clearFillingFailure = true});
    auto agentsRequest = self->repository->loadAgents(self->queueId);
    auto statsRequest = self->repository->loadGlobalAgentStats(std::move(ids));
    const VexoClientResult<SupervisorTaskAgentsSnapshot> agents = co_await std::move(agentsRequest);
    if (self->stale(generation)) {
        statsRequest.ignore();
        co_return;
    }
    const VexoClientResult<SupervisorTaskGlobalAgentStatsSnapshot> stats = co_await std::move(statsRequest);
    if (self->stale(generation)) co_return;

    std::optional<VexoClientFailure> failure;
    if (agents.isFailure()) {
        failure = agents.failure();
    } else if (text::toLowerCase(agents.value().queueId()) != self->queueKey) {
        failure = VexoClientFailure(QStringLiteral("response_queue_mismatch"),
                                    QStringLiteral("Статистика получена для другой задачи."),
                                    QStringLiteral("supervisor.tasks.list_agents"),
                                    QStringLiteral("supervisor.tasks"));
    } else {
        self->taskAgentStats = agents.value().agentsByUserId();
    }
    if (stats.isSuccess()) {
        self->globalAgentStats = stats.value().statsByUserId();
    } else if (!failure) {
        failure = stats.failure();
    }

    State::Changes changes{.fillingLoading = false, .fillingLoaded = !failure};
    if (failure) {
        changes.fillingFailure = std::move(failure);
    } else {
        changes.clearFillingFailure = true;
    }
    addView(changes, self->view(self->state.agentSettings, self->state.search, self->state.includedSearch));
    self->update(std::move(changes));
}

async::Future<bool> ClientSupervisorTaskEditorController::Impl::runSave(std::shared_ptr<Impl> self,
                                                                        ClientSupervisorTaskDraft draft,
                                                                        SupervisorTaskSettings settings,
                                                                        Composition composition) {
    auto request = self->repository->save(
        SupervisorTaskSaveRequest(self->queueId, std::move(settings), entriesOf(composition)));
    const VexoClientResult<void> result = co_await std::move(request);
    if (self->disposed) co_return false;
    if (result.isFailure()) {
        self->update({.saving = false, .failure = result.failure()});
        self->report(result.failure());
        co_return false;
    }
    self->baselineDraft = std::move(draft);
    self->baselineAgentSettings = self->state.agentSettings;
    self->update({.saving = false, .dirty = false});
    co_return true;
}

ClientSupervisorTaskEditorController::ClientSupervisorTaskEditorController(
    const ClientSupervisorDependencies &dependencies, FailureReporter onFailure, const QString &queueId) {
    QString trimmed = text::trim(queueId);
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("queueId"));
    impl_ = std::make_shared<Impl>(dependencies, std::move(onFailure), std::move(trimmed));
}

ClientSupervisorTaskEditorController::~ClientSupervisorTaskEditorController() {
    dispose();
}

const QString &ClientSupervisorTaskEditorController::queueId() const {
    return impl_->queueId;
}

const ClientSupervisorTaskEditorState &ClientSupervisorTaskEditorController::state() const {
    return impl_->state;
}

async::Stream<ClientSupervisorTaskEditorState> ClientSupervisorTaskEditorController::states() const {
    return impl_->states.stream();
}

async::Future<void> ClientSupervisorTaskEditorController::start() {
    const auto &self = impl_;
    if (self->disposed) return async::Future<void>::completed();
    if (!self->started && self->directory) {
        self->started = true;
        self->directorySubscription = self->directory->snapshots().listen(
            [weak = std::weak_ptr<Impl>(self)](const DirectorySnapshot &) {
                const auto alive = weak.lock();
                if (alive && !alive->disposed) alive->rebuildRows();
            });
    }
    return load();
}

async::Future<void> ClientSupervisorTaskEditorController::load() {
    const auto &self = impl_;
    if (self->disposed) return async::Future<void>::completed();
    return self->pendingLoad.run([self] { return Impl::runLoad(self); });
}

async::Future<void> ClientSupervisorTaskEditorController::loadFilling() {
    const auto &self = impl_;
    if (self->disposed || !self->state.draft || self->state.fillingLoaded)
        return async::Future<void>::completed();
    const qint64 generation = self->loadGeneration;
    if (self->pendingFillingGeneration != generation) {
        // A filling load of an older editor load may still run: it drops its own results, and
        // this load does not wait for it.
        self->pendingFillingLoad = async::SingleFlight<void>();
        self->pendingFillingGeneration = generation;
    }
    return self->pendingFillingLoad.run(
        [self, generation] { return Impl::runFillingLoad(self, generation); });
}

void ClientSupervisorTaskEditorController::updateDraft(ClientSupervisorTaskDraft draft) {
    const auto &self = impl_;
    if (self->disposed || self->state.saving) return;
    const bool dirty = self->isDirty(draft, self->state.agentSettings);
    self->update({.draft = std::move(draft), .dirty = dirty, .clearValidation = true});
}

void ClientSupervisorTaskEditorController::setTab(int index) {
    const auto &self = impl_;
    if (self->disposed || index == self->state.tabIndex || index < 0 || index > 1) return;
    self->update({.tabIndex = index});
}

void ClientSupervisorTaskEditorController::setSearch(const QString &text) {
    const auto &self = impl_;
    if (self->disposed || text == self->state.search) return;
    State::Changes changes{.search = text};
    addView(changes, self->view(self->state.agentSettings, text, self->state.includedSearch));
    self->update(std::move(changes));
}

void ClientSupervisorTaskEditorController::setIncludedSearch(const QString &text) {
    const auto &self = impl_;
    if (self->disposed || text == self->state.includedSearch) return;
    State::Changes changes{.includedSearch = text};
    addView(changes, self->view(self->state.agentSettings, self->state.search, text));
    self->update(std::move(changes));
}

void ClientSupervisorTaskEditorController::clearSearches() {
    const auto &self = impl_;
    if (self->disposed || (self->state.search.isEmpty() && self->state.includedSearch.isEmpty())) return;
    State::Changes changes{.search = QString(), .includedSearch = QString()};
    addView(changes, self->view(self->state.agentSettings, QString(), QString()));
    self->update(std::move(changes));
}

void ClientSupervisorTaskEditorController::setAgentsIncluded(const QStringList &userIds, bool included) {
    const auto &self = impl_;
    if (self->disposed || self->state.saving) return;
    const QSet<QString> editable = self->editableKeys();
    Composition composition = self->state.agentSettings;
    bool changed = false;
    for (const QString &userId : userIds) {
        const QString key = canonicalId(userId);
        if (key.isEmpty() || !editable.contains(key)) continue;
        if (!included) {
            changed = composition.remove(key) > 0 || changed;
        } else if (!composition.contains(key)) {
            composition.insert(key, addedAgentSettings);
            changed = true;
        }
    }
    if (changed) self->applyComposition(std::move(composition));
}

void ClientSupervisorTaskEditorController::setAgentSettings(const QString &userId,
                                                            SupervisorTaskAgentSettings settings) {
    const auto &self = impl_;
    if (self->disposed || self->state.saving) return;
    const QString key = canonicalId(userId);
    const auto current = self->state.agentSettings.constFind(key);
    if (current == self->state.agentSettings.cend() || *current == settings ||
        !self->editableKeys().contains(key))
        return;
    Composition composition = self->state.agentSettings;
    composition.insert(key, settings);
    self->applyComposition(std::move(composition));
}

namespace {

// Sets one flag of every editable agent in the composition; false when none differed.
template <class Set>
bool setForEditable(Composition &composition, const QSet<QString> &editable, Set set) {
    bool changed = false;
    for (auto it = composition.begin(); it != composition.end(); ++it) {
        if (!editable.contains(canonicalId(it.key()))) continue;
        SupervisorTaskAgentSettings next = it.value();
        set(next);
        if (next == it.value()) continue;
        it.value() = next;
        changed = true;
    }
    return changed;
}

}  // namespace

void ClientSupervisorTaskEditorController::setIncludedEditableAgentsManaged(bool managed) {
    const auto &self = impl_;
    if (self->disposed || self->state.saving) return;
    Composition composition = self->state.agentSettings;
    if (setForEditable(composition, self->editableKeys(),
                       [managed](SupervisorTaskAgentSettings &agent) { agent.managed = managed; }))
        self->applyComposition(std::move(composition));
}

void ClientSupervisorTaskEditorController::setIncludedEditableAgentsActive(bool active) {
    const auto &self = impl_;
    if (self->disposed || self->state.saving) return;
    Composition composition = self->state.agentSettings;
    if (setForEditable(composition, self->editableKeys(),
                       [active](SupervisorTaskAgentSettings &agent) { agent.paused = !active; }))
        self->applyComposition(std::move(composition));
}

void ClientSupervisorTaskEditorController::applyImportedAgents(
    const QMap<QString, SupervisorTaskAgentSettings> &imported) {
    const auto &self = impl_;
    if (self->disposed || self->state.saving || !self->state.draft) return;
    const QSet<QString> editable = self->editableKeys();
    Composition composition;
    for (auto it = self->state.agentSettings.cbegin(); it != self->state.agentSettings.cend(); ++it)
        if (!editable.contains(canonicalId(it.key()))) composition.insert(it.key(), it.value());
    for (auto it = imported.cbegin(); it != imported.cend(); ++it) {
        const QString key = canonicalId(it.key());
        if (!key.isEmpty() && editable.contains(key)) composition.insert(key, it.value());
    }
    self->applyComposition(std::move(composition));
}

QList<ClientSupervisorTaskEditorAgentRow> ClientSupervisorTaskEditorController::editableAgentRows() const {
    const auto &self = impl_;
    if (self->disposed || !self->state.draft) return {};
    QList<AgentEntry> entries = self->entries(self->state.agentSettings);
    entries.removeIf([](const AgentEntry &entry) { return !entry.row.editable; });
    std::stable_sort(entries.begin(), entries.end(), flatOrder);
    QList<Row> rows;
    rows.reserve(entries.size());
    for (AgentEntry &entry : entries) rows.append(std::move(entry.row));
    return rows;
}

void ClientSupervisorTaskEditorController::reportInvalidDurationFormat() {
    const auto &self = impl_;
    if (self->disposed || self->state.saving) return;
    self->update({.validationMessage = QString::fromUtf8(clientSupervisorTaskEditorInvalidDurationMessage)});
}

async::Future<bool> ClientSupervisorTaskEditorController::save() {
    const auto &self = impl_;
    // Nothing is saved before a load: there is nothing the edits could be measured against.
    if (self->disposed || self->state.saving || !self->state.dirty || !self->baselineDraft)
        return async::Future<bool>::completed(false);
    if (auto message = validateTaskDraft(self->state.draft, self->state.agentSettings)) {
        self->update({.validationMessage = std::move(message)});
        return async::Future<bool>::completed(false);
    }
    ClientSupervisorTaskDraft draft = *self->state.draft;
    SupervisorTaskSettings settings = settingsForSave(draft);
    self->update({.saving = true, .clearFailure = true, .clearValidation = true});
    return Impl::runSave(self, std::move(draft), std::move(settings), self->state.agentSettings);
}

void ClientSupervisorTaskEditorController::dispose() {
    const auto &self = impl_;
    if (self->disposed) return;
    self->disposed = true;
    self->directorySubscription.cancel().ignore();
    if (!self->states.isClosed()) self->states.close().ignore();
}

}  // namespace vexo
