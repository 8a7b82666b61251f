#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_search.h"

#include <algorithm>
#include <utility>

#include "client_supervisor/history/client_supervisor_history_directory.h"
#include "client_supervisor/history_v2/client_supervisor_call_history_v2_filter.h"
#include "client_supervisor/history_v2/client_supervisor_call_history_v2_keys.h"
#include "platform/async/scheduler.h"
#include "platform/errors/errors.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_client_contracts/directory/directory_load_request.h"
#include "vexo_client_contracts/directory/directory_resource.h"

namespace vexo {
namespace {

using State = ClientSupervisorCallHistoryV2State;
using RowPtr = ClientSupervisorCallHistoryV2RowPtr;

// The source fields whose chosen ids must stay within what the directory offers.
const QStringList &sourceFields() {
    static const QStringList fields{clientSupervisorHistoryInboundCampaignsField,
                                    clientSupervisorHistoryOutboundCampaignsField,
                                    clientSupervisorHistoryQueuesField, clientSupervisorHistoryIvrField};
    return fields;
}

QSet<QString> keysOf(const QStringList &ids) {
    QSet<QString> keys;
    keys.reserve(ids.size());
    for (const QString &id : ids) keys.insert(canonicalId(id));
    return keys;
}

DateTime now() {
    return async::Scheduler::current().now();
}

// True when `later` starts with the records of `earlier` (the same ids of the same operators), as
// a growing answer does.
bool extendsRecords(const QList<CallHistoryV2Record> &earlier, const QList<CallHistoryV2Record> &later) {
    if (earlier.size() > later.size()) return false;
    if (earlier.constData() == later.constData()) return true;
    for (qsizetype i = 0; i < earlier.size(); ++i)
        if (earlier[i].id() != later[i].id() || earlier[i].localParty() != later[i].localParty())
            return false;
    return true;
}

}  // namespace

struct ClientSupervisorCallHistoryV2Search::Impl {
    Impl(ClientPageSnapshotCache &cache, std::shared_ptr<const CallHistoryV2AgentContext> agentContext,
         ClientSupervisorDependencies dependencies, std::shared_ptr<CallHistoryV2Service> service,
         MemoryClientPageStateStore &store)
        : cache(cache),
          agentContext(std::move(agentContext)),
          dependencies(std::move(dependencies)),
          controller(std::make_unique<ClientSupervisorCallHistoryV2Controller>(std::move(service))),
          store(store),
          schema(buildCallHistoryV2FilterSchema(async::Scheduler::current().now())) {}

    ClientPageSnapshotCache &cache;
    std::shared_ptr<const CallHistoryV2AgentContext> agentContext;
    ClientSupervisorDependencies dependencies;
    // Let go by dispose, so that it is closed while its scheduler still runs.
    std::unique_ptr<ClientSupervisorCallHistoryV2Controller> controller;
    MemoryClientPageStateStore &store;
    async::StreamController<std::monostate> changes{async::Delivery::synchronous};

    ClientFilterSchema schema;
    ClientFilterData draft;
    std::optional<ClientFilterData> submittedDraft;
    bool oldestFirst = false;
    bool filtersExpanded = true;
    double verticalOffset = 0;
    double horizontalOffset = 0;
    bool accessReady = false;
    bool checkingAccess = false;
    bool disposed = false;
    bool draftInitialized = false;
    int resultsRevision = 0;
    qint64 generation = 0;
    std::optional<QString> message;
    std::optional<State> restoredState;
    std::vector<RowPtr> rows;
    QHash<QString, QList<ClientFilterOption>> formOptions;
    QHash<QString, QSet<QString>> allowedSourceIds;
    std::optional<QSet<QString>> allowedDepartmentIds;
    std::optional<ClientSupervisorHistoryDirectory> directory;
    std::optional<DirectorySnapshot> directorySnapshot;
    std::optional<VexoCallHistoryPresenter> presenter;
    QHash<QString, RowPtr> rowCache;
    // The records the rows are for; the first `preparedCount` of them have rows so far.
    std::optional<QList<CallHistoryV2Record>> lastRecords;
    qsizetype preparedCount = 0;
    // Held while turns are posted to prepare the rest of a large answer; a turn whose token has
    // gone does nothing. A posted task of its own lets the loop paint and read between turns.
    std::shared_ptr<char> turnToken;
    // What the readers see while rows of a finished answer are still being prepared: its end shows
    // with its last rows.
    std::optional<State> preparingState;
    // The records whose operators were checked against `checkedUserIds` already.
    std::optional<QList<CallHistoryV2Record>> checkedRecords;
    QStringList checkedUserIds;
    QSet<QString> checkedOperators;    // their keys
    QSet<QString> checkedOperatorIds;  // as the filter spells them: no key to make for those
    async::StreamSubscription directorySubscription;
    async::StreamSubscription controllerSubscription;

