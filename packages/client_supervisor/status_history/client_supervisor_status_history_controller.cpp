#include "client_supervisor/status_history/client_supervisor_status_history_controller.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <utility>

#include "client_supervisor/history/client_supervisor_history_directory.h"
#include "client_supervisor/session/client_supervisor_page_keys.h"
#include "client_supervisor/status_history/client_supervisor_status_history_filter.h"
#include "platform/async/scheduler.h"
#include "platform/async/timer.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_client_contracts/directory/directory_load_request.h"

namespace vexo {
namespace {

using Order = ClientSupervisorStatusHistorySortOrder;
using Prepared = ClientSupervisorStatusHistoryPreparedRow;

const QString failureOperation = QStringLiteral("status_history.search");
const QString failureSource = QStringLiteral("supervisor_status_history");

VexoClientFailure ownFailure(const QString &code, const QString &message) {
    return VexoClientFailure(code, message, failureOperation, failureSource);
}

VexoClientFailure streamFailed() {
    return ownFailure(QStringLiteral("stream_failed"),
                      QStringLiteral("Не удалось загрузить историю статусов."));
}

}  // namespace

ClientPageStateKey<ClientSupervisorStatusHistoryMemento> clientSupervisorStatusHistoryMementoKey() {
    return clientSupervisorPageStateKey<ClientSupervisorStatusHistoryMemento>(
        clientSupervisorStatusHistorySection, QStringLiteral("history"));
}

ClientPageSnapshotKey clientSupervisorStatusHistorySnapshotKey(qint64 sessionGeneration) {
    return clientSupervisorSnapshotKey(clientSupervisorStatusHistorySection, std::nullopt,
                                       QStringLiteral("latest-explicit-query"), sessionGeneration);
}

struct ClientSupervisorStatusHistoryController::Impl {
    Impl(const ClientSupervisorDependencies &dependencies, FailureReporter onFailure,
         MemoryClientPageStateStore &pageState, ClientPageSnapshotCache &snapshotCache)
        : dependencies(dependencies),
          onFailure(std::move(onFailure)),
          pageState(pageState),
          snapshotCache(snapshotCache),
          scheduler(async::Scheduler::current()),
          state{.draft = {}, .schema = ClientSupervisorStatusHistoryFilter::schema(scheduler.now())} {}

    ClientSupervisorDependencies dependencies;
    FailureReporter onFailure;
    MemoryClientPageStateStore &pageState;
    ClientPageSnapshotCache &snapshotCache;
    async::Scheduler &scheduler;

    ClientFilterData draft;
    bool hasStoredDraft = false;
    Order sortOrder = Order::oldestFirst;
    double scrollOffset = 0;
    double horizontalScrollOffset = 0;

    std::optional<DirectorySnapshot> directorySnapshot;
    std::optional<ClientSupervisorHistoryDirectory> historyDirectory;
    QSet<QString> permittedDepartmentKeys;
    async::StreamSubscription directorySubscription;

    std::shared_ptr<SupervisorStatusHistoryQuery> query;
    async::StreamSubscription querySubscription;
    async::Timer batchTimer;
    async::Future<void> lastStop = async::Future<void>::completed();

    QList<SupervisorStatusHistoryRecord> received;
    QList<Prepared> prepared;
    qsizetype preparedCount = 0;
    QList<ClientSupervisorStatusHistoryRow> rows;
    QList<ClientSupervisorStatusHistoryGroup> groups;
    std::optional<SupervisorStatusHistoryFilter> lastFilter;
    QSet<QString> lastUserKeys;
    QList<ClientFilterValidationIssue> issues;
    std::optional<VexoClientFailure> failure;
    std::optional<DateTime> completedAt;

    bool hasQuery = false;
    bool partial = false;
    bool limitReached = false;
    bool loadingScope = false;
    bool searching = false;
    bool scopeReady = false;
    bool watchingDirectory = false;
    bool closed = false;
    qint64 generation = 0;
    std::optional<async::Future<void>> initializing;
    qint64 initializeToken = 0;

    ClientSupervisorStatusHistoryState state;
    async::StreamController<ClientSupervisorStatusHistoryState> states;

