#include "client_supervisor/call_limits/client_supervisor_call_limits_controller.h"

#include <QHash>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/async/single_flight.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_client_contracts/directory/directory_load_request.h"
#include "vexo_client_contracts/directory/directory_repository.h"
#include "vexo_client_contracts/supervisor/supervisor_call_limits.h"
#include "vexo_client_contracts/supervisor/supervisor_call_limits_repository.h"
#include "vexo_client_contracts/supervisor/supervisor_departments_repository.h"

namespace vexo {
namespace {

using State = ClientSupervisorCallLimitsState;
using Row = ClientSupervisorCallLimitRow;
using Group = ClientSupervisorCallLimitGroup;
using Limits = QHash<QString, std::optional<qint64>>;

// Deeper parent chains than this are cut: a path holds at most this many titles.
constexpr int maximumPathDepth = 64;

const QString outOfRangeMessage = QStringLiteral("Лимит должен быть целым числом от 0 до 2147483647.");
const QString accessChangedMessage = QStringLiteral(
    "Доступ к изменённым операторам изменился. Закройте редактор и откройте настройки заново.");

// One directory user, or a placeholder for a limit the directory lacks, prepared for sorting,
// grouping and searching.
struct LimitUser {
    DirectoryUser user;
    QString key;
    QString departmentKey;
    QString departmentTitle;
    QString nameKey;
    QString departmentTitleKey;
    QString searchText;
    qsizetype departmentOrder = 0;
};

LimitUser limitUser(DirectoryUser user, QString departmentTitle, qsizetype departmentOrder) {
    LimitUser prepared;
    prepared.key = canonicalId(user.id);
    prepared.departmentKey = canonicalId(user.departmentId.value_or(QString()));
    prepared.nameKey = text::toLowerCase(user.name);
    prepared.departmentTitleKey = text::toLowerCase(departmentTitle);
    prepared.searchText = text::toLowerCase(user.id + u'\n' + user.name + u'\n' +
                                            user.extension.value_or(QString()) + u'\n' + departmentTitle);
    prepared.departmentTitle = std::move(departmentTitle);
    prepared.departmentOrder = departmentOrder;
    prepared.user = std::move(user);
    return prepared;
}

int compareDefault(const LimitUser &a, const LimitUser &b) {
    if (a.departmentOrder != b.departmentOrder) return a.departmentOrder < b.departmentOrder ? -1 : 1;
    if (const int byName = text::compareCodeUnits(a.nameKey, b.nameKey)) return byName;
    return text::compareCodeUnits(a.key, b.key);
}

void sortDefault(QList<LimitUser> &users) {
    std::stable_sort(users.begin(), users.end(),
                     [](const LimitUser &a, const LimitUser &b) { return compareDefault(a, b) < 0; });
}

bool inRange(const std::optional<qint64> &limit) {
    return !limit || (*limit >= 0 && *limit <= supervisorCallLimitMaximum);
}

bool sameSnapshot(const DirectorySnapshot &a, const DirectorySnapshot &b) {
    const auto &x = a.parts();
    const auto &y = b.parts();
    return a.revision() == b.revision() && x.users == y.users && x.departments == y.departments &&
           x.queues == y.queues && x.inboundCampaigns == y.inboundCampaigns &&
           x.outboundCampaigns == y.outboundCampaigns && x.customers == y.customers;
}

// The keys whose presence or value differs between the two maps.
QSet<QString> changedKeys(const Limits &loaded, const Limits &edited) {
    QSet<QString> changed;
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
        const auto other = edited.constFind(it.key());
        if (other == edited.cend() || *other != it.value()) changed.insert(it.key());
    }
    for (auto it = edited.cbegin(); it != edited.cend(); ++it)
        if (!loaded.contains(it.key())) changed.insert(it.key());
    return changed;
}

const QStringList overviewColumns = {QStringLiteral("operator"), QStringLiteral("name"),
                                     QStringLiteral("department"), QStringLiteral("calls"),
                                     QStringLiteral("limit")};

}  // namespace

struct ClientSupervisorCallLimitsController::Impl {
    Impl(const ClientSupervisorDependencies &dependencies, bool editMode, FailureReporter onFailure)
        : directoryRepository(dependencies.directory),
          departments(dependencies.departments),
          callLimits(dependencies.callLimits),
          editMode(editMode),
          onFailure(std::move(onFailure)),
          states(async::StreamController<State>::replayLatest(async::Delivery::synchronous, State{})) {}