    bool isAgentView() const { return agentContext != nullptr; }

    std::shared_ptr<DirectoryRepository> directoryRepository() const {
        return dependencies.directoryRepository ? dependencies.directoryRepository : dependencies.directory;
    }

    // Rows are prepared at most this many records per turn of the event loop, so that a large
    // answer does not hold the UI thread in one long frame; the rows prepared so far show meanwhile.
    static constexpr qsizetype rowsPerTurn = 400;

    // The restored result while one is shown, else the controller's.
    const State &givenState() const {
        static const State idle;
        if (restoredState) return *restoredState;
        return controller ? controller->state() : idle;
    }

    const State &state() const { return preparingState ? *preparingState : givenState(); }

    void notify() {
        if (!changes.isClosed()) changes.add(std::monostate{});
    }

    void saveMemento() {
        if (isAgentView() || disposed) return;
        store.write(callHistoryV2MementoKey(), std::optional(ClientSupervisorCallHistoryV2Memento{
                                                   .draft = draft,
                                                   .oldestFirst = oldestFirst,
                                                   .filtersExpanded = filtersExpanded,
                                                   .verticalOffset = verticalOffset,
                                                   .horizontalOffset = horizontalOffset}));
    }

    ClientPageSnapshotKey snapshotKey() const {
        return callHistoryV2SnapshotKey(dependencies.sessionGeneration);
    }

    void removeCacheEntry() {
        if (!isAgentView()) cache.remove(snapshotKey());
    }

    QStringList operatorValues() const {
        QStringList values;
        for (const ClientFilterOption &option : formOptions.value(clientSupervisorHistoryUsersField))
            values.append(option.value());
        return values;
    }

    void forgetRows() {
        rows.clear();
        rowCache.clear();
        lastRecords.reset();
        stopPreparing();
        checkedRecords.reset();
    }

    // Drops the turns left; the rows prepared so far stay.
    void stopPreparing() {
        turnToken.reset();
        preparingState.reset();
        preparedCount = lastRecords ? lastRecords->size() : 0;
    }

    void rebuildOptions(const DirectorySnapshot &snapshot) {
        directorySnapshot = snapshot;
        directory.emplace(allowedDepartmentIds.value_or(QSet<QString>()), snapshot);
        presenter.emplace(snapshot);
        formOptions = directory->options();
        formOptions.insert(clientSupervisorHistoryIvrField, {});
        allowedSourceIds.clear();
        for (const QString &field : sourceFields()) {
            QSet<QString> keys;
            for (const ClientFilterOption &option : formOptions.value(field))
                keys.insert(canonicalId(option.value()));
            allowedSourceIds.insert(field, keys);
        }
        rowCache.clear();
        lastRecords.reset();
        stopPreparing();
    }

    bool filterAllowed(const CallHistoryV2Filter &filter) const {
        if (!accessReady || !directory) return false;
        if (filter.userIds().isEmpty()) return false;
        for (const QString &id : filter.userIds())
            if (!directory->allowedUserIds().contains(canonicalId(id))) return false;
        const std::pair<QString, const QStringList *> sources[] = {
            {clientSupervisorHistoryInboundCampaignsField, &filter.inboundIds()},
            {clientSupervisorHistoryOutboundCampaignsField, &filter.outboundIds()},
            {clientSupervisorHistoryQueuesField, &filter.queueIds()},
            {clientSupervisorHistoryIvrField, &filter.ivrIds()}};
        for (const auto &[field, ids] : sources) {
            const QSet<QString> allowed = allowedSourceIds.value(field);
            for (const QString &id : *ids)
                if (!allowed.contains(canonicalId(id))) return false;
        }
        return true;
    }

