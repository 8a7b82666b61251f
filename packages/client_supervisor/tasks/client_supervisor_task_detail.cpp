#include "client_supervisor/tasks/client_supervisor_task_detail.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <utility>

#include "client_supervisor/session/client_supervisor_page_keys.h"
#include "client_supervisor/tasks/client_supervisor_tasks_list.h"
#include "platform/async/single_flight.h"
#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {
namespace {

using Sort = ClientSupervisorTaskAgentSort;
using Status = SupervisorAgentStatus;

struct SortEntry {
    Sort sort;
    QLatin1StringView name;
};

// Declaration order: the memento's names are matched in this order.
constexpr std::array<SortEntry, 7> sorts{{
    {Sort::defaultOrder, QLatin1StringView("defaultOrder")},
    {Sort::operatorName, QLatin1StringView("operator")},
    {Sort::calls, QLatin1StringView("calls")},
    {Sort::duration, QLatin1StringView("duration")},
    {Sort::priority, QLatin1StringView("priority")},
    {Sort::plan, QLatin1StringView("plan")},
    {Sort::lastCall, QLatin1StringView("lastCall")},
}};

const QString agentsQueryKey = QStringLiteral("agents");
// The tasks section keeps a task's snapshots under its entity word.
const QString queueSnapshotSection = clientSupervisorTasksSection + QStringLiteral("/queue");

template <class T>
int compareValues(const T &a, const T &b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// None before any value.
template <class T>
int compareOptional(const std::optional<T> &a, const std::optional<T> &b) {
    if (!a || !b) return compareValues(a.has_value(), b.has_value());
    return compareValues(*a, *b);
}

int sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int compareKeys(const ClientSupervisorTaskAgentRow &a, const ClientSupervisorTaskAgentRow &b) {
    const int byName = sign(text::compareCodeUnits(a.nameKey(), b.nameKey()));
    return byName != 0 ? byName : sign(text::compareCodeUnits(a.idKey(), b.idKey()));
}

int compareValue(const ClientSupervisorTaskAgentRow &a, const ClientSupervisorTaskAgentRow &b, Sort sort) {
    const SupervisorTaskAgent &x = a.agent();
    const SupervisorTaskAgent &y = b.agent();
    switch (sort) {
        case Sort::defaultOrder:
            return compareValues(a.statusRank(), b.statusRank());
        case Sort::operatorName:
            return sign(text::compareCodeUnits(a.nameKey(), b.nameKey()));
        case Sort::calls:
            return compareValues(x.callSuccessful(), y.callSuccessful());
        case Sort::duration:
            return compareValues(x.durationTotal(), y.durationTotal());
        case Sort::priority:
            return compareValues(x.priority(), y.priority());
        case Sort::plan:
            return compareOptional(a.planPercent(), b.planPercent());
        case Sort::lastCall:
            return compareOptional(x.lastCall(), y.lastCall());
    }
    return 0;
}

}  // namespace

QString clientSupervisorTaskAgentSortName(ClientSupervisorTaskAgentSort sort) {
    return sorts[static_cast<std::size_t>(sort)].name.toString();
}

std::optional<ClientSupervisorTaskAgentSort> clientSupervisorTaskAgentSortOfName(const QString &name) {
    for (const SortEntry &entry : sorts) {
        if (name == entry.name) return entry.sort;
    }
    return std::nullopt;
}

std::optional<QString> clientSupervisorTaskAgentSortText(ClientSupervisorTaskAgentSort sort, bool ascending) {
    if (sort == Sort::defaultOrder) return std::nullopt;
    return clientSupervisorSortText(clientSupervisorTaskAgentSortName(sort), ascending);
}

ClientSupervisorSortChoice<ClientSupervisorTaskAgentSort> parseClientSupervisorTaskAgentSort(
    const std::optional<QString> &text) {
    std::array<std::pair<Sort, QString>, sorts.size()> names;
    for (std::size_t i = 0; i < sorts.size(); ++i) names[i] = {sorts[i].sort, sorts[i].name.toString()};
    auto choice = readClientSupervisorSort(text, names, Sort::defaultOrder);
    if (choice.sort == Sort::defaultOrder) choice.ascending = true;
    return choice;
}

QString clientSupervisorTaskAgentStatusText(SupervisorAgentStatus status) {
    switch (status) {
        case Status::unspecified:
            return QStringLiteral("Статус не определён");
        case Status::active:
            return QStringLiteral("Активен");
        case Status::paused:
            return QStringLiteral("На паузе");
        case Status::offline:
            return QStringLiteral("Отсутствует");
        case Status::notInTask:
            return QStringLiteral("Работает в другой задаче");
    }
    return QStringLiteral("Статус не определён");
}

ClientSupervisorTaskAgentRow::ClientSupervisorTaskAgentRow(SupervisorTaskAgent agent, QString name)
    : agent_(std::move(agent)),
      name_(std::move(name)),
      nameKey_(text::toLowerCase(name_)),
      idKey_(text::toLowerCase(agent_.userId())),
      statusRank_(agent_.status() == Status::active ? 0 : (agent_.status() == Status::paused ? 1 : 2)) {}

std::optional<double> ClientSupervisorTaskAgentRow::planPercent() const {
    if (agent_.planSuccessfulCalls() <= 0) return std::nullopt;
    return static_cast<double>(agent_.callSuccessful()) * 100.0 / agent_.planSuccessfulCalls();
}

int compareClientSupervisorTaskAgentRows(const ClientSupervisorTaskAgentRow &a,
                                         const ClientSupervisorTaskAgentRow &b,
                                         ClientSupervisorTaskAgentSort sort, bool ascending) {
    int result = compareValue(a, b, sort);
    if (sort != Sort::defaultOrder && !ascending) result = -result;
    return result != 0 ? result : compareKeys(a, b);
}

ClientSupervisorTaskDetailState ClientSupervisorTaskDetailState::copyWith(Changes changes) const {
    ClientSupervisorTaskDetailState next = *this;
    if (changes.title) next.title = std::move(*changes.title);
    if (changes.rows) next.rows = std::move(*changes.rows);
    if (changes.active) next.active = *changes.active;
    if (changes.sort) next.sort = *changes.sort;
    if (changes.ascending) next.ascending = *changes.ascending;
    if (changes.loading) next.loading = *changes.loading;
    if (changes.refreshing) next.refreshing = *changes.refreshing;
    if (changes.updatedAt) next.updatedAt = *changes.updatedAt;
    if (changes.clearFailure) {
        next.failure.reset();
    } else if (changes.failure) {
        next.failure = std::move(changes.failure);
    }
    return next;
}

ClientPageStateKey<ClientSupervisorPageMemento> clientSupervisorTaskDetailMementoKey(const QString &queueId) {
    return clientSupervisorPageStateKey<ClientSupervisorPageMemento>(
        clientSupervisorTasksSection, clientSupervisorDetailMementoName, queueId);
}

ClientPageSnapshotKey clientSupervisorTaskAgentsSnapshotKey(const QString &queueId,
                                                            qint64 sessionGeneration) {
    return clientSupervisorSnapshotKey(queueSnapshotSection, queueId, agentsQueryKey, sessionGeneration);
}

struct ClientSupervisorTaskDetailController::Impl {
    Impl(const ClientSupervisorDependencies &dependencies, FailureReporter onFailure,
         MemoryClientPageStateStore &pageState, QString queueId, ClientPageSnapshotCache &snapshotCache)
        : sessionGeneration(dependencies.sessionGeneration),
          directory(dependencies.directory),
          repository(dependencies.tasks),
          onFailure(std::move(onFailure)),
          pageState(pageState),
          snapshotCache(snapshotCache),
          queueId(std::move(queueId)),
          queueKey(canonicalId(this->queueId)) {}

