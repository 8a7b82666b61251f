#include "client_supervisor/departments/client_supervisor_departments_controller.h"

#include <QHash>
#include <cmath>
#include <utility>
#include <variant>

#include "client_supervisor/session/client_supervisor_page_keys.h"
#include "platform/async/scheduler.h"
#include "platform/async/single_flight.h"
#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_client_contracts/directory/directory_load_request.h"

namespace vexo {
namespace {

using LiveState = ClientSupervisorDepartmentUserLiveState;
using Notifier = ClientSupervisorDepartmentsController::LiveStateNotifier;
using Command = SupervisorUserStatusCommand;

QString canonicalOf(const std::optional<QString> &id) {
    return id ? canonicalId(*id) : QString();
}

double sanitizedOffset(double offset) {
    return std::isfinite(offset) && offset >= 0 ? offset : 0;
}

// Whether canonicalId(id) would give the id itself, found without allocating: the events of a
// watch name their users in canonical form nearly always.
bool isCanonical(const QString &id) {
    if (id.isEmpty()) return true;
    // Every white-space character lies in the basic plane.
    if (text::isWhiteSpace(id.front().unicode()) || text::isWhiteSpace(id.back().unicode())) return false;
    for (qsizetype i = 0; i < id.size(); ++i) {
        char32_t codePoint = id[i].unicode();
        if (id[i].isHighSurrogate() && i + 1 < id.size() && id[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(id[i], id[i + 1]);
            ++i;
        }
        // U+0130 is the one capital Qt leaves alone that the simple lower-casing maps.
        if (codePoint == 0x0130 || QChar::toLower(codePoint) != codePoint) return false;
    }
    return true;
}

QList<ClientSupervisorDepartmentOption> filtered(const QList<ClientSupervisorDepartmentOption> &departments,
                                                 const QString &search) {
    const QString query = canonicalId(search);
    if (query.isEmpty()) return departments;
    QList<ClientSupervisorDepartmentOption> kept;
    for (const ClientSupervisorDepartmentOption &department : departments) {
        if (department.normalizedTitle.contains(query)) kept.append(department);
    }
    return kept;
}

template <class T>
void take(T &field, std::optional<T> &value) {
    if (value) field = std::move(*value);
}

}  // namespace

ClientSupervisorDepartmentsState ClientSupervisorDepartmentsState::copyWith(
    ClientSupervisorDepartmentsStatePatch patch) const {
    ClientSupervisorDepartmentsState next = *this;
    take(next.departments, patch.departments);
    take(next.filteredDepartments, patch.filteredDepartments);
    take(next.users, patch.users);
    take(next.selectedDepartment, patch.selectedDepartment);
    take(next.selectedUser, patch.selectedUser);
    take(next.search, patch.search);
    take(next.loading, patch.loading);
    take(next.refreshing, patch.refreshing);
    take(next.hasSnapshot, patch.hasSnapshot);
    take(next.failure, patch.failure);
    take(next.monitorSnapshot, patch.monitorSnapshot);
    take(next.statusDraft, patch.statusDraft);
    take(next.statusSubmitting, patch.statusSubmitting);
    take(next.statusFailure, patch.statusFailure);
    return next;
}

ClientPageStateKey<ClientSupervisorDepartmentsMemento> clientSupervisorDepartmentsMementoKey() {
    return clientSupervisorPageStateKey<ClientSupervisorDepartmentsMemento>(
        clientSupervisorDepartmentsSection, clientSupervisorSelectionMementoName);
}

ClientPageSnapshotKey clientSupervisorDepartmentsSnapshotKey(qint64 sessionGeneration) {
    return clientSupervisorSnapshotKey(clientSupervisorDepartmentsSection, std::nullopt,
                                       QStringLiteral("permitted"), sessionGeneration);
}

VexoClientFailure clientSupervisorDepartmentsMonitorClosedFailure() {
    return VexoClientFailure(
        QStringLiteral("monitor.calls_closed"), QStringLiteral("Client calls monitor is closed."),
        QStringLiteral("supervisor.departments.watch"), QStringLiteral("supervisor_departments"),
        {.retryability = VexoClientFailureRetryability::afterReconnect});
}

struct ClientSupervisorDepartmentsController::Impl {
    Impl(const ClientSupervisorDependencies &dependencies, MemoryClientPageStateStore &pageState,
         ClientPageSnapshotCache &snapshotCache, ClientSupervisorDepartmentsCallbacks callbacks)
        : scheduler(async::Scheduler::current()),
          sessionGeneration(dependencies.sessionGeneration),
          directory(dependencies.directory),
          departmentsRepository(dependencies.departments),
          clientCalls(dependencies.clientCalls),
          pageState(pageState),
          snapshotCache(snapshotCache),
          callbacks(std::move(callbacks)) {}

