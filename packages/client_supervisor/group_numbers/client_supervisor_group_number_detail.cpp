#include "client_supervisor/group_numbers/client_supervisor_group_number_detail.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <utility>

#include "client_supervisor/group_numbers/client_supervisor_group_numbers_list.h"
#include "client_supervisor/navigation/client_supervisor_identifiers.h"
#include "client_supervisor/session/client_supervisor_page_keys.h"
#include "client_supervisor/session/client_supervisor_page_memento.h"
#include "platform/async/single_flight.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {
namespace {

using Sort = ClientSupervisorGroupNumberAgentSort;
using Availability = ClientSupervisorGroupNumberAvailability;

struct SortEntry {
    Sort sort;
    QLatin1StringView column;
};

constexpr std::array<SortEntry, 12> sorts{{
    {Sort::defaultOrder, QLatin1StringView()},
    {Sort::name, QLatin1StringView("operator")},
    {Sort::successful, QLatin1StringView("successful")},
    {Sort::canceled, QLatin1StringView("canceled")},
    {Sort::short_, QLatin1StringView("short")},
    {Sort::unsuccessful, QLatin1StringView("unsuccessful")},
    {Sort::transferCompleted, QLatin1StringView("transferCompleted")},
    {Sort::transferAccepted, QLatin1StringView("transferAccepted")},
    {Sort::durationTotal, QLatin1StringView("durationTotal")},
    {Sort::durationP90, QLatin1StringView("durationP90")},
    {Sort::waitingMedian, QLatin1StringView("waitingMedian")},
    {Sort::successfulPercent, QLatin1StringView("percent")},
}};

const QString coherentQueryKey = QStringLiteral("coherent-detail-v2");
constexpr std::chrono::seconds coherentLifetime{120};

int sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

template <class T>
int compareValues(const T &a, const T &b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareKeys(const QString &a, const QString &b) {
    return sign(text::compareCodeUnits(a, b));
}

// Present values in order, negated when descending; an absent one after every present one.
template <class T>
int compareAbsentLast(const std::optional<T> &a, const std::optional<T> &b, bool ascending) {
    if (!a || !b) return a ? -1 : (b ? 1 : 0);
    const int result = compareValues(*a, *b);
    return ascending ? result : -result;
}

int compareBySort(const ClientSupervisorGroupNumberAgentRow &a, const ClientSupervisorGroupNumberAgentRow &b,
                  Sort sort, bool ascending) {
    const SupervisorCampaignAgent &x = a.agent();
    const SupervisorCampaignAgent &y = b.agent();
    const auto directed = [ascending](int result) { return ascending ? result : -result; };
    switch (sort) {
        case Sort::defaultOrder:
            return compareValues(a.statusRank(), b.statusRank());
        case Sort::name:
            return directed(compareKeys(a.nameKey(), b.nameKey()));
        case Sort::successful:
            return directed(compareValues(x.callsSuccessful(), y.callsSuccessful()));
        case Sort::canceled:
            return directed(compareValues(x.callsCanceled(), y.callsCanceled()));
        case Sort::short_:
            return directed(compareValues(x.callsShort(), y.callsShort()));
        case Sort::unsuccessful:
            return directed(compareValues(x.callsUnsuccessful(), y.callsUnsuccessful()));
        case Sort::transferCompleted:
            return directed(compareValues(x.callsTransferCompleted(), y.callsTransferCompleted()));
        case Sort::transferAccepted:
            return directed(compareValues(x.callsTransferAccepted(), y.callsTransferAccepted()));
        case Sort::durationTotal:
            return compareAbsentLast(x.durationTotal(), y.durationTotal(), ascending);
        case Sort::durationP90:
            return compareAbsentLast(x.durationP90(), y.durationP90(), ascending);
        case Sort::waitingMedian:
            return compareAbsentLast(x.waitingMedian(), y.waitingMedian(), ascending);
        case Sort::successfulPercent:
            return compareAbsentLast(a.successfulPercent(), b.successfulPercent(), ascending);
    }
    return 0;
}

struct StatusText {
    QString label;
    int rank;
};

StatusText statusText(SupervisorAgentStatus status) {
    switch (status) {
        case SupervisorAgentStatus::active:
            return {QStringLiteral("Активен"), 0};
        case SupervisorAgentStatus::paused:
            return {QStringLiteral("На паузе"), 1};
        case SupervisorAgentStatus::offline:
            return {QStringLiteral("Отсутствует"), 2};
        case SupervisorAgentStatus::notInTask:
            return {QStringLiteral("Другая задача"), 2};
        case SupervisorAgentStatus::unspecified:
            break;
    }
    return {QStringLiteral("Не определён"), 2};
}

}  // namespace

ClientSupervisorGroupNumberAgentRow::ClientSupervisorGroupNumberAgentRow(SupervisorCampaignAgent agent,
                                                                         QString name,
                                                                         std::optional<int> groupSuccessful)
    : agent_(std::move(agent)),
      name_(std::move(name)),
      nameKey_(text::toLowerCase(name_)),
      idKey_(text::toLowerCase(agent_.userId())) {
    StatusText status = statusText(agent_.status());
    statusLabel_ = std::move(status.label);
    statusRank_ = status.rank;
    if (groupSuccessful && *groupSuccessful >= 1)
        successfulPercent_ = static_cast<double>(agent_.callsSuccessful()) * 100.0 / *groupSuccessful;
}

std::optional<QString> clientSupervisorGroupNumberAgentSortColumn(ClientSupervisorGroupNumberAgentSort sort) {
    if (sort == Sort::defaultOrder) return std::nullopt;
    return sorts[static_cast<std::size_t>(sort)].column.toString();
}

std::optional<ClientSupervisorGroupNumberAgentSort> clientSupervisorGroupNumberAgentSortOfColumn(
    const QString &columnKey) {
    for (const SortEntry &entry : sorts) {
        if (entry.sort != Sort::defaultOrder && columnKey == entry.column) return entry.sort;
    }
    return std::nullopt;
}

int compareClientSupervisorGroupNumberAgentRows(const ClientSupervisorGroupNumberAgentRow &a,
                                                const ClientSupervisorGroupNumberAgentRow &b,
                                                ClientSupervisorGroupNumberAgentSort sort, bool ascending) {
    if (const int result = compareBySort(a, b, sort, ascending); result != 0) return result;
    if (const int result = compareKeys(a.nameKey(), b.nameKey()); result != 0) return result;
    return compareKeys(a.idKey(), b.idKey());
}

ClientSupervisorGroupNumberDetailState ClientSupervisorGroupNumberDetailState::copyWith(
    Changes changes) const {
    ClientSupervisorGroupNumberDetailState next = *this;
    if (changes.title) next.title = std::move(*changes.title);
    if (changes.taskTitle) next.taskTitle = std::move(*changes.taskTitle);
    if (changes.taskLinkEnabled) next.taskLinkEnabled = *changes.taskLinkEnabled;
    if (changes.availability) next.availability = *changes.availability;
    if (changes.clearSummary) {
        next.summary.reset();
    } else if (changes.summary) {
        next.summary = std::move(changes.summary);
    }
    if (changes.clearGroupActive) {
        next.groupActive.reset();
    } else if (changes.groupActive) {
        next.groupActive = changes.groupActive;
    }
    if (changes.hasAgentsSnapshot) next.hasAgentsSnapshot = *changes.hasAgentsSnapshot;
    if (changes.rows) next.rows = std::move(*changes.rows);
    if (changes.breakdown) next.breakdown = *changes.breakdown;
    if (changes.sort) next.sort = *changes.sort;
    if (changes.ascending) next.ascending = *changes.ascending;
    if (changes.loading) next.loading = *changes.loading;
    if (changes.refreshing) next.refreshing = *changes.refreshing;
    if (changes.updatedAt) next.updatedAt = *changes.updatedAt;
    if (changes.clearGroupsFailure) {
        next.groupsFailure.reset();
    } else if (changes.groupsFailure) {
        next.groupsFailure = std::move(changes.groupsFailure);
    }
    if (changes.clearAgentsFailure) {
        next.agentsFailure.reset();
    } else if (changes.agentsFailure) {
        next.agentsFailure = std::move(changes.agentsFailure);
    }
    return next;
}

ClientPageStateKey<ClientSupervisorGroupNumberDetailMemento> clientSupervisorGroupNumberDetailMementoKey(
    const QString &queueId) {
    return clientSupervisorPageStateKey<ClientSupervisorGroupNumberDetailMemento>(
        clientSupervisorGroupNumbersSection, clientSupervisorDetailMementoName, queueId);
}

ClientPageSnapshotKey clientSupervisorGroupNumberDetailSnapshotKey(const QString &queueId,
                                                                   qint64 sessionGeneration) {
    return clientSupervisorSnapshotKey(clientSupervisorGroupNumbersSection, queueId, coherentQueryKey,
                                       sessionGeneration);
}

struct ClientSupervisorGroupNumberDetailController::Impl {
    Impl(const ClientSupervisorDependencies &dependencies, FailureReporter onFailure,
         MemoryClientPageStateStore &store, QString queueId, ClientPageSnapshotCache &cache)
        : queueId(std::move(queueId)),
          sessionGeneration(dependencies.sessionGeneration),
          directory(dependencies.directory),
          repository(dependencies.groupNumbers),
          onFailure(std::move(onFailure)),
          store(store),
          cache(cache) {}