    std::shared_ptr<DirectoryRepository> directoryRepository;
    std::shared_ptr<SupervisorDepartmentsRepository> departments;
    std::shared_ptr<SupervisorCallLimitsRepository> callLimits;
    bool editMode;
    FailureReporter onFailure;

    Limits loadedLimits;
    Limits editedLimits;
    QHash<QString, QString> storedUserIds;
    QHash<QString, qint64> callCounts;
    QHash<QString, LimitUser> usersByKey;
    QList<LimitUser> users;
    std::optional<QList<LimitUser>> listedUsers;
    std::optional<QSet<QString>> allowedDepartments;
    std::optional<DirectorySnapshot> directory;
    async::StreamSubscription directorySubscription;
    async::SingleFlight<void> inFlightLoad;
    async::SingleFlight<bool> inFlightSave;
    bool started = false;
    bool disposed = false;
    bool loading = false;
    bool saving = false;
    bool loaded = false;
    quint64 generation = 0;
    QString includedSearch;
    QString availableSearch;
    std::optional<QString> sortColumn;
    bool sortAscending = true;
    std::optional<DateTime> fetchedAt;
    std::optional<VexoClientFailure> failure;
    std::optional<QString> message;

    State state;
    async::StreamController<State> states;

    struct Operations;

    bool dirty() const { return !changedKeys(loadedLimits, editedLimits).isEmpty(); }

    bool isAllowed(const QString &key) const {
        if (!allowedDepartments) return false;
        const auto user = usersByKey.constFind(key);
        return user != usersByKey.cend() && allowedDepartments->contains(user->departmentKey);
    }

    bool editsRefused() const {
        return disposed || !editMode || !loaded || loading || saving || !allowedDepartments;
    }

    void report(const VexoClientFailure &reported) {
        failure = reported;
        if (onFailure) onFailure(reported);
    }

    void applyDirectory(const DirectorySnapshot &snapshot) {
        if (directory && (sameSnapshot(*directory, snapshot) || snapshot.revision() < directory->revision()))
            return;
        directory = snapshot;
        listedUsers.reset();

        QHash<QString, const DirectoryDepartment *> byKey;
        QStringList keys;
        for (const auto &department : snapshot.departments().values()) {
            const QString key = canonicalId(department.id);
            if (!byKey.contains(key)) keys.append(key);
            byKey.insert(key, &department);
        }
        // The parent's key, or none for a root.
        QHash<QString, std::optional<QString>> parents;
        QHash<QString, QStringList> children;
        QStringList roots;
        for (const QString &key : keys) {
            const QString parentKey = canonicalId(byKey.value(key)->parentId.value_or(QString()));
            if (byKey.contains(parentKey)) {
                parents.insert(key, parentKey);
                children[parentKey].append(key);
            } else {
                parents.insert(key, std::nullopt);
                roots.append(key);
            }
        }
        QHash<QString, QString> titleKeys;
        for (const QString &key : keys) titleKeys.insert(key, text::toLowerCase(byKey.value(key)->title));
        const auto byTitle = [&titleKeys](const QString &a, const QString &b) {
            if (const int order = text::compareCodeUnits(titleKeys.value(a), titleKeys.value(b)))
                return order < 0;
            return text::compareCodeUnits(a, b) < 0;
        };
        std::sort(roots.begin(), roots.end(), byTitle);
        for (auto &list : children) std::sort(list.begin(), list.end(), byTitle);

        // Pre-order over the tree, then whatever no root reaches (departments in a parent cycle).
        QHash<QString, qsizetype> order;
        const auto visit = [&](const QString &start) {
            std::vector<QString> stack{start};
            while (!stack.empty()) {
                const QString key = std::move(stack.back());
                stack.pop_back();
                if (order.contains(key)) continue;
                order.insert(key, order.size());
                const QStringList &below = children.value(key);
                for (auto it = below.crbegin(); it != below.crend(); ++it) stack.push_back(*it);
            }
        };
        for (const QString &root : roots) visit(root);
        for (const QString &key : keys) visit(key);

        QHash<QString, QString> paths;
        for (const QString &key : keys) {
            QStringList titles;
            QSet<QString> visited;
            std::optional<QString> current = key;
            while (current && byKey.contains(*current) && !visited.contains(*current) &&
                   visited.size() < maximumPathDepth) {
                visited.insert(*current);
                titles.prepend(byKey.value(*current)->title);
                current = parents.value(*current);
            }
            paths.insert(key, titles.join(QStringLiteral(" / ")));
        }

        QList<LimitUser> prepared;
        prepared.reserve(snapshot.users().size());
        for (const auto &user : snapshot.users().values()) {
            const QString departmentKey = canonicalId(user.departmentId.value_or(QString()));
            const auto path = paths.constFind(departmentKey);
            const bool known = user.departmentId && path != paths.cend();
            prepared.append(limitUser(
                user, known ? *path : QString::fromUtf8(clientSupervisorCallLimitsNoDepartmentTitle),
                known ? order.value(departmentKey) : order.size()));
        }
        sortDefault(prepared);
        users = std::move(prepared);
        usersByKey.clear();
        for (const auto &user : std::as_const(users)) usersByKey.insert(user.key, user);
    }