    async::Scheduler &scheduler;
    qint64 sessionGeneration;
    std::shared_ptr<DirectoryRepository> directory;
    std::shared_ptr<SupervisorDepartmentsRepository> departmentsRepository;
    std::shared_ptr<ClientCallsMonitor> clientCalls;
    MemoryClientPageStateStore &pageState;
    ClientPageSnapshotCache &snapshotCache;
    ClientSupervisorDepartmentsCallbacks callbacks;

    ClientSupervisorDepartmentsState state;
    async::StreamController<ClientSupervisorDepartmentsState> states;

    std::optional<QString> requestedDepartmentId;
    std::optional<QString> requestedUserId;
    std::optional<QStringList> permittedDepartmentIds;
    std::optional<ClientSupervisorDepartmentsProjection> projection;
    std::optional<ClientSupervisorDepartmentsCacheSnapshot> pendingCacheSnapshot;

    QHash<QString, ClientSupervisorDepartmentUser> shownUsers;
    // One entry per shown operator. Its notifier is made when the page first asks for it, so a
    // department of thousands of operators costs the page only the rows it shows.
    struct LiveEntry {
        LiveState value;
        std::shared_ptr<Notifier> notifier;

        void set(LiveState next) {
            value = std::move(next);
            if (notifier) notifier->setValue(value);
        }
    };
    QHash<QString, LiveEntry> liveStates;
    // A user's active calls in the order first reported; a user without calls has no entry.
    QHash<QString, QList<ClientSupervisorDepartmentCall>> callsByUser;
    QHash<QString, SupervisorUserStatus> appliedStatuses;
    std::shared_ptr<Notifier> selectedLiveState =
        std::make_shared<Notifier>(clientSupervisorInitialLiveState());
    std::shared_ptr<Notifier> fallbackLiveState =
        std::make_shared<Notifier>(clientSupervisorInitialLiveState());

    ClientCallsWatchSelection watchSelection;
    std::shared_ptr<ClientCallsMonitorLease> lease;
    async::StreamSubscription healthSubscription;
    async::StreamSubscription eventSubscription;
    async::StreamSubscription directorySubscription;
    qint64 acceptedStreamEpoch = -1;

    qint64 loadGeneration = 0;
    qint64 userGeneration = 0;
    std::optional<QString> lastReportedSelection;
    quint64 reportSequence = 0;
    async::SingleFlight<void> load;
    async::SingleFlight<std::optional<Command>> statusChange;
    async::Future<std::optional<Command>> runningStatusChange;
    bool statusDraftEdited = false;
    bool started = false;
    bool disposed = false;
    double verticalOffset = 0;
    double horizontalOffset = 0;

    void publish(ClientSupervisorDepartmentsStatePatch patch) {
        if (disposed) return;
        state = state.copyWith(std::move(patch));
        states.add(state);
    }

    void report(const VexoClientFailure &failure) {
        if (auto onFailure = callbacks.onFailure) onFailure(failure);
    }

    QString selectedUserKey() const {
        return state.selectedUser ? canonicalId(state.selectedUser->id) : QString();
    }

    // `userKey`: the selected operator's, none without one.
    std::optional<SupervisorUserStatus> statusForPresence(const std::optional<QString> &userKey,
                                                          VexoPresenceValue presence) const {
        if (!userKey) return std::nullopt;
        if (const auto applied = appliedStatuses.constFind(*userKey); applied != appliedStatuses.constEnd())
            return *applied;
        return clientSupervisorPresenceUserStatus(presence);
    }

    void writeCache() {
        if (disposed || !projection || !permittedDepartmentIds) return;
        const DateTime now = scheduler.now();
        // A projection heavier than the cache takes is refused; the page goes on without it.
        snapshotCache.write(
            clientSupervisorDepartmentsSnapshotKey(sessionGeneration),
            ClientPageSnapshot<ClientSupervisorDepartmentsCacheSnapshot>(
                {*permittedDepartmentIds, *projection}, now, projection->estimatedWeight(),
                now.add(std::chrono::duration_cast<Duration>(clientSupervisorListSnapshotLifetime))));
    }