    using State = ClientSupervisorGroupNumberDetailState;

    QString queueId;
    qint64 sessionGeneration;
    std::shared_ptr<DirectoryRepository> directory;
    std::shared_ptr<SupervisorGroupNumbersRepository> repository;
    FailureReporter onFailure;
    MemoryClientPageStateStore &store;
    ClientPageSnapshotCache &cache;
    State state;
    async::StreamController<State> states;
    std::optional<SupervisorGroupNumberSummary> summary;
    std::optional<SupervisorGroupNumberAgentsSnapshot> agents;
    // Every agent row of the last rebuild, unsorted.
    QList<ClientSupervisorGroupNumberAgentRow> rows;
    bool groupNumbersKnown = false;
    async::StreamSubscription directorySubscription;
    async::SingleFlight<void> pending;
    qint64 generation = 0;
    double verticalOffset = 0;
    double horizontalOffset = 0;
    bool started = false;
    bool disposed = false;

    void update(State::Changes changes) {
        if (disposed) return;
        state = state.copyWith(std::move(changes));
        states.add(state);
    }

    DirectorySnapshot currentDirectory() const {
        return directory ? directory->snapshot() : DirectorySnapshot();
    }

    ClientPageSnapshotKey coherentKey() const {
        return clientSupervisorGroupNumberDetailSnapshotKey(queueId, sessionGeneration);
    }