    qint64 sessionGeneration;
    std::shared_ptr<DirectoryRepository> directory;
    std::shared_ptr<SupervisorTasksRepository> repository;
    FailureReporter onFailure;
    MemoryClientPageStateStore &pageState;
    ClientPageSnapshotCache &snapshotCache;
    QString queueId;
    QString queueKey;
    ClientSupervisorTaskDetailState state;
    async::StreamController<ClientSupervisorTaskDetailState> states;
    std::optional<SupervisorTaskAgentsSnapshot> shown;
    // The directory snapshot delivered last; before the first event, the directory's current one.
    std::optional<DirectorySnapshot> names;
    async::StreamSubscription directorySubscription;
    async::SingleFlight<void> fetch;
    double scrollOffset = 0;
    bool loaded = false;
    bool disposed = false;

    void update(ClientSupervisorTaskDetailState::Changes changes) {
        if (disposed) return;
        state = state.copyWith(std::move(changes));
        states.add(state);
    }

    bool ownsSnapshot(const SupervisorTaskAgentsSnapshot &snapshot) const {
        return canonicalId(snapshot.queueId()) == queueKey;
    }

    // The rows of the held agents for the directory's users and the sort of `changes` (or of the
    // state); without agents only the title follows the directory.
    void rebuild(ClientSupervisorTaskDetailState::Changes changes = {}) {
        if (disposed) return;
        const DirectorySnapshot directoryNow =
            names ? *names : (directory ? directory->snapshot() : DirectorySnapshot());
        QHash<QString, QString> userNames;
        userNames.reserve(directoryNow.users().size());
        for (const DirectoryUser &user : directoryNow.users().values())
            userNames.insert(canonicalId(user.id), user.name);
        QString title = queueId;
        for (const DirectoryQueue &queue : directoryNow.queues().values()) {
            if (canonicalId(queue.id) == queueKey) {
                title = queue.title;
                break;
            }
        }

        const Sort sort = changes.sort.value_or(state.sort);
        const bool ascending = changes.ascending.value_or(state.ascending);
        QList<ClientSupervisorTaskAgentRow> rows;
        if (shown) {
            rows.reserve(shown->agents().size());
            for (const SupervisorTaskAgent &agent : shown->agents()) {
                const auto name = userNames.constFind(canonicalId(agent.userId()));
                rows.append(ClientSupervisorTaskAgentRow(
                    agent, name != userNames.constEnd() ? *name : agent.userId()));
            }
        }
        std::sort(
            rows.begin(), rows.end(),
            [sort, ascending](const ClientSupervisorTaskAgentRow &a, const ClientSupervisorTaskAgentRow &b) {
                return compareClientSupervisorTaskAgentRows(a, b, sort, ascending) < 0;
            });
        changes.title = std::move(title);
        changes.rows = std::move(rows);
        if (shown) {
            changes.active = shown->active();
            changes.updatedAt = shown->fetchedAt();
        }
        update(std::move(changes));
    }