    const QList<LimitUser> &listed() {
        if (listedUsers) return *listedUsers;
        QList<LimitUser> list;
        if (loaded) {
            for (const auto &user : std::as_const(users))
                if (editedLimits.contains(user.key) ||
                    (allowedDepartments && allowedDepartments->contains(user.departmentKey)))
                    list.append(user);
            QList<LimitUser> placeholders;
            for (auto it = editedLimits.cbegin(); it != editedLimits.cend(); ++it) {
                if (usersByKey.contains(it.key())) continue;
                const QString id = storedUserIds.value(it.key(), it.key());
                placeholders.append(limitUser(
                    DirectoryUser{.id = id,
                                  .name = id,
                                  .departmentId = QString::fromUtf8(
                                      clientSupervisorCallLimitsMissingDirectoryDepartment)},
                    QString::fromUtf8(clientSupervisorCallLimitsMissingDirectoryTitle), users.size()));
            }
            sortDefault(placeholders);
            list.append(placeholders);
        }
        listedUsers = std::move(list);
        return *listedUsers;
    }

    Row rowOf(const LimitUser &user) const {
        return Row{.userId = user.user.id,
                   .displayName = user.user.name,
                   .departmentTitle = user.departmentTitle,
                   .callCount = callCounts.value(user.key, 0),
                   .limit = editedLimits.value(user.key),
                   .editable = isAllowed(user.key)};
    }

    int compareOverview(const LimitUser &a, const LimitUser &b) const {
        int result = 0;
        const QString &column = *sortColumn;
        if (column == u"operator" || column == u"name") {
            result = text::compareCodeUnits(a.nameKey, b.nameKey);
        } else if (column == u"department") {
            result = text::compareCodeUnits(a.departmentTitleKey, b.departmentTitleKey);
        } else {
            const auto value = [&](const LimitUser &user) {
                return column == u"calls" ? callCounts.value(user.key, 0)
                                          : editedLimits.value(user.key).value_or(0);
            };
            const qint64 x = value(a);
            const qint64 y = value(b);
            result = x == y ? 0 : (x < y ? -1 : 1);
        }
        if (result != 0) return sortAscending ? result : -result;
        return compareDefault(a, b);
    }

    QList<Group> groupsOf(const QList<const LimitUser *> &side, const QString &search) const {
        const QString query = text::toLowerCase(text::trim(search));
        QList<Group> groups;
        QHash<QString, qsizetype> indexByDepartment;
        QList<bool> matched;
        for (const LimitUser *user : side) {
            auto found = indexByDepartment.constFind(user->departmentKey);
            if (found == indexByDepartment.cend()) {
                found = indexByDepartment.insert(user->departmentKey, groups.size());
                groups.append(Group{.departmentId = user->departmentKey, .title = user->departmentTitle});
                matched.append(false);
            }
            Group &group = groups[*found];
            const bool editable = isAllowed(user->key);
            if (editable) group.editableUserIds.insert(user->user.id);
            if (query.isEmpty() || user->searchText.contains(query)) {
                group.rows.append(rowOf(*user));
                matched[*found] = true;
            }
        }
        QList<Group> shown;
        for (qsizetype i = 0; i < groups.size(); ++i)
            if (matched[i]) shown.append(std::move(groups[i]));
        return shown;
    }