    static bool recordsAllowed(const CallHistoryV2Filter &filter, const QList<CallHistoryV2Record> &records) {
        const QSet<QString> operators = keysOf(filter.userIds());
        return std::all_of(records.begin(), records.end(), [&](const CallHistoryV2Record &record) {
            const auto &party = record.localParty();
            return party && party->kind == CallHistoryV2PartyKind::user &&
                   operators.contains(canonicalId(party->value));
        });
    }

    // Whether the operators of the records not checked yet are the filter's; false for the first
    // one that is not.
    bool newRecordsAllowed(const CallHistoryV2Filter &filter, const QList<CallHistoryV2Record> &records) {
        if (!checkedRecords || checkedUserIds != filter.userIds()) {
            checkedUserIds = filter.userIds();
            checkedOperators = keysOf(checkedUserIds);
            checkedOperatorIds = QSet<QString>(checkedUserIds.begin(), checkedUserIds.end());
            checkedRecords.reset();
        }
        const qsizetype from =
            checkedRecords && extendsRecords(*checkedRecords, records) ? checkedRecords->size() : 0;
        for (qsizetype i = from; i < records.size(); ++i) {
            const auto &party = records[i].localParty();
            if (!party || party->kind != CallHistoryV2PartyKind::user) return false;
            if (!checkedOperatorIds.contains(party->value) &&
                !checkedOperators.contains(canonicalId(party->value)))
                return false;
        }
        checkedRecords = records;
        return true;
    }

    bool before(const RowPtr &a, const RowPtr &b) const {
        const int order = compareVexoCallHistoryV2Rows(*a, *b);
        return oldestFirst ? order < 0 : order > 0;
    }

    void sortRows() {
        std::stable_sort(rows.begin(), rows.end(),
                         [this](const RowPtr &a, const RowPtr &b) { return before(a, b); });
    }

    // Rows for up to `count` more records, merged into the sorted rows: an earlier record keeps
    // its place before a later one of the same order, as a stable sort of all of them would.
    void prepare(qsizetype count) {
        const QList<CallHistoryV2Record> &records = *lastRecords;
        const qsizetype end = std::min(records.size(), preparedCount + count);
        const auto kept = static_cast<std::ptrdiff_t>(rows.size());
        rows.reserve(static_cast<std::size_t>(records.size()));
        for (qsizetype i = preparedCount; i < end; ++i) {
            const CallHistoryV2Record &record = records[i];
            auto cached = rowCache.constFind(record.id());
            if (cached == rowCache.constEnd()) {
                if (!presenter) presenter.emplace(DirectorySnapshot());
                cached = rowCache.insert(
                    record.id(), std::make_shared<const VexoCallHistoryV2Row>(presenter->presentV2(record)));
            }
            rows.push_back(*cached);
        }
        preparedCount = end;
        const auto less = [this](const RowPtr &a, const RowPtr &b) { return before(a, b); };
        std::stable_sort(rows.begin() + kept, rows.end(), less);
        std::inplace_merge(rows.begin(), rows.begin() + kept, rows.end(), less);
    }

    void showPreparing() {
        const State &given = givenState();
        if (lastRecords && preparedCount < lastRecords->size() &&
            given.phase != ClientSupervisorCallHistoryV2Phase::loading)
            preparingState = State{.phase = ClientSupervisorCallHistoryV2Phase::loading,
                                   .filter = given.filter,
                                   .records = given.currentRecords()};
        else
            preparingState.reset();
    }

    void postTurn() {
        if (!turnToken) turnToken = std::make_shared<char>();
        async::Scheduler::current().post([this, token = std::weak_ptr<char>(turnToken)] {
            if (!token.expired()) prepareNextTurn();
        });
    }

    void prepareNextTurn() {
        if (disposed || !lastRecords) return;
        prepare(rowsPerTurn);
        if (preparedCount < lastRecords->size())
            postTurn();
        else
            turnToken.reset();
        showPreparing();
        notify();
    }