    static ClientSupervisorStatusHistoryState buildState(Impl &self) {
        const DateTime now = self.scheduler.now();
        return ClientSupervisorStatusHistoryState{
            .draft = self.draft,
            .schema = ClientSupervisorStatusHistoryFilter::schema(now),
            .options = self.historyDirectory ? self.historyDirectory->options()
                                             : QHash<QString, QList<ClientFilterOption>>(),
            .rows = self.rows,
            .groups = self.groups,
            .sortOrder = self.sortOrder,
            .loadingScope = self.loadingScope,
            .searching = self.searching,
            .scopeReady = self.scopeReady,
            .hasQuery = self.hasQuery,
            .partial = self.partial,
            .limitReached = self.limitReached,
            .completedAt = self.completedAt,
            .failure = self.failure,
            .issues = self.issues,
            .scrollOffset = self.scrollOffset,
            .horizontalScrollOffset = self.horizontalScrollOffset,
        };
    }

    void publish() {
        if (closed) return;
        state = buildState(*this);
        states.add(state);
    }

    ClientPageSnapshotKey snapshotKey() const {
        return clientSupervisorStatusHistorySnapshotKey(dependencies.sessionGeneration);
    }

    void saveMemento() {
        pageState.write(clientSupervisorStatusHistoryMementoKey(),
                        std::optional(ClientSupervisorStatusHistoryMemento{
                            draft, hasStoredDraft, sortOrder, scrollOffset, horizontalScrollOffset}));
    }

    QStringList userOptionIds() const {
        QStringList ids;
        if (!historyDirectory) return ids;
        for (const ClientFilterOption &option :
             historyDirectory->options().value(clientSupervisorHistoryUsersField))
            ids.append(option.value());
        return ids;
    }

    bool isPermitted(const QString &userId) const {
        return historyDirectory && historyDirectory->allowedUserIds().contains(canonicalId(userId));
    }

    bool isAllowed(const SupervisorStatusHistoryFilter &filter) const {
        if (filter.userIds().isEmpty()) return false;
        return std::all_of(filter.userIds().begin(), filter.userIds().end(),
                           [this](const QString &id) { return isPermitted(id); });
    }

    void validate(bool withPermitted = true) {
        std::optional<QSet<QString>> allowed;
        if (withPermitted && historyDirectory) allowed = historyDirectory->allowedUserIds();
        issues = ClientSupervisorStatusHistoryFilter::validate(draft, scheduler.now(), allowed);
    }

    void setFailure(const VexoClientFailure &value) {
        failure = value;
        if (onFailure) onFailure(value);
    }

    void clearResults(bool evictSnapshot = true) {
        lastFilter.reset();
        lastUserKeys.clear();
        received.clear();
        prepared.clear();
        preparedCount = 0;
        rows.clear();
        groups.clear();
        hasQuery = false;
        partial = false;
        limitReached = false;
        completedAt.reset();
        if (evictSnapshot) snapshotCache.remove(snapshotKey());
    }

    void rebuildRows(bool rebuild = false) {
        if (!scopeReady || !historyDirectory) {
            rows.clear();
            groups.clear();
            return;
        }
        if (rebuild) {
            prepared.clear();
            preparedCount = 0;
        }
        if (preparedCount < received.size() || rebuild) {
            QList<Prepared> fresh;
            fresh.reserve(received.size() - preparedCount);
            for (qsizetype i = preparedCount; i < received.size(); ++i)
                fresh.append(Prepared::prepare(received[i], i, *historyDirectory));
            preparedCount = received.size();
            const Order order = sortOrder;
            std::sort(fresh.begin(), fresh.end(), [order](const Prepared &a, const Prepared &b) {
                return compareStatusHistoryRows(order, a, b) < 0;
            });
            if (prepared.isEmpty()) {
                prepared = std::move(fresh);
            } else if (!fresh.isEmpty()) {
                QList<Prepared> merged;
                merged.reserve(prepared.size() + fresh.size());
                qsizetype i = 0;
                qsizetype j = 0;
                while (i < prepared.size() && j < fresh.size()) {
                    if (compareStatusHistoryRows(order, prepared[i], fresh[j]) > 0) {
                        merged.append(fresh[j++]);
                    } else {
                        merged.append(prepared[i++]);
                    }
                }
                while (i < prepared.size()) merged.append(prepared[i++]);
                while (j < fresh.size()) merged.append(fresh[j++]);
                prepared = std::move(merged);
            }
        }
        rows.clear();
        rows.reserve(prepared.size());
        for (const Prepared &entry : std::as_const(prepared)) rows.append(entry.row);
        groups = groupStatusHistoryRows(rows);
    }