    void publish() {
        if (disposed) return;
        const QList<LimitUser> &list = listed();
        State next;
        next.loading = loading;
        next.saving = saving;
        next.dirty = dirty();
        next.loaded = loaded;
        next.failure = failure;
        next.message = message;
        next.fetchedAt = fetchedAt;

        QList<const LimitUser *> included;
        QList<const LimitUser *> available;
        for (const auto &user : list) {
            if (editedLimits.contains(user.key))
                included.append(&user);
            else if (isAllowed(user.key))
                available.append(&user);
            if (isAllowed(user.key)) next.editableRows.append(rowOf(user));
        }
        QList<const LimitUser *> ordered = included;
        if (!editMode && sortColumn)
            std::stable_sort(ordered.begin(), ordered.end(), [this](const LimitUser *a, const LimitUser *b) {
                return compareOverview(*a, *b) < 0;
            });
        for (const LimitUser *user : std::as_const(ordered)) next.rows.append(rowOf(*user));
        next.includedGroups = groupsOf(included, includedSearch);
        next.availableGroups = groupsOf(available, availableSearch);
        next.sortColumn = sortColumn;
        next.sortAscending = sortAscending;
        state = std::move(next);
        states.add(state);
    }
};

// The asynchronous steps, each holding the state alive while it runs.
struct ClientSupervisorCallLimitsController::Impl::Operations {
    using Self = std::shared_ptr<Impl>;

    static bool stale(const Self &self, quint64 generation) {
        return self->disposed || generation != self->generation;
    }

    static async::Future<void> runLoad(Self self, quint64 generation) {
        self->loading = true;
        self->loaded = false;
        self->allowedDepartments.reset();
        self->listedUsers.reset();
        self->failure.reset();
        self->message.reset();
        self->publish();
        try {
            auto directoryLoad = self->directoryRepository->load(
                DirectoryLoadRequest({.resources = QList<DirectoryResource>{
                                          DirectoryResource::users, DirectoryResource::departments}}));
            auto departmentsLoad = self->departments->loadDepartments();
            auto limitsLoad = self->callLimits->load();
            const auto directoryResult = co_await std::move(directoryLoad);
            if (stale(self, generation)) co_return;
            const auto departmentsResult = co_await std::move(departmentsLoad);
            if (stale(self, generation)) co_return;
            const auto limitsResult = co_await std::move(limitsLoad);
            if (stale(self, generation)) co_return;

            if (!directoryResult.isSuccess() || !departmentsResult.isSuccess() || !limitsResult.isSuccess()) {
                self->report(!directoryResult.isSuccess()     ? directoryResult.failure()
                             : !departmentsResult.isSuccess() ? departmentsResult.failure()
                                                              : limitsResult.failure());
                if (self->disposed) co_return;
                self->loading = false;
                self->publish();
                co_return;
            }

            const DirectorySnapshot current = self->directoryRepository->snapshot();
            const DirectorySnapshot &returned = directoryResult.value();
            self->applyDirectory(returned.revision() > current.revision() ? returned : current);
            QSet<QString> allowed;
            for (const QString &department : departmentsResult.value())
                allowed.insert(canonicalId(department));
            self->allowedDepartments = std::move(allowed);
            self->loadedLimits.clear();
            self->editedLimits.clear();
            self->callCounts.clear();
            self->storedUserIds.clear();
            const SupervisorCallLimitsSnapshot &limits = limitsResult.value();
            for (const SupervisorCallLimit &limit : limits.limits()) {
                const QString key = canonicalId(limit.userId());
                self->loadedLimits.insert(key, limit.limit());
                self->editedLimits.insert(key, limit.limit());
                self->callCounts.insert(key, limit.callCount());
                self->storedUserIds.insert(key, limit.userId());
            }
            self->fetchedAt = limits.fetchedAt();
            self->loaded = true;
            self->listedUsers.reset();
            self->loading = false;
            self->publish();
        } catch (...) {
            if (stale(self, generation)) co_return;
            self->report(callLimitsUnexpectedFailure(QStringLiteral("load")));
            if (self->disposed) co_return;
            self->loading = false;
            self->publish();
        }
    }