    // Records that extend the ones shown get their rows in turns; any other set is rebuilt at once.
    // False when the rows are left to the next turns, which tell the change themselves: more than a
    // turn's worth is not prepared in the turn that received it, whose reading and decoding of the
    // answer already took its share.
    bool rebuildRows() {
        const QList<CallHistoryV2Record> &records = givenState().currentRecords();
        if (lastRecords && lastRecords->constData() == records.constData() &&
            lastRecords->size() == records.size()) {
            showPreparing();
            return true;
        }
        const bool grows = lastRecords ? extendsRecords(*lastRecords, records) : rows.empty();
        if (!grows) {
            rows.clear();
            preparedCount = 0;
        }
        lastRecords = records;
        if (records.isEmpty()) rowCache.clear();
        if (grows && records.size() - preparedCount > rowsPerTurn) {
            if (!turnToken) postTurn();
            showPreparing();
            return false;
        }
        prepare(records.size());
        turnToken.reset();
        showPreparing();
        return true;
    }

    void discard(const QString &text) {
        ++generation;
        ++resultsRevision;
        restoredState.reset();
        removeCacheEntry();
        if (controller) controller->clear().ignore();
        forgetRows();
        message = text;
        notify();
    }

    void onControllerChanged() {
        if (disposed) return;
        const State &current = givenState();
        if (current.filter && (!filterAllowed(*current.filter) ||
                               !newRecordsAllowed(*current.filter, current.currentRecords()))) {
            discard(callHistoryV2OutsideAccessMessage);
            return;
        }
        if (rebuildRows()) notify();
    }

    void onDirectoryChanged(const DirectorySnapshot &snapshot) {
        if (disposed || !allowedDepartmentIds) return;
        if (directorySnapshot && (snapshot.revision() < directorySnapshot->revision() ||
                                  (snapshot.revision() == directorySnapshot->revision() &&
                                   sameSnapshot(snapshot, *directorySnapshot))))
            return;
        rebuildOptions(snapshot);
        const State &current = state();
        if (current.filter && !filterAllowed(*current.filter)) {
            discard(callHistoryV2AccessChangedMessage);
            return;
        }
        rebuildRows();
        notify();
    }