    void writeMemento() {
        if (disposed) return;
        pageState.write(
            clientSupervisorTaskDetailMementoKey(queueId),
            std::optional(ClientSupervisorPageMemento(
                QString(), clientSupervisorTaskAgentSortText(state.sort, state.ascending), scrollOffset)));
    }
};

namespace {

using Impl = ClientSupervisorTaskDetailController::Impl;

async::Future<void> runFetch(std::shared_ptr<Impl> self) {
    if (self->disposed) co_return;
    self->update({.loading = !self->shown, .refreshing = self->shown.has_value(), .clearFailure = true});

    auto request = self->repository->loadAgents(self->queueId);
    const auto result = co_await std::move(request);
    if (self->disposed) co_return;
    if (result.isSuccess()) {
        // An answer for another queue is not this task's: what is held stays.
        if (self->ownsSnapshot(result.value())) {
            self->shown = result.value();
            self->snapshotCache.write(
                clientSupervisorTaskAgentsSnapshotKey(self->queueId, self->sessionGeneration),
                clientSupervisorSnapshot(*self->shown, self->shown->fetchedAt(), self->shown->agents().size(),
                                         clientSupervisorCampaignDetailSnapshotLifetime));
            self->rebuild();
        }
    } else {
        self->update({.failure = result.failure()});
        if (self->onFailure) self->onFailure(result.failure());
        // The callback may have disposed of the controller.
        if (self->disposed) co_return;
    }
    self->update({.loading = false, .refreshing = false});
}

QString trimmedQueueId(const QString &queueId) {
    QString trimmed = text::trim(queueId);
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("queueId"));
    return trimmed;
}

}  // namespace