    static async::Future<void> startLoad(const Self &self) {
        if (self->disposed || self->saving || (self->editMode && self->dirty()))
            return async::Future<void>::completed();
        if (self->inFlightLoad.isRunning())
            return self->inFlightLoad.run([] { return async::Future<void>::completed(); });
        const quint64 generation = ++self->generation;
        return self->inFlightLoad.run([self, generation] { return runLoad(self, generation); });
    }

    // Ends a save that stops with the state as it is now.
    static bool endSave(const Self &self) {
        self->saving = false;
        self->publish();
        return false;
    }

    static async::Future<bool> runSave(Self self, quint64 generation) {
        self->saving = true;
        self->failure.reset();
        self->message.reset();
        self->publish();
        try {
            auto departmentsLoad = self->departments->loadDepartments();
            auto limitsLoad = self->callLimits->load();
            const auto departmentsResult = co_await std::move(departmentsLoad);
            if (stale(self, generation)) co_return false;
            const auto limitsResult = co_await std::move(limitsLoad);
            if (stale(self, generation)) co_return false;

            if (!departmentsResult.isSuccess()) {
                self->allowedDepartments.reset();
                self->listedUsers.reset();
                self->report(departmentsResult.failure());
                if (self->disposed) co_return false;
                co_return endSave(self);
            }
            QSet<QString> allowed;
            for (const QString &department : departmentsResult.value())
                allowed.insert(canonicalId(department));
            self->allowedDepartments = std::move(allowed);
            self->listedUsers.reset();
            self->applyDirectory(self->directoryRepository->snapshot());

            const QSet<QString> changed = changedKeys(self->loadedLimits, self->editedLimits);
            for (const QString &key : changed) {
                if (!self->isAllowed(key)) {
                    self->message = accessChangedMessage;
                    co_return endSave(self);
                }
            }
            if (!limitsResult.isSuccess()) {
                self->report(limitsResult.failure());
                if (self->disposed) co_return false;
                co_return endSave(self);
            }

            // The server's current limits, with only what this editor changed written over them.
            QMap<QString, std::optional<qint64>> sent;
            QHash<QString, QString> ids;
            for (const SupervisorCallLimit &limit : limitsResult.value().limits()) {
                const QString key = canonicalId(limit.userId());
                sent.insert(key, limit.limit());
                ids.insert(key, limit.userId());
            }
            for (const QString &key : changed) {
                const auto edited = self->editedLimits.constFind(key);
                if (edited == self->editedLimits.cend()) {
                    sent.remove(key);
                    ids.remove(key);
                    continue;
                }
                sent.insert(key, *edited);
                if (!ids.contains(key)) {
                    const auto stored = self->storedUserIds.constFind(key);
                    ids.insert(key, stored != self->storedUserIds.cend()
                                        ? *stored
                                        : self->usersByKey.value(key).user.id);
                }
            }
            QList<SupervisorCallLimitEntry> request;
            request.reserve(sent.size());
            for (auto it = sent.cbegin(); it != sent.cend(); ++it)
                request.append({ids.value(it.key()), it.value()});

            auto saving = self->callLimits->save(std::move(request));
            const auto saved = co_await std::move(saving);
            if (stale(self, generation)) co_return false;
            if (!saved.isSuccess()) {
                self->report(saved.failure());
                if (self->disposed) co_return false;
                co_return endSave(self);
            }
            self->loadedLimits.clear();
            for (auto it = sent.cbegin(); it != sent.cend(); ++it)
                self->loadedLimits.insert(it.key(), it.value());
            self->editedLimits = self->loadedLimits;
            self->storedUserIds = std::move(ids);
            self->listedUsers.reset();
            self->saving = false;
            self->publish();
            co_return true;
        } catch (...) {
            if (stale(self, generation)) co_return false;
            self->report(callLimitsUnexpectedFailure(QStringLiteral("save")));
            if (self->disposed) co_return false;
            co_return endSave(self);
        }
    }
};

ClientSupervisorCallLimitsController::ClientSupervisorCallLimitsController(
    const ClientSupervisorDependencies &dependencies, bool editMode, FailureReporter onFailure)
    : impl_(std::make_shared<Impl>(dependencies, editMode, std::move(onFailure))) {}

ClientSupervisorCallLimitsController::~ClientSupervisorCallLimitsController() {
    dispose();
}