    void saveMemento() {
        if (disposed) return;
        pageState.write(
            clientSupervisorDepartmentsMementoKey(),
            std::optional(ClientSupervisorDepartmentsMemento{
                requestedDepartmentId, requestedUserId, state.search, verticalOffset, horizontalOffset}));
    }

    void reportSelection() {
        if (disposed) return;
        const QString departmentId = state.selectedDepartment ? state.selectedDepartment->id : QString();
        const QString userId = state.selectedUser ? state.selectedUser->id : QString();
        QString selection = departmentId + QChar(u'\0') + userId;
        if (selection == lastReportedSelection) return;
        lastReportedSelection = selection;
        // The text alone would let a selection that went away and came back within one turn be
        // reported twice: only the last microtask scheduled reports.
        const quint64 sequence = ++reportSequence;
        scheduler.postMicrotask([weak = weakSelf, selection, sequence, departmentId, userId] {
            const auto self = weak.lock();
            if (!self || self->disposed || self->reportSequence != sequence ||
                self->lastReportedSelection != selection)
                return;
            if (auto onSelectionChanged = self->callbacks.onSelectionChanged) {
                onSelectionChanged(departmentId.isEmpty() ? std::nullopt : std::optional(departmentId),
                                   userId.isEmpty() ? std::nullopt : std::optional(userId));
            }
        });
    }
    std::weak_ptr<Impl> weakSelf;

    void resetLiveData() {
        callsByUser.clear();
        appliedStatuses.clear();
        for (LiveEntry &entry : liveStates) {
            if (entry.value.revision != 0 || entry.value.hasPresence || !entry.value.calls.isEmpty())
                entry.set(clientSupervisorInitialLiveState());
        }
        selectedLiveState->setValue(clientSupervisorInitialLiveState());
        if (!statusDraftEdited && state.statusDraft)
            publish({.statusDraft = std::optional<SupervisorUserStatus>()});
    }

    void publishLiveState(const QString &userKey, std::optional<VexoPresenceValue> presence = std::nullopt,
                          std::optional<bool> hasPresence = std::nullopt) {
        const auto found = liveStates.find(userKey);
        if (found == liveStates.end()) return;
        LiveEntry &entry = *found;
        const LiveState &previous = entry.value;
        LiveState next{presence.value_or(previous.presence), hasPresence.value_or(previous.hasPresence),
                       callsByUser.value(userKey), previous.revision + 1};
        if (state.selectedUser && userKey == selectedUserKey()) {
            selectedLiveState->setValue(next);
            entry.set(std::move(next));
            if (presence && !statusDraftEdited) {
                const auto offered = statusForPresence(userKey, *presence);
                if (offered != state.statusDraft) publish({.statusDraft = offered});
            }
            return;
        }
        entry.set(std::move(next));
    }

    void applyOperatorSelection() {
        const QString requestedKey = canonicalOf(requestedUserId);
        const auto found = shownUsers.constFind(requestedKey);
        std::optional<ClientSupervisorDepartmentUser> user;
        if (requestedUserId && found != shownUsers.constEnd()) user = *found;
        const QString userKey = user ? requestedKey : QString();
        const bool changed = userKey != selectedUserKey();
        requestedUserId = user ? std::optional(user->id) : std::nullopt;
        if (changed) {
            statusDraftEdited = false;
            ++userGeneration;
        }
        const auto entry = user ? liveStates.constFind(userKey) : liveStates.constEnd();
        const LiveState &live =
            entry != liveStates.constEnd() ? entry->value : clientSupervisorInitialLiveState();
        selectedLiveState->setValue(live);

        ClientSupervisorDepartmentsStatePatch patch{.selectedUser = user};
        const std::optional<SupervisorUserStatus> offered =
            statusDraftEdited
                ? state.statusDraft
                : statusForPresence(user ? std::optional(userKey) : std::nullopt, live.presence);
        patch.statusDraft = std::optional<SupervisorUserStatus>(user ? offered : std::nullopt);
        if (changed) patch.statusFailure = std::optional<VexoClientFailure>();
        publish(std::move(patch));
    }