    // The same collections at the same revision.
    static bool sameSnapshot(const DirectorySnapshot &a, const DirectorySnapshot &b) {
        const DirectorySnapshotParts &x = a.parts();
        const DirectorySnapshotParts &y = b.parts();
        return x.users == y.users && x.departments == y.departments && x.queues == y.queues &&
               x.inboundCampaigns == y.inboundCampaigns && x.outboundCampaigns == y.outboundCampaigns;
    }
};

namespace {

using Impl = ClientSupervisorCallHistoryV2Search::Impl;

// Answers whether access was confirmed; false without touching anything when overtaken.
async::Future<bool> checkAccess(std::shared_ptr<Impl> self, qint64 generation) {
    self->checkingAccess = true;
    self->accessReady = false;
    self->message.reset();
    self->allowedDepartmentIds.reset();
    self->rows.clear();
    self->stopPreparing();
    self->notify();

    std::optional<QStringList> departments;
    std::optional<DirectorySnapshot> loaded;
    try {
        auto departmentsLoad = self->dependencies.departments->loadDepartments();
        auto directoryLoad = self->directoryRepository()->load(
            DirectoryLoadRequest({.resources = QList<DirectoryResource>(allDirectoryResources.begin(),
                                                                        allDirectoryResources.end()),
                                  .refreshPolicy = VexoClientRefreshPolicy::forceRefresh}));
        const auto departmentsResult = co_await std::move(departmentsLoad);
        const auto directoryResult = co_await std::move(directoryLoad);
        if (self->disposed || self->generation != generation) co_return false;
        if (departmentsResult.isSuccess()) departments = departmentsResult.value();
        if (directoryResult.isSuccess()) loaded = directoryResult.value();
    } catch (...) {
        if (self->disposed || self->generation != generation) co_return false;
    }
    if (!departments || !loaded) {
        self->message = callHistoryV2AccessFailedMessage;
        self->checkingAccess = false;
        self->notify();
        co_return false;
    }
    self->allowedDepartmentIds = keysOf(*departments);
    const DirectorySnapshot current = self->directoryRepository()->snapshot();
    self->rebuildOptions(loaded->revision() > current.revision() ? *loaded : current);
    self->accessReady = true;
    self->checkingAccess = false;
    self->notify();
    co_return true;
}

async::Future<void> runSearch(std::shared_ptr<Impl> self, qint64 generation) {
    if (self->disposed || self->generation != generation) co_return;
    std::optional<CallHistoryV2Filter> filter;
    try {
        if (!self->isAgentView()) {
            filter =
                callHistoryV2FilterFromData(self->submittedDraft.value_or(self->draft),
                                            self->directory->allowedUserIds(), self->allowedSourceIds, now());
        } else {
            const CallHistoryV2AgentContext &context = *self->agentContext;
            const QString field = context.origin() == CallHistoryV2Origin::outboundCampaign
                                      ? clientSupervisorHistoryOutboundCampaignsField
                                  : context.origin() == CallHistoryV2Origin::inboundCampaign
                                      ? clientSupervisorHistoryInboundCampaignsField
                                      : clientSupervisorHistoryQueuesField;
            filter = toFilter(context, self->directory->allowedUserIds().values(),
                              self->allowedSourceIds.value(field).values());
        }
    } catch (const ArgumentError &error) {
        self->message = error.message().isEmpty() ? callHistoryV2FilterInvalidMessage : error.message();
        self->notify();
        co_return;
    } catch (const StateError &) {
        self->message = callHistoryV2SourceGoneMessage;
        self->notify();
        co_return;
    }
    self->message.reset();
    self->restoredState.reset();
    self->verticalOffset = 0;
    self->horizontalOffset = 0;
    self->forgetRows();
    self->removeCacheEntry();
    self->saveMemento();

    co_await self->controller->load(*filter);
    if (self->disposed || self->generation != generation || self->isAgentView()) co_return;
    const State &done = self->controller->state();
    if (!done.snapshot || done.snapshot->reachedClientLimit() || done.snapshot->reachedResponseLimit())
        co_return;
    if (!self->filterAllowed(done.snapshot->filter()) ||
        !self->newRecordsAllowed(done.snapshot->filter(), done.snapshot->records()))
        co_return;
    self->cache.write(self->snapshotKey(),
                      ClientPageSnapshot<CallHistoryV2Snapshot>(*done.snapshot, done.snapshot->completedAt(),
                                                                done.snapshot->records().size() + 1));
}

async::Future<void> runInitialize(std::shared_ptr<Impl> self) {
    const qint64 generation = ++self->generation;
    if (!co_await checkAccess(self, generation)) co_return;
    if (!self->draftInitialized) {
        self->draft = initialCallHistoryV2FilterData(now(), self->operatorValues());
        self->draftInitialized = true;
    }
    if (self->isAgentView()) {
        co_await runSearch(self, generation);
        co_return;
    }
    auto entry = self->cache.read<CallHistoryV2Snapshot>(self->snapshotKey());
    if (entry && self->filterAllowed(entry->value().filter()) &&
        Impl::recordsAllowed(entry->value().filter(), entry->value().records())) {
        const CallHistoryV2Snapshot &snapshot = entry->value();
        self->restoredState = State{.phase = ClientSupervisorCallHistoryV2Phase::ready,
                                    .filter = snapshot.filter(),
                                    .snapshot = snapshot};
        self->rebuildRows();
    } else {
        self->removeCacheEntry();
        self->verticalOffset = 0;
        self->horizontalOffset = 0;
    }
    self->notify();
}

async::Future<void> runSearchCommand(std::shared_ptr<Impl> self) {
    const qint64 generation = ++self->generation;
    self->submittedDraft = self->draft;
    self->restoredState.reset();
    co_await self->controller->clear();
    if (self->disposed || self->generation != generation) co_return;
    ++self->resultsRevision;
    if (!co_await checkAccess(self, generation)) co_return;
    co_await runSearch(self, generation);
}

async::Future<std::optional<CallHistoryV2Recording>> runRecordingFor(std::shared_ptr<Impl> self,
                                                                     CallHistoryV2Record record) {
    using Answer = std::optional<CallHistoryV2Recording>;
    const qint64 generation = self->generation;
    std::optional<VexoClientResult<QStringList>> departments;
    try {
        departments = co_await self->dependencies.departments->loadDepartments();
    } catch (...) {
        if (self->disposed || self->generation != generation) co_return Answer();
    }
    if (self->disposed || self->generation != generation) co_return Answer();
    if (!departments || !departments->isSuccess()) {
        self->accessReady = false;
        self->discard(callHistoryV2RecordingCheckFailedMessage);
        co_return Answer();
    }
    self->allowedDepartmentIds = keysOf(departments->value());
    self->rebuildOptions(self->directoryRepository()->snapshot());
    const State &current = self->state();
    const QString operatorKey = record.localParty() ? canonicalId(record.localParty()->value) : QString();
    if (!current.filter || !self->filterAllowed(*current.filter) ||
        !self->directory->allowedUserIds().contains(operatorKey)) {
        self->discard(callHistoryV2RecordingAccessChangedMessage);
        co_return Answer();
    }
    self->rebuildRows();
    self->notify();
    if (!self->dependencies.recordingResolver) co_return Answer();
    const auto resolved = co_await self->dependencies.recordingResolver(record.id());
    if (self->disposed || self->generation != generation || !resolved.isSuccess()) co_return Answer();
    co_return Answer(resolved.value());
}

}  // namespace

ClientSupervisorCallHistoryV2Search::ClientSupervisorCallHistoryV2Search(
    ClientPageSnapshotCache &cache, std::shared_ptr<const CallHistoryV2AgentContext> agentContext,
    ClientSupervisorDependencies dependencies, std::shared_ptr<CallHistoryV2Service> service,
    MemoryClientPageStateStore &store)
    : impl_(std::make_shared<Impl>(cache, std::move(agentContext), std::move(dependencies),
                                   std::move(service), store)) {
    Impl &self = *impl_;
    std::optional<ClientSupervisorCallHistoryV2Memento> memento;
    if (!self.isAgentView()) memento = store.read(callHistoryV2MementoKey());
    self.draftInitialized = memento.has_value();
    const DateTime today = now();
    self.draft =
        migrateCallHistoryV2FilterData(memento ? memento->draft : initialCallHistoryV2FilterData(today, {}));
    if (memento) {
        self.oldestFirst = memento->oldestFirst;
        self.filtersExpanded = memento->filtersExpanded;
        self.verticalOffset = memento->verticalOffset;
        self.horizontalOffset = memento->horizontalOffset;
    }
    // The controller replays its idle state at once; there is nothing to show then.
    self.controllerSubscription =
        self.controller->states().listen([raw = impl_.get()](const State &) { raw->onControllerChanged(); });
    if (auto repository = self.directoryRepository()) {
        self.directorySubscription = repository->snapshots().listen(
            [raw = impl_.get()](const DirectorySnapshot &snapshot) { raw->onDirectoryChanged(snapshot); });
    }
}

ClientSupervisorCallHistoryV2Search::~ClientSupervisorCallHistoryV2Search() {
    dispose();
}

async::Stream<std::monostate> ClientSupervisorCallHistoryV2Search::changes() const {
    return impl_->changes.stream();
}

async::Future<void> ClientSupervisorCallHistoryV2Search::initialize() {
    if (impl_->disposed) return async::Future<void>::completed();
    return runInitialize(impl_);
}

async::Future<void> ClientSupervisorCallHistoryV2Search::search() {
    if (impl_->disposed || impl_->checkingAccess) return async::Future<void>::completed();
    return runSearchCommand(impl_);
}

async::Future<void> ClientSupervisorCallHistoryV2Search::reset() {
    Impl &self = *impl_;
    if (self.disposed) return async::Future<void>::completed();
    ++self.generation;
    ++self.resultsRevision;
    self.checkingAccess = false;
    self.restoredState.reset();
    self.submittedDraft.reset();
    self.controller->clear().ignore();
    const DateTime today = now();
    self.draft = initialCallHistoryV2FilterData(today, self.operatorValues());
    self.schema = buildCallHistoryV2FilterSchema(today);
    self.forgetRows();
    self.verticalOffset = 0;
    self.horizontalOffset = 0;
    self.message.reset();
    self.removeCacheEntry();
    self.saveMemento();
    self.notify();
    if (!self.accessReady) return initialize();
    return async::Future<void>::completed();
}

void ClientSupervisorCallHistoryV2Search::setDraft(const ClientFilterData &data) {
    Impl &self = *impl_;
    if (self.disposed) return;
    self.draft = migrateCallHistoryV2FilterData(data);
    self.schema = buildCallHistoryV2FilterSchema(now());
    self.message.reset();
    self.saveMemento();
    self.notify();
}

void ClientSupervisorCallHistoryV2Search::toggleSort() {
    Impl &self = *impl_;
    if (self.disposed) return;
    self.oldestFirst = !self.oldestFirst;
    self.sortRows();
    self.saveMemento();
    self.notify();
}

void ClientSupervisorCallHistoryV2Search::toggleFilters() {
    Impl &self = *impl_;
    if (self.disposed) return;
    self.filtersExpanded = !self.filtersExpanded;
    self.saveMemento();
    self.notify();
}

async::Future<void> ClientSupervisorCallHistoryV2Search::cancel() {
    if (impl_->disposed) return async::Future<void>::completed();
    return impl_->controller->cancel();
}

async::Future<std::optional<CallHistoryV2Recording>> ClientSupervisorCallHistoryV2Search::recordingFor(
    const VexoCallHistoryV2Row &row) {
    Impl &self = *impl_;
    if (self.disposed || !self.accessReady || !row.record().hasRecord() ||
        !self.rowCache.contains(row.recordId()) || !self.dependencies.departments)
        return async::Future<std::optional<CallHistoryV2Recording>>::completed(std::nullopt);
    return runRecordingFor(impl_, row.record());
}

void ClientSupervisorCallHistoryV2Search::showMessage(const QString &text) {
    if (impl_->disposed) return;
    impl_->message = text;
    impl_->notify();
}

void ClientSupervisorCallHistoryV2Search::rememberScroll(double horizontalOffset, double verticalOffset) {
    Impl &self = *impl_;
    if (self.disposed) return;
    self.horizontalOffset = horizontalOffset;
    self.verticalOffset = verticalOffset;
    self.saveMemento();
}

void ClientSupervisorCallHistoryV2Search::dispose() {
    Impl &self = *impl_;
    if (self.disposed) return;
    self.disposed = true;
    ++self.generation;
    self.stopPreparing();
    self.directorySubscription.cancel().ignore();
    self.controllerSubscription.cancel().ignore();
    self.controller->close().ignore();
    self.controller.reset();
    if (!self.changes.isClosed()) self.changes.close().ignore();
}

bool ClientSupervisorCallHistoryV2Search::isAgentView() const {
    return impl_->isAgentView();
}
const std::shared_ptr<const CallHistoryV2AgentContext> &ClientSupervisorCallHistoryV2Search::agentContext()
    const {
    return impl_->agentContext;
}
const ClientSupervisorCallHistoryV2State &ClientSupervisorCallHistoryV2Search::state() const {
    return impl_->state();
}
const std::vector<ClientSupervisorCallHistoryV2RowPtr> &ClientSupervisorCallHistoryV2Search::rows() const {
    return impl_->rows;
}
const ClientFilterSchema &ClientSupervisorCallHistoryV2Search::schema() const {
    return impl_->schema;
}
const ClientFilterData &ClientSupervisorCallHistoryV2Search::draft() const {
    return impl_->draft;
}
const QHash<QString, QList<ClientFilterOption>> &ClientSupervisorCallHistoryV2Search::formOptions() const {
    return impl_->formOptions;
}
int ClientSupervisorCallHistoryV2Search::resultsRevision() const {
    return impl_->resultsRevision;
}
const std::optional<QString> &ClientSupervisorCallHistoryV2Search::message() const {
    return impl_->message;
}
bool ClientSupervisorCallHistoryV2Search::accessReady() const {
    return impl_->accessReady;
}
bool ClientSupervisorCallHistoryV2Search::checkingAccess() const {
    return impl_->checkingAccess;
}
bool ClientSupervisorCallHistoryV2Search::filtersExpanded() const {
    return impl_->filtersExpanded;
}
bool ClientSupervisorCallHistoryV2Search::oldestFirst() const {
    return impl_->oldestFirst;
}
double ClientSupervisorCallHistoryV2Search::verticalOffset() const {
    return impl_->verticalOffset;
}
double ClientSupervisorCallHistoryV2Search::horizontalOffset() const {
    return impl_->horizontalOffset;
}

}  // namespace vexo