const ClientSupervisorCallLimitsState &ClientSupervisorCallLimitsController::state() const {
    return impl_->state;
}

async::Stream<ClientSupervisorCallLimitsState> ClientSupervisorCallLimitsController::states() const {
    return impl_->states.stream();
}

async::Future<void> ClientSupervisorCallLimitsController::start() {
    const auto &self = impl_;
    if (self->disposed) return async::Future<void>::completed();
    if (self->started) {
        if (self->inFlightLoad.isRunning())
            return self->inFlightLoad.run([] { return async::Future<void>::completed(); });
        return async::Future<void>::completed();
    }
    self->started = true;
    self->directorySubscription = self->directoryRepository->snapshots().listen(
        [weak = std::weak_ptr<Impl>(self)](const DirectorySnapshot &snapshot) {
            const auto self = weak.lock();
            if (!self || self->disposed) return;
            if (self->directory && sameSnapshot(*self->directory, snapshot)) return;
            self->applyDirectory(snapshot);
            self->publish();
        });
    return Impl::Operations::startLoad(self);
}

async::Future<void> ClientSupervisorCallLimitsController::load() {
    return Impl::Operations::startLoad(impl_);
}

void ClientSupervisorCallLimitsController::sort(std::optional<QString> column, bool ascending) {
    if (impl_->disposed) return;
    impl_->sortColumn = column && overviewColumns.contains(*column) ? column : std::nullopt;
    impl_->sortAscending = ascending;
    impl_->publish();
}

void ClientSupervisorCallLimitsController::setIncludedSearch(const QString &text) {
    if (impl_->disposed || text == impl_->includedSearch) return;
    impl_->includedSearch = text;
    impl_->publish();
}

void ClientSupervisorCallLimitsController::setAvailableSearch(const QString &text) {
    if (impl_->disposed || text == impl_->availableSearch) return;
    impl_->availableSearch = text;
    impl_->publish();
}

void ClientSupervisorCallLimitsController::setLimit(const QString &userId, std::optional<qint64> limit) {
    const auto &self = impl_;
    if (self->editsRefused()) return;
    const QString key = canonicalId(userId);
    if (!self->isAllowed(key) || !self->editedLimits.contains(key)) return;
    if (inRange(limit)) {
        self->editedLimits.insert(key, limit);
        self->message.reset();
    } else {
        self->message = outOfRangeMessage;
    }
    self->publish();
}

void ClientSupervisorCallLimitsController::setOperatorsIncluded(const QStringList &userIds, bool included) {
    const auto &self = impl_;
    if (self->editsRefused()) return;
    for (const QString &userId : userIds) {
        const QString key = canonicalId(userId);
        if (!self->isAllowed(key)) continue;
        if (!included)
            self->editedLimits.remove(key);
        else if (!self->editedLimits.contains(key))
            self->editedLimits.insert(key, std::nullopt);
    }
    self->listedUsers.reset();
    self->message.reset();
    self->publish();
}

void ClientSupervisorCallLimitsController::applyImportedLimits(
    const QMap<QString, std::optional<qint64>> &limits) {
    const auto &self = impl_;
    if (self->editsRefused()) return;
    for (auto it = limits.cbegin(); it != limits.cend(); ++it) {
        const QString key = canonicalId(it.key());
        if (!self->isAllowed(key) || !inRange(it.value())) continue;
        self->editedLimits.insert(key, it.value());
    }
    self->listedUsers.reset();
    self->message.reset();
    self->publish();
}

async::Future<bool> ClientSupervisorCallLimitsController::save() {
    const auto &self = impl_;
    if (self->inFlightSave.isRunning())
        return self->inFlightSave.run([] { return async::Future<bool>::completed(false); });
    if (self->disposed || !self->editMode || !self->loaded || self->loading || self->saving ||
        !self->allowedDepartments || !self->dirty())
        return async::Future<bool>::completed(false);
    const quint64 generation = self->generation;
    return self->inFlightSave.run([self, generation] { return Impl::Operations::runSave(self, generation); });
}

void ClientSupervisorCallLimitsController::dispose() {
    if (impl_->disposed) return;
    impl_->disposed = true;
    ++impl_->generation;
    impl_->directorySubscription.cancel().ignore();
    if (!impl_->states.isClosed()) impl_->states.close().ignore();
}

}  // namespace vexo