    void rebuildLiveStates() {
        for (auto it = liveStates.begin(); it != liveStates.end();) {
            if (shownUsers.contains(it.key())) {
                ++it;
                continue;
            }
            if (it->notifier) it->notifier->close();
            callsByUser.remove(it.key());
            appliedStatuses.remove(it.key());
            it = liveStates.erase(it);
        }
        liveStates.reserve(shownUsers.size());
        for (auto it = shownUsers.constBegin(); it != shownUsers.constEnd(); ++it) {
            if (!liveStates.contains(it.key()))
                liveStates.insert(it.key(), LiveEntry{clientSupervisorInitialLiveState(), {}});
        }
    }

    void onEvent(const ClientCallsMonitorEvent &event) {
        if (disposed || streamEpochOf(event) != acceptedStreamEpoch) return;
        const QString &userId = userIdOf(event);
        const QString userKey = isCanonical(userId) ? userId : canonicalId(userId);
        const auto entry = liveStates.constFind(userKey);
        if (entry == liveStates.constEnd()) return;
        if (const auto *presence = std::get_if<ClientCallsMonitorPresenceEvent>(&event)) {
            bool removed = false;
            if (const auto applied = appliedStatuses.constFind(userKey);
                applied != appliedStatuses.constEnd() &&
                clientSupervisorExpectedPresence(*applied) != presence->presence) {
                appliedStatuses.erase(applied);
                removed = true;
            }
            const LiveState &shown = entry->value;
            if (!shown.hasPresence || shown.presence != presence->presence || removed)
                publishLiveState(userKey, presence->presence, true);
        } else if (const auto *active = std::get_if<ClientCallsMonitorActiveCallEvent>(&event)) {
            if (!projection) return;
            ClientSupervisorDepartmentCall call = projection->toDepartmentCall(active->call);
            QList<ClientSupervisorDepartmentCall> &calls = callsByUser[userKey];
            bool replaced = false;
            for (ClientSupervisorDepartmentCall &known : calls) {
                if (known.call.callId() == call.call.callId()) {
                    known = std::move(call);
                    replaced = true;
                    break;
                }
            }
            if (!replaced) calls.append(std::move(call));
            publishLiveState(userKey);
        } else if (const auto *ended = std::get_if<ClientCallsMonitorEndedCallEvent>(&event)) {
            const auto found = callsByUser.find(userKey);
            if (found == callsByUser.end()) return;
            const QString callId = text::trim(ended->callId);
            const auto position = std::find_if(
                found->begin(), found->end(), [&](const auto &call) { return call.call.callId() == callId; });
            if (position == found->end()) return;
            found->erase(position);
            if (found->isEmpty()) callsByUser.erase(found);
            publishLiveState(userKey);
        }
    }