ClientSupervisorTaskDetailController::ClientSupervisorTaskDetailController(
    const ClientSupervisorDependencies &dependencies, FailureReporter onFailure,
    MemoryClientPageStateStore &pageStateStore, const QString &queueId,
    ClientPageSnapshotCache &snapshotCache)
    : impl_(std::make_shared<Impl>(dependencies, std::move(onFailure), pageStateStore,
                                   trimmedQueueId(queueId), snapshotCache)) {
    impl_->state.title = impl_->queueId;
    if (const auto memento = pageStateStore.read(clientSupervisorTaskDetailMementoKey(impl_->queueId))) {
        const auto choice = parseClientSupervisorTaskAgentSort(memento->sort());
        impl_->state.sort = choice.sort;
        impl_->state.ascending = choice.ascending;
        impl_->scrollOffset = clientSupervisorScrollOffset(memento->scrollOffset());
    }
    impl_->states = async::StreamController<ClientSupervisorTaskDetailState>::replayLatest(
        async::Delivery::synchronous, impl_->state);
}

ClientSupervisorTaskDetailController::~ClientSupervisorTaskDetailController() {
    dispose();
}

const ClientSupervisorTaskDetailState &ClientSupervisorTaskDetailController::state() const {
    return impl_->state;
}

async::Stream<ClientSupervisorTaskDetailState> ClientSupervisorTaskDetailController::states() const {
    return impl_->states.stream();
}

const QString &ClientSupervisorTaskDetailController::queueId() const {
    return impl_->queueId;
}

double ClientSupervisorTaskDetailController::scrollOffset() const {
    return impl_->scrollOffset;
}

async::Future<void> ClientSupervisorTaskDetailController::load() {
    if (impl_->disposed || impl_->loaded) return async::Future<void>::completed();
    impl_->loaded = true;
    if (impl_->directory) {
        impl_->directorySubscription =
            impl_->directory->snapshots().listen([self = impl_.get()](const DirectorySnapshot &snapshot) {
                self->names = snapshot;
                self->rebuild();
            });
    }
    if (auto cached = impl_->snapshotCache.read<SupervisorTaskAgentsSnapshot>(
            clientSupervisorTaskAgentsSnapshotKey(impl_->queueId, impl_->sessionGeneration))) {
        auto snapshot = std::move(*cached).takeValue();
        if (impl_->ownsSnapshot(snapshot)) {
            impl_->shown = std::move(snapshot);
            impl_->rebuild();
        }
    }
    return refresh();
}

async::Future<void> ClientSupervisorTaskDetailController::refresh() {
    if (impl_->disposed || !impl_->repository) return async::Future<void>::completed();
    return impl_->fetch.run([self = impl_] { return runFetch(self); });
}

void ClientSupervisorTaskDetailController::setSort(ClientSupervisorTaskAgentSort sort, bool ascending) {
    if (impl_->disposed || sort == Sort::defaultOrder) return;
    impl_->rebuild({.sort = sort, .ascending = ascending});
    impl_->writeMemento();
}

void ClientSupervisorTaskDetailController::clearSort() {
    if (impl_->disposed || impl_->state.sort == Sort::defaultOrder) return;
    impl_->rebuild({.sort = Sort::defaultOrder, .ascending = true});
    impl_->writeMemento();
}

void ClientSupervisorTaskDetailController::saveMemento(double offset) {
    if (impl_->disposed) return;
    impl_->scrollOffset = clientSupervisorScrollOffset(offset);
    impl_->writeMemento();
}

void ClientSupervisorTaskDetailController::dispose() {
    if (impl_->disposed) return;
    impl_->disposed = true;
    impl_->directorySubscription.cancel().ignore();
    if (!impl_->states.isClosed()) impl_->states.close().ignore();
}

}  // namespace vexo