    QList<ClientSupervisorGroupNumberAgentRow> sortedRows(bool ascending, Sort sort) const {
        QList<ClientSupervisorGroupNumberAgentRow> sorted = rows;
        std::sort(sorted.begin(), sorted.end(), [sort, ascending](const auto &a, const auto &b) {
            return compareClientSupervisorGroupNumberAgentRows(a, b, sort, ascending) < 0;
        });
        return sorted;
    }

    void applyGroupNumbers(const SupervisorGroupNumbersSnapshot &snapshot) {
        if (disposed) return;
        groupNumbersKnown = true;
        summary = snapshot.byQueueId(queueId);
        update({.availability = summary ? Availability::available : Availability::unavailable,
                .summary = summary,
                .clearSummary = !summary});
    }

    void rebuildAgentRows(const std::optional<DirectorySnapshot> &given = std::nullopt) {
        if (disposed) return;
        const DirectorySnapshot names = given ? *given : currentDirectory();
        const DirectoryQueue *queue = nullptr;
        const QString queueKey = canonicalId(queueId);
        for (const DirectoryQueue &entry : names.queues().values()) {
            if (canonicalId(entry.id) == queueKey) {
                queue = &entry;
                break;
            }
        }
        const QString base = summary && !summary->extension().isEmpty() ? summary->extension() : queueId;
        const QString directoryTitle = queue ? text::trim(queue->title) : QString();
        const QString title = directoryTitle.isEmpty() ? base : directoryTitle;

        QList<ClientSupervisorGroupNumberAgentRow> built;
        ClientSupervisorGroupNumberAgentBreakdown breakdown;
        if (agents) {
            QHash<QString, const DirectoryUser *> users;
            users.reserve(names.users().size());
            for (const DirectoryUser &user : names.users().values())
                users.insert(canonicalId(user.id), &user);
            const std::optional<int> groupSuccessful =
                summary ? std::optional(summary->callsSuccessful()) : std::nullopt;
            built.reserve(agents->agents().size());
            for (const SupervisorCampaignAgent &agent : agents->agents()) {
                const DirectoryUser *user = users.value(canonicalId(agent.userId()));
                QString name = user ? text::trim(user->name) : QString();
                if (name.isEmpty())
                    name = QStringLiteral("Неизвестный агент (") + agent.userId() + QStringLiteral(")");
                built.append(ClientSupervisorGroupNumberAgentRow(agent, std::move(name), groupSuccessful));
                switch (agent.status()) {
                    case SupervisorAgentStatus::active:
                        ++breakdown.active;
                        break;
                    case SupervisorAgentStatus::paused:
                        ++breakdown.paused;
                        break;
                    case SupervisorAgentStatus::offline:
                    case SupervisorAgentStatus::notInTask:
                    case SupervisorAgentStatus::unspecified:
                        ++breakdown.absent;
                        break;
                }
            }
        }
        rows = std::move(built);
        Availability availability = state.availability;
        if (groupNumbersKnown) availability = summary ? Availability::available : Availability::unavailable;
        update({.title = title,
                .taskTitle = title,
                .taskLinkEnabled = queue != nullptr,
                .availability = availability,
                .summary = summary,
                .clearSummary = !summary,
                .groupActive = agents ? std::optional(agents->active()) : std::nullopt,
                .clearGroupActive = !agents,
                .hasAgentsSnapshot = agents.has_value(),
                .rows = sortedRows(state.ascending, state.sort),
                .breakdown = breakdown});
    }