    void onHealth(const ClientCallsMonitorSnapshot &snapshot) {
        if (disposed || !(snapshot.selection() == watchSelection) ||
            snapshot.streamEpoch() < acceptedStreamEpoch)
            return;
        if (snapshot.streamEpoch() != acceptedStreamEpoch ||
            (snapshot.interrupted() && !state.monitorSnapshot.interrupted())) {
            acceptedStreamEpoch = snapshot.streamEpoch();
            resetLiveData();
        }
        publish({.monitorSnapshot = snapshot});
    }
};

namespace {

using Impl = ClientSupervisorDepartmentsController::Impl;

bool superseded(const std::shared_ptr<Impl> &self, qint64 generation) {
    return self->disposed || self->loadGeneration != generation;
}

async::Future<void> applySelection(std::shared_ptr<Impl> self) {
    if (self->disposed || !self->projection) co_return;
    const ClientSupervisorDepartmentsProjection projection = *self->projection;

    std::optional<ClientSupervisorDepartmentOption> department;
    if (const auto found = projection.departmentsById().constFind(canonicalOf(self->requestedDepartmentId));
        self->requestedDepartmentId && found != projection.departmentsById().constEnd()) {
        department = *found;
    } else if (!projection.departments().isEmpty()) {
        department = projection.departments().front();
    }
    const QString departmentKey = department ? canonicalId(department->id) : QString();
    const bool departmentChanged =
        departmentKey !=
        (self->state.selectedDepartment ? canonicalId(self->state.selectedDepartment->id) : QString());

    self->requestedDepartmentId = department ? std::optional(department->id) : std::nullopt;
    const QList<ClientSupervisorDepartmentUser> users =
        department ? projection.usersByDepartment().value(departmentKey)
                   : QList<ClientSupervisorDepartmentUser>();
    self->shownUsers.clear();
    self->shownUsers.reserve(users.size());
    QStringList userIds;
    userIds.reserve(users.size());
    for (const ClientSupervisorDepartmentUser &user : users) {
        self->shownUsers.insert(canonicalId(user.id), user);
        userIds.append(user.id);
    }

    ClientCallsWatchSelection selection(userIds);
    const bool selectionChanged = !(selection == self->watchSelection);
    if (selectionChanged) {
        self->watchSelection = selection;
        self->acceptedStreamEpoch = -1;
        self->resetLiveData();
    }
    self->rebuildLiveStates();
    if (departmentChanged) self->statusDraftEdited = false;

    self->publish({.departments = projection.departments(),
                   .filteredDepartments = filtered(projection.departments(), self->state.search),
                   .users = users,
                   .selectedDepartment = department,
                   .hasSnapshot = true});
    self->applyOperatorSelection();
    self->saveMemento();
    self->reportSelection();

    if (selectionChanged && self->lease && !self->disposed) co_await self->lease->updateSelection(selection);
}

async::Future<void> runLoad(std::shared_ptr<Impl> self, qint64 generation) {
    if (superseded(self, generation)) co_return;
    self->publish({.loading = !self->state.hasSnapshot,
                   .refreshing = self->state.hasSnapshot,
                   .failure = std::optional<VexoClientFailure>()});

    // Both requests go out before either is awaited.
    auto permittedRequest = self->departmentsRepository->loadDepartments();
    auto directoryRequest = self->directory->load(DirectoryLoadRequest({
        .resources =
            QList{DirectoryResource::users, DirectoryResource::departments, DirectoryResource::queues,
                  DirectoryResource::inboundCampaigns, DirectoryResource::outboundCampaigns},
        .refreshPolicy = VexoClientRefreshPolicy::cacheFirst,
    }));
    const auto permitted = co_await std::move(permittedRequest);
    const auto loaded = co_await std::move(directoryRequest);
    if (superseded(self, generation)) co_return;

    if (!permitted.isSuccess()) {
        self->publish({.loading = false, .refreshing = false, .failure = permitted.failure()});
        self->report(permitted.failure());
        co_return;
    }
    self->permittedDepartmentIds = permitted.value();

    DirectorySnapshot snapshot = self->directory->snapshot();
    if (loaded.isSuccess()) {
        if (loaded.value().revision() > snapshot.revision()) snapshot = loaded.value();
    } else {
        self->publish({.failure = loaded.failure()});
        self->report(loaded.failure());
        // The callback may have disposed of the controller.
        if (superseded(self, generation)) co_return;
    }

    std::optional<ClientSupervisorDepartmentsCacheSnapshot> cached =
        std::exchange(self->pendingCacheSnapshot, {});
    if (cached && cached->projection.directoryRevision() == snapshot.revision() &&
        samePermittedSet(cached->permittedDepartmentIds, *self->permittedDepartmentIds)) {
        self->projection = cached->projection;
    } else {
        self->projection =
            ClientSupervisorDepartmentsProjection::build(*self->permittedDepartmentIds, snapshot);
    }
    self->writeCache();

    co_await applySelection(self);
    if (superseded(self, generation)) co_return;
    self->publish({.loading = false, .refreshing = false, .hasSnapshot = true});
}

async::Future<std::optional<Command>> runStatusChange(std::shared_ptr<Impl> self, Command command,
                                                      qint64 generation) {
    self->publish({.statusSubmitting = true, .statusFailure = std::optional<VexoClientFailure>()});
    const auto result = co_await self->callbacks.onChangeUserStatus(command);
    if (self->disposed) co_return std::nullopt;
    self->publish({.statusSubmitting = false});
    if (result.isSuccess()) {
        const QString userKey = canonicalId(command.userId());
        if (self->shownUsers.contains(userKey)) self->appliedStatuses.insert(userKey, command.status());
        if (self->userGeneration == generation) {
            self->statusDraftEdited = false;
            self->applyOperatorSelection();
        }
        co_return command;
    }
    if (self->userGeneration == generation) self->publish({.statusFailure = result.failure()});
    self->report(result.failure());
    co_return std::nullopt;
}

void onDirectory(Impl *self, const DirectorySnapshot &snapshot) {
    if (self->disposed || !self->permittedDepartmentIds) return;
    if (self->projection && self->projection->directoryRevision() == snapshot.revision()) return;
    self->projection = ClientSupervisorDepartmentsProjection::build(*self->permittedDepartmentIds, snapshot);
    const QStringList users = self->callsByUser.keys();
    for (const QString &userKey : users) {
        QList<ClientSupervisorDepartmentCall> &calls = self->callsByUser[userKey];
        for (ClientSupervisorDepartmentCall &call : calls)
            call = self->projection->toDepartmentCall(call.call);
        self->publishLiveState(userKey);
    }
    self->writeCache();
    if (auto strong = self->weakSelf.lock()) applySelection(std::move(strong)).ignore();
}

}  // namespace

ClientSupervisorDepartmentsController::ClientSupervisorDepartmentsController(
    const ClientSupervisorDependencies &dependencies, MemoryClientPageStateStore &pageState,
    ClientPageSnapshotCache &snapshotCache, std::optional<QString> routeDepartmentId,
    std::optional<QString> routeUserId, ClientSupervisorDepartmentsCallbacks callbacks)
    : impl_(std::make_shared<Impl>(dependencies, pageState, snapshotCache, std::move(callbacks))) {
    impl_->weakSelf = impl_;
    impl_->requestedDepartmentId = text::trimToNull(routeDepartmentId);
    impl_->requestedUserId = text::trimToNull(routeUserId);
    if (const auto memento = pageState.read(clientSupervisorDepartmentsMementoKey())) {
        if (!impl_->requestedDepartmentId) {
            impl_->requestedDepartmentId = memento->departmentId;
            impl_->requestedUserId = memento->userId;
        }
        if (canonicalOf(impl_->requestedDepartmentId) == canonicalOf(memento->departmentId)) {
            impl_->verticalOffset = sanitizedOffset(memento->verticalOffset);
            impl_->horizontalOffset = sanitizedOffset(memento->horizontalOffset);
        }
        impl_->state.search = memento->search;
    }
    impl_->states = async::StreamController<ClientSupervisorDepartmentsState>::replayLatest(
        async::Delivery::synchronous, impl_->state);
}

ClientSupervisorDepartmentsController::~ClientSupervisorDepartmentsController() {
    dispose();
}

const ClientSupervisorDepartmentsState &ClientSupervisorDepartmentsController::state() const {
    return impl_->state;
}

async::Stream<ClientSupervisorDepartmentsState> ClientSupervisorDepartmentsController::states() const {
    return impl_->states.stream();
}

async::Future<void> ClientSupervisorDepartmentsController::start() {
    Impl *self = impl_.get();
    if (self->disposed || self->started) return async::Future<void>::completed();
    self->started = true;
    if (self->clientCalls) {
        try {
            self->lease = self->clientCalls->openLease();
        } catch (const StateError &) {
            // Permissions and the directory do not need the monitor: the page loads as usual and
            // shows the watch as unavailable.
            self->publish({.monitorSnapshot = ClientCallsMonitorSnapshot(
                               {.failure = clientSupervisorDepartmentsMonitorClosedFailure()})});
        }
    }
    if (self->lease) {
        self->healthSubscription = self->lease->snapshots().listen(
            [self](const ClientCallsMonitorSnapshot &s) { self->onHealth(s); });
        self->eventSubscription =
            self->lease->events().listen([self](const ClientCallsMonitorEvent &e) { self->onEvent(e); });
    }
    self->directorySubscription =
        self->directory->snapshots().listen([self](const DirectorySnapshot &s) { onDirectory(self, s); });
    if (auto cached = self->snapshotCache.read<ClientSupervisorDepartmentsCacheSnapshot>(
            clientSupervisorDepartmentsSnapshotKey(self->sessionGeneration))) {
        self->pendingCacheSnapshot = std::move(*cached).takeValue();
    }
    return refresh();
}

async::Future<void> ClientSupervisorDepartmentsController::refresh() {
    if (impl_->disposed) return async::Future<void>::completed();
    return impl_->load.run([self = impl_] { return runLoad(self, ++self->loadGeneration); });
}

async::Future<void> ClientSupervisorDepartmentsController::syncRoute(std::optional<QString> departmentId,
                                                                     std::optional<QString> userId) {
    if (impl_->disposed) return async::Future<void>::completed();
    impl_->requestedDepartmentId = text::trimToNull(departmentId);
    impl_->requestedUserId = text::trimToNull(userId);
    return applySelection(impl_);
}

async::Future<void> ClientSupervisorDepartmentsController::selectDepartment(const QString &id) {
    Impl *self = impl_.get();
    if (self->disposed || !self->projection || !self->projection->departmentsById().contains(canonicalId(id)))
        return async::Future<void>::completed();
    self->requestedDepartmentId = text::trim(id);
    self->requestedUserId.reset();
    self->verticalOffset = 0;
    self->horizontalOffset = 0;
    self->publish({.filteredDepartments = self->projection->departments(), .search = QString()});
    return applySelection(impl_);
}

void ClientSupervisorDepartmentsController::selectUser(const QString &id) {
    Impl *self = impl_.get();
    if (self->disposed || !self->shownUsers.contains(canonicalId(id))) return;
    self->requestedUserId = text::trim(id);
    self->applyOperatorSelection();
    self->saveMemento();
    self->reportSelection();
}

void ClientSupervisorDepartmentsController::setSearch(const QString &text) {
    Impl *self = impl_.get();
    if (self->disposed || text == self->state.search) return;
    self->publish({.filteredDepartments = filtered(self->state.departments, text), .search = text});
    self->saveMemento();
}

void ClientSupervisorDepartmentsController::setStatusDraft(std::optional<SupervisorUserStatus> status) {
    Impl *self = impl_.get();
    if (self->disposed || !self->state.selectedUser || self->state.statusSubmitting) return;
    self->statusDraftEdited = true;
    self->publish({.statusDraft = status, .statusFailure = std::optional<VexoClientFailure>()});
}

async::Future<std::optional<SupervisorUserStatusCommand>>
ClientSupervisorDepartmentsController::submitStatus() {
    using Result = std::optional<SupervisorUserStatusCommand>;
    Impl *self = impl_.get();
    if (self->disposed) return async::Future<Result>::completed(Result());
    if (self->statusChange.isRunning()) return self->runningStatusChange;
    if (!self->state.selectedUser || self->state.statusSubmitting || !self->state.statusDraft ||
        !self->callbacks.onChangeUserStatus)
        return async::Future<Result>::completed(Result());
    Command command = Command::create(self->state.selectedUser->id, *self->state.statusDraft);
    self->runningStatusChange =
        self->statusChange.run([strong = impl_, command, generation = self->userGeneration] {
            return runStatusChange(strong, command, generation);
        });
    return self->runningStatusChange;
}

std::shared_ptr<const ClientSupervisorDepartmentsController::LiveStateNotifier>
ClientSupervisorDepartmentsController::liveStateFor(const QString &userId) const {
    if (impl_->disposed) return impl_->fallbackLiveState;
    const auto found = impl_->liveStates.find(canonicalId(userId));
    if (found == impl_->liveStates.end()) return impl_->fallbackLiveState;
    if (!found->notifier) found->notifier = std::make_shared<LiveStateNotifier>(found->value);
    return found->notifier;
}

std::shared_ptr<const ClientSupervisorDepartmentsController::LiveStateNotifier>
ClientSupervisorDepartmentsController::selectedUserLiveState() const {
    return impl_->selectedLiveState;
}

double ClientSupervisorDepartmentsController::verticalOffset() const {
    return impl_->verticalOffset;
}

double ClientSupervisorDepartmentsController::horizontalOffset() const {
    return impl_->horizontalOffset;
}

void ClientSupervisorDepartmentsController::saveScrollOffsets(double vertical, double horizontal) {
    if (impl_->disposed) return;
    impl_->verticalOffset = sanitizedOffset(vertical);
    impl_->horizontalOffset = sanitizedOffset(horizontal);
    impl_->saveMemento();
}

void ClientSupervisorDepartmentsController::dispose() {
    Impl *self = impl_.get();
    if (self->disposed) return;
    self->saveMemento();
    self->disposed = true;
    ++self->loadGeneration;
    self->directorySubscription.cancel().ignore();
    self->healthSubscription.cancel().ignore();
    self->eventSubscription.cancel().ignore();
    if (auto lease = std::exchange(self->lease, nullptr)) lease->close().ignore();
    for (const auto &entry : std::as_const(self->liveStates)) {
        if (entry.notifier) entry.notifier->close();
    }
    self->liveStates.clear();
    self->callsByUser.clear();
    self->appliedStatuses.clear();
    self->selectedLiveState->close();
    self->fallbackLiveState->close();
    if (!self->states.isClosed()) self->states.close().ignore();
}

}  // namespace vexo