    // A new order: the rows already prepared are sorted again rather than built again (the order
    // is total, so the result is the same), then any records not prepared yet are merged in.
    void resortRows() {
        if (scopeReady && historyDirectory) {
            const Order order = sortOrder;
            std::sort(prepared.begin(), prepared.end(), [order](const Prepared &a, const Prepared &b) {
                return compareStatusHistoryRows(order, a, b) < 0;
            });
        }
        rebuildRows();
    }

    async::Future<void> stopQuery();
    void fail(qint64 g, const VexoClientFailure &value);
    void onChunk(qint64 g, const VexoClientResult<SupervisorStatusHistoryChunk> &result);
    void onComplete(qint64 g);
    void directoryChanged(const DirectorySnapshot &snapshot);
    bool restoreSnapshot();
};

namespace {

using Impl = ClientSupervisorStatusHistoryController::Impl;

async::Future<void> awaitStop(async::Future<void> previous, async::Future<void> cancelled,
                              async::Future<void> closed) {
    for (async::Future<void> *step : {&previous, &cancelled, &closed}) {
        try {
            co_await *step;
        } catch (...) {
        }
    }
}

}  // namespace

async::Future<void> Impl::stopQuery() {
    batchTimer.cancel();
    auto detachedQuery = std::exchange(query, nullptr);
    const bool listening = querySubscription.isActive();
    if (!detachedQuery && !listening) return lastStop;
    // Both are asked at once; only the waiting is in turn.
    async::Future<void> cancelled = std::exchange(querySubscription, {}).cancel();
    async::Future<void> closedQuery =
        detachedQuery ? detachedQuery->close() : async::Future<void>::completed();
    lastStop = awaitStop(lastStop, std::move(cancelled), std::move(closedQuery));
    return lastStop;
}

void Impl::fail(qint64 g, const VexoClientFailure &value) {
    if (closed || g != generation || !searching) return;
    searching = false;
    partial = !received.isEmpty();
    stopQuery().ignore();
    snapshotCache.remove(snapshotKey());
    rebuildRows();
    setFailure(value);
    publish();
}

void Impl::onChunk(qint64 g, const VexoClientResult<SupervisorStatusHistoryChunk> &result) {
    if (closed || g != generation || !searching) return;
    if (result.isFailure()) {
        fail(g, result.failure());
        return;
    }
    const QList<SupervisorStatusHistoryRecord> &records = result.value().records;
    if (records.isEmpty()) return;
    for (const SupervisorStatusHistoryRecord &record : records) {
        const QString key = canonicalId(record.userId());
        if (!lastUserKeys.contains(key) || !isPermitted(key)) {
            clearResults();
            hasQuery = true;
            fail(g, ownFailure(QStringLiteral("scope_mismatch"),
                               QStringLiteral("Сервер вернул статусы вне выбранного списка операторов.")));
            return;
        }
    }
    const qsizetype room = recordLimit - received.size();
    const qsizetype taken = std::min(room, records.size());
    received.append(records.mid(0, taken));
    if (received.size() >= recordLimit) limitReached = true;
    if (!batchTimer.isActive()) {
        batchTimer = scheduler.schedule(batchInterval, [this, g] {
            if (closed || g != generation || !searching) return;
            rebuildRows();
            publish();
        });
    }
    if (records.size() > taken) {
        fail(g, ownFailure(QStringLiteral("limit_exceeded"),
                           QStringLiteral("Ответ превысил лимит: показаны первые 5000 записей.")));
    }
}

void Impl::onComplete(qint64 g) {
    if (closed || g != generation || !searching) return;
    searching = false;
    partial = false;
    completedAt = scheduler.now();
    stopQuery().ignore();
    rebuildRows();
    if (lastFilter && isAllowed(*lastFilter)) {
        snapshotCache.write(snapshotKey(),
                            ClientPageSnapshot<ClientSupervisorStatusHistorySnapshot>(
                                ClientSupervisorStatusHistorySnapshot{*lastFilter, received, limitReached},
                                *completedAt, static_cast<qint64>(received.size()) + 1));
    }
    publish();
    saveMemento();
}

void Impl::directoryChanged(const DirectorySnapshot &snapshot) {
    if (closed || !historyDirectory || !directorySnapshot) return;
    if (snapshot.revision() <= directorySnapshot->revision()) return;
    directorySnapshot = snapshot;
    historyDirectory.emplace(permittedDepartmentKeys, snapshot,
                             ClientSupervisorHistoryDirectorySettings{.includeCallScopes = false});
    if (lastFilter && !isAllowed(*lastFilter)) {
        ++generation;
        searching = false;
        stopQuery().ignore();
        clearResults();
    }
    validate();
    rebuildRows(true);
    publish();
}

bool Impl::restoreSnapshot() {
    const auto entry = snapshotCache.read<ClientSupervisorStatusHistorySnapshot>(snapshotKey());
    if (!entry) return false;
    const ClientSupervisorStatusHistorySnapshot &value = entry->value();
    bool usable = value.records.size() <= recordLimit && isAllowed(value.filter);
    if (usable) {
        QSet<QString> keys;
        for (const QString &id : value.filter.userIds()) keys.insert(canonicalId(id));
        usable = std::all_of(value.records.begin(), value.records.end(), [&](const auto &record) {
            const QString key = canonicalId(record.userId());
            return keys.contains(key) && isPermitted(key);
        });
        if (usable) {
            lastFilter = value.filter;
            lastUserKeys = keys;
            received.append(value.records);
            completedAt = entry->capturedAt();
            hasQuery = true;
            limitReached = value.limitReached;
            rebuildRows(true);
            return true;
        }
    }
    snapshotCache.remove(snapshotKey());
    return false;
}

namespace {

// Whether the scope is loaded; false when it failed or a newer operation owns the state.
async::Future<bool> loadScope(std::shared_ptr<Impl> self, qint64 g) {
    self->loadingScope = true;
    self->scopeReady = false;
    self->permittedDepartmentKeys.clear();
    self->historyDirectory.reset();
    self->rows.clear();
    self->groups.clear();
    self->failure.reset();
    self->publish();

    bool raised = false;
    std::optional<VexoClientResult<QStringList>> departments;
    std::optional<VexoClientResult<DirectorySnapshot>> loaded;
    try {
        auto departmentsLoad = self->dependencies.departments->loadDepartments();
        auto directoryLoad = self->dependencies.directoryRepository->load(DirectoryLoadRequest(
            {.resources = QList{DirectoryResource::users, DirectoryResource::departments},
             .refreshPolicy = VexoClientRefreshPolicy::forceRefresh}));
        departments = co_await departmentsLoad;
        loaded = co_await directoryLoad;
    } catch (...) {
        raised = true;
    }
    if (self->closed || g != self->generation) co_return false;

    const auto stopWith = [&self](const VexoClientFailure &value) {
        self->setFailure(value);
        self->clearResults(false);
        self->loadingScope = false;
        self->publish();
    };
    if (raised) {
        stopWith(ownFailure(QStringLiteral("permissions_unavailable"),
                            QStringLiteral("Не удалось проверить доступ к операторам.")));
        co_return false;
    }
    if (departments->isFailure()) {
        stopWith(departments->failure());
        co_return false;
    }
    if (loaded->isFailure()) {
        stopWith(loaded->failure());
        co_return false;
    }
    try {
        QSet<QString> keys;
        for (const QString &id : departments->value()) keys.insert(canonicalId(id));
        DirectorySnapshot snapshot = loaded->value();
        if (self->dependencies.directory) {
            DirectorySnapshot current = self->dependencies.directory->snapshot();
            if (current.revision() > snapshot.revision()) snapshot = std::move(current);
        }
        self->historyDirectory.emplace(keys, snapshot,
                                       ClientSupervisorHistoryDirectorySettings{.includeCallScopes = false});
        self->permittedDepartmentKeys = std::move(keys);
        self->directorySnapshot = std::move(snapshot);
    } catch (...) {
        self->historyDirectory.reset();
        stopWith(ownFailure(QStringLiteral("permissions_unavailable"),
                            QStringLiteral("Не удалось проверить доступ к операторам.")));
        co_return false;
    }
    self->scopeReady = true;
    if (self->lastFilter && !self->isAllowed(*self->lastFilter)) self->clearResults();
    self->rebuildRows(true);
    self->loadingScope = false;
    self->publish();
    co_return true;
}

async::Future<void> runInitialize(std::shared_ptr<Impl> self, qint64 g) {
    const bool loadedScope = co_await loadScope(self, g);
    if (!loadedScope || self->closed || g != self->generation) co_return;
    if (!self->hasStoredDraft) {
        self->draft =
            ClientSupervisorStatusHistoryFilter::defaultData(self->scheduler.now(), self->userOptionIds());
        self->hasStoredDraft = !self->historyDirectory->allowedUserIds().isEmpty();
    }
    self->restoreSnapshot();
    self->validate();
    self->publish();
}

async::Future<void> trackInitialize(std::shared_ptr<Impl> self, qint64 g, qint64 token) {
    try {
        co_await runInitialize(self, g);
    } catch (...) {
    }
    if (self->initializeToken == token) self->initializing.reset();
}

async::Future<void> runSearch(std::shared_ptr<Impl> self) {
    if (self->closed || !self->scopeReady) co_return;
    const qint64 g = ++self->generation;
    const bool wasSearching = self->searching;
    try {
        co_await self->stopQuery();
    } catch (...) {
    }
    if (self->closed || g != self->generation) co_return;

    self->searching = false;
    if (wasSearching) {
        self->partial = !self->received.isEmpty();
        self->rebuildRows();
    }
    self->failure.reset();
    self->validate(false);
    if (!self->issues.isEmpty()) {
        self->publish();
        co_return;
    }

    const bool loadedScope = co_await loadScope(self, g);
    if (!loadedScope || self->closed || g != self->generation) co_return;
    self->validate();
    if (!self->issues.isEmpty()) {
        self->publish();
        co_return;
    }

    self->clearResults();
    const SupervisorStatusHistoryFilter filter = ClientSupervisorStatusHistoryFilter::toRepositoryFilter(
        self->draft, self->historyDirectory->allowedUserIds(), self->scheduler.now());
    self->lastFilter = filter;
    for (const QString &id : filter.userIds()) self->lastUserKeys.insert(canonicalId(id));
    self->hasQuery = true;
    self->searching = true;
    self->scrollOffset = 0;
    self->horizontalScrollOffset = 0;
    self->publish();
    self->saveMemento();

    std::shared_ptr<SupervisorStatusHistoryQuery> query;
    try {
        query = self->dependencies.statusHistory->open(filter);
    } catch (...) {
        self->fail(g, streamFailed());
        co_return;
    }
    if (self->closed || g != self->generation) {
        if (query) query->close().ignore();
        co_return;
    }
    self->query = query;
    Impl *raw = self.get();
    try {
        self->querySubscription = query->results().listen(
            [raw, g](const VexoClientResult<SupervisorStatusHistoryChunk> &result) {
                raw->onChunk(g, result);
            },
            [raw, g](const async::AsyncError &) { raw->fail(g, streamFailed()); },
            [raw, g] { raw->onComplete(g); });
    } catch (...) {
        self->fail(g, streamFailed());
    }
}

}  // namespace

ClientSupervisorStatusHistoryController::ClientSupervisorStatusHistoryController(
    const ClientSupervisorDependencies &dependencies, FailureReporter onFailure,
    MemoryClientPageStateStore &pageState, ClientPageSnapshotCache &snapshotCache)
    : impl_(std::make_shared<Impl>(dependencies, std::move(onFailure), pageState, snapshotCache)) {
    Impl &self = *impl_;
    const DateTime now = self.scheduler.now();
    self.draft = ClientSupervisorStatusHistoryFilter::defaultData(now, {});
    if (const auto memento = pageState.read(clientSupervisorStatusHistoryMementoKey())) {
        self.hasStoredDraft = memento->hasStoredDraft;
        self.draft = memento->draft;
        self.sortOrder = memento->sortOrder;
        self.scrollOffset = memento->scrollOffset;
        self.horizontalScrollOffset = memento->horizontalScrollOffset;
    }
    self.state = Impl::buildState(self);
    self.states = async::StreamController<ClientSupervisorStatusHistoryState>::replayLatest(
        async::Delivery::synchronous, self.state);
}

ClientSupervisorStatusHistoryController::~ClientSupervisorStatusHistoryController() {
    dispose();
}

const ClientSupervisorStatusHistoryState &ClientSupervisorStatusHistoryController::state() const {
    return impl_->state;
}

async::Stream<ClientSupervisorStatusHistoryState> ClientSupervisorStatusHistoryController::states() const {
    return impl_->states.stream();
}

async::Future<void> ClientSupervisorStatusHistoryController::initialize() {
    Impl &self = *impl_;
    if (self.closed || self.scopeReady) return async::Future<void>::completed();
    if (self.initializing) return *self.initializing;
    if (!self.watchingDirectory && self.dependencies.directory) {
        self.watchingDirectory = true;
        Impl *raw = impl_.get();
        self.directorySubscription = self.dependencies.directory->snapshots().listen(
            [raw](const DirectorySnapshot &snapshot) { raw->directoryChanged(snapshot); });
    }
    const qint64 g = ++self.generation;
    const qint64 token = ++self.initializeToken;
    auto running = trackInitialize(impl_, g, token);
    if (self.initializeToken == token && !running.isCompleted()) self.initializing = running;
    return running;
}

async::Future<void> ClientSupervisorStatusHistoryController::search() {
    return runSearch(impl_);
}

void ClientSupervisorStatusHistoryController::cancel() {
    Impl &self = *impl_;
    if (self.closed || !(self.searching || self.loadingScope)) return;
    ++self.generation;
    self.searching = false;
    self.loadingScope = false;
    self.partial = !self.received.isEmpty();
    self.stopQuery().ignore();
    self.rebuildRows();
    self.publish();
}

void ClientSupervisorStatusHistoryController::reset() {
    Impl &self = *impl_;
    if (self.closed) return;
    ++self.generation;
    self.stopQuery().ignore();
    self.searching = false;
    self.loadingScope = false;
    self.failure.reset();
    self.hasStoredDraft = self.scopeReady;
    self.draft = ClientSupervisorStatusHistoryFilter::defaultData(self.scheduler.now(), self.userOptionIds());
    self.clearResults();
    self.scrollOffset = 0;
    self.horizontalScrollOffset = 0;
    self.validate();
    self.publish();
    self.saveMemento();
    if (!self.scopeReady) {
        self.initializing.reset();
        ++self.initializeToken;
        initialize().ignore();
    }
}

void ClientSupervisorStatusHistoryController::setDraft(ClientFilterData draft) {
    Impl &self = *impl_;
    if (self.closed) return;
    self.draft = std::move(draft);
    self.hasStoredDraft = true;
    self.validate();
    self.publish();
    self.saveMemento();
}

void ClientSupervisorStatusHistoryController::setSortOrder(ClientSupervisorStatusHistorySortOrder order) {
    Impl &self = *impl_;
    if (self.closed || order == self.sortOrder) return;
    self.sortOrder = order;
    self.resortRows();
    self.publish();
    self.saveMemento();
}

void ClientSupervisorStatusHistoryController::setScrollOffsets(std::optional<double> vertical,
                                                               std::optional<double> horizontal) {
    Impl &self = *impl_;
    if (self.closed) return;
    if (vertical && std::isfinite(*vertical) && *vertical >= 0) self.scrollOffset = *vertical;
    if (horizontal && std::isfinite(*horizontal) && *horizontal >= 0)
        self.horizontalScrollOffset = *horizontal;
    self.saveMemento();
}

void ClientSupervisorStatusHistoryController::dispose() {
    Impl &self = *impl_;
    if (self.closed) return;
    self.saveMemento();
    self.closed = true;
    ++self.generation;
    self.stopQuery().ignore();
    self.directorySubscription.cancel().ignore();
    if (!self.states.isClosed()) self.states.close().ignore();
}

}  // namespace vexo