    void saveMemento(std::optional<double> vertical, std::optional<double> horizontal) {
        if (disposed) return;
        if (vertical) verticalOffset = clientSupervisorScrollOffset(*vertical);
        if (horizontal) horizontalOffset = clientSupervisorScrollOffset(*horizontal);
        store.write(clientSupervisorGroupNumberDetailMementoKey(queueId),
                    std::optional(ClientSupervisorGroupNumberDetailMemento{
                        state.sort, state.ascending, verticalOffset, horizontalOffset}));
    }
};

namespace {

using Impl = ClientSupervisorGroupNumberDetailController::Impl;

async::Future<void> runFetch(std::shared_ptr<Impl> self) {
    if (self->disposed) co_return;
    const qint64 generation = self->generation;
    const bool held = self->summary.has_value() || self->agents.has_value();
    self->update(
        {.loading = !held, .refreshing = held, .clearGroupsFailure = true, .clearAgentsFailure = true});

    // Both requests go out before either answer is awaited.
    auto groupsRequest = self->repository->loadGroupNumbers();
    auto agentsRequest = self->repository->loadAgents(self->queueId);
    const auto groups = co_await std::move(groupsRequest);
    const auto agents = co_await std::move(agentsRequest);
    if (self->disposed || generation != self->generation) co_return;

    std::optional<SupervisorGroupNumbersSnapshot> freshGroups;
    std::optional<VexoClientFailure> groupsFailure;
    if (groups.isSuccess()) {
        freshGroups = groups.value();
        self->cache.write(
            clientSupervisorGroupNumbersSnapshotKey(self->sessionGeneration),
            clientSupervisorGroupNumbersCacheEntry(
                buildClientSupervisorGroupNumbersCacheSnapshot(self->currentDirectory(), *freshGroups)));
    } else {
        groupsFailure = groups.failure();
    }

    std::optional<SupervisorGroupNumberAgentsSnapshot> freshAgents;
    std::optional<VexoClientFailure> agentsFailure;
    if (agents.isSuccess()) {
        // Exactly: an answer in another letter case belongs to another queue as far as this page
        // can tell.
        if (agents.value().queueId() == self->queueId) {
            freshAgents = agents.value();
        } else {
            agentsFailure = groupNumbersQueueIdentityMismatchFailure(agents.value().queueId(), self->queueId);
        }
    } else {
        agentsFailure = agents.failure();
    }

    if (freshGroups) self->applyGroupNumbers(*freshGroups);
    if (freshAgents) self->agents = freshAgents;
    self->rebuildAgentRows();

    std::optional<DateTime> updatedAt = self->state.updatedAt;
    if (freshGroups && freshAgents && self->summary) {
        const DateTime at = std::max(freshGroups->fetchedAt(), freshAgents->fetchedAt());
        updatedAt = at;
        const qint64 weight = std::max<qint64>(freshAgents->agents().size(), 1);
        self->cache.write(self->coherentKey(),
                          ClientPageSnapshot<ClientSupervisorGroupNumberDetailCacheSnapshot>(
                              {*self->summary, *freshAgents, at}, at, weight,
                              at.add(std::chrono::duration_cast<Duration>(coherentLifetime))));
    } else if (freshGroups && !self->summary) {
        self->cache.remove(self->coherentKey());
    }

    self->update({.loading = false,
                  .refreshing = false,
                  .updatedAt = updatedAt,
                  .groupsFailure = groupsFailure,
                  .clearGroupsFailure = !groupsFailure,
                  .agentsFailure = agentsFailure,
                  .clearAgentsFailure = !agentsFailure});

    // A callback may dispose of the controller: nothing is touched after one that did.
    const ClientSupervisorGroupNumberDetailController::FailureReporter report = self->onFailure;
    if (groupsFailure && report) report(*groupsFailure);
    if (self->disposed) co_return;
    if (agentsFailure && report) report(*agentsFailure);
}

}  // namespace

ClientSupervisorGroupNumberDetailController::ClientSupervisorGroupNumberDetailController(
    const ClientSupervisorDependencies &dependencies, FailureReporter onFailure,
    MemoryClientPageStateStore &store, const QString &queueId, ClientPageSnapshotCache &cache)
    : impl_(std::make_shared<Impl>(dependencies, std::move(onFailure), store,
                                   requireNonBlank(queueId, "queueId"), cache)) {
    impl_->state.title = impl_->queueId;
    impl_->state.taskTitle = impl_->queueId;
    if (const auto memento = store.read(clientSupervisorGroupNumberDetailMementoKey(impl_->queueId))) {
        impl_->state.sort = memento->sort;
        impl_->state.ascending = memento->ascending;
        impl_->verticalOffset = clientSupervisorScrollOffset(memento->verticalOffset);
        impl_->horizontalOffset = clientSupervisorScrollOffset(memento->horizontalOffset);
    }
    impl_->states =
        async::StreamController<Impl::State>::replayLatest(async::Delivery::synchronous, impl_->state);
}

ClientSupervisorGroupNumberDetailController::~ClientSupervisorGroupNumberDetailController() {
    dispose();
}

const QString &ClientSupervisorGroupNumberDetailController::queueId() const {
    return impl_->queueId;
}

const ClientSupervisorGroupNumberDetailState &ClientSupervisorGroupNumberDetailController::state() const {
    return impl_->state;
}

async::Stream<ClientSupervisorGroupNumberDetailState> ClientSupervisorGroupNumberDetailController::states()
    const {
    return impl_->states.stream();
}

double ClientSupervisorGroupNumberDetailController::verticalOffset() const {
    return impl_->verticalOffset;
}

double ClientSupervisorGroupNumberDetailController::horizontalOffset() const {
    return impl_->horizontalOffset;
}

async::Future<void> ClientSupervisorGroupNumberDetailController::load() {
    if (impl_->disposed || impl_->started) return async::Future<void>::completed();
    impl_->started = true;
    if (impl_->directory) {
        impl_->directorySubscription = impl_->directory->snapshots().listen(
            [self = impl_.get()](const DirectorySnapshot &snapshot) { self->rebuildAgentRows(snapshot); });
    }
    const auto coherent =
        impl_->cache.read<ClientSupervisorGroupNumberDetailCacheSnapshot>(impl_->coherentKey());
    if (coherent && coherent->value().agents.queueId() == impl_->queueId &&
        canonicalId(coherent->value().summary.queueId()) == canonicalId(impl_->queueId)) {
        impl_->summary = coherent->value().summary;
        impl_->agents = coherent->value().agents;
        impl_->groupNumbersKnown = true;
        impl_->update({.availability = Availability::available,
                       .summary = impl_->summary,
                       .updatedAt = coherent->value().updatedAt});
    } else if (const auto list = impl_->cache.read<ClientSupervisorGroupNumbersCacheSnapshot>(
                   clientSupervisorGroupNumbersSnapshotKey(impl_->sessionGeneration))) {
        impl_->applyGroupNumbers(list->value().groupNumbers);
    }
    impl_->rebuildAgentRows();
    return refresh();
}

async::Future<void> ClientSupervisorGroupNumberDetailController::refresh() {
    if (impl_->disposed || !impl_->repository) return async::Future<void>::completed();
    return impl_->pending.run([self = impl_] { return runFetch(self); });
}

void ClientSupervisorGroupNumberDetailController::setSort(ClientSupervisorGroupNumberAgentSort sort,
                                                          bool ascending) {
    if (impl_->disposed) return;
    impl_->update({.rows = impl_->sortedRows(ascending, sort), .sort = sort, .ascending = ascending});
    impl_->saveMemento(std::nullopt, std::nullopt);
}

void ClientSupervisorGroupNumberDetailController::clearSort() {
    if (impl_->disposed || impl_->state.sort == Sort::defaultOrder) return;
    impl_->update(
        {.rows = impl_->sortedRows(true, Sort::defaultOrder), .sort = Sort::defaultOrder, .ascending = true});
    impl_->saveMemento(std::nullopt, std::nullopt);
}

void ClientSupervisorGroupNumberDetailController::saveMemento(std::optional<double> verticalScrollOffset,
                                                              std::optional<double> horizontalScrollOffset) {
    impl_->saveMemento(verticalScrollOffset, horizontalScrollOffset);
}

void ClientSupervisorGroupNumberDetailController::dispose() {
    if (impl_->disposed) return;
    impl_->disposed = true;
    ++impl_->generation;
    impl_->directorySubscription.cancel().ignore();
    if (!impl_->states.isClosed()) impl_->states.close().ignore();
}

}  // namespace vexo
