#include "client_supervisor/tasks/client_supervisor_tasks_list.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <utility>

#include "client_supervisor/session/client_supervisor_page_keys.h"
#include "platform/async/single_flight.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {
namespace {

using Sort = ClientSupervisorTaskSort;
using Strategy = SupervisorTaskStrategy;

struct SortEntry {
    Sort sort;
    QLatin1StringView name;
};

// Declaration order: the memento's names are matched in this order.
constexpr std::array<SortEntry, 7> sorts{{
    {Sort::title, QLatin1StringView("title")},
    {Sort::strategy, QLatin1StringView("strategy")},
    {Sort::phone, QLatin1StringView("phone")},
    {Sort::planCompleted, QLatin1StringView("planCompleted")},
    {Sort::active, QLatin1StringView("active")},
    {Sort::paused, QLatin1StringView("paused")},
    {Sort::offline, QLatin1StringView("offline")},
}};

struct StrategyEntry {
    Strategy strategy;
    const char16_t *text;
};

constexpr std::array<StrategyEntry, 9> strategyTexts{{
    {Strategy::unspecified, u"Не определена"},
    {Strategy::random, u"Случайно"},
    {Strategy::priority, u"По приоритету"},
    {Strategy::callsAnswered, u"По принятым звонкам"},
    {Strategy::talkDuration, u"По длительности"},
    {Strategy::lastCall, u"По последнему звонку"},
    {Strategy::callsTotal, u"По всем звонкам"},
    {Strategy::talkDurationTotal, u"По общей длительности"},
    {Strategy::lastCallTotal, u"По общему последнему звонку"},
}};

int sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int compareNumbers(qint64 a, qint64 b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

int compareValue(const ClientSupervisorTaskRow &a, const ClientSupervisorTaskRow &b, Sort sort) {
    const SupervisorTaskSummary &x = a.summary();
    const SupervisorTaskSummary &y = b.summary();
    switch (sort) {
        case Sort::title:
            return sign(text::compareCodeUnits(a.titleKey(), b.titleKey()));
        case Sort::strategy:
            return compareNumbers(static_cast<int>(x.strategy()), static_cast<int>(y.strategy()));
        case Sort::phone:
            return sign(text::compareCodeUnits(a.phoneKey(), b.phoneKey()));
        case Sort::planCompleted:
            return compareNumbers(x.agentsPlanCompleted(), y.agentsPlanCompleted());
        case Sort::active:
            return compareNumbers(x.agentsActive(), y.agentsActive());
        case Sort::paused:
            return compareNumbers(x.agentsPaused(), y.agentsPaused());
        case Sort::offline:
            return compareNumbers(a.agentsOffline(), b.agentsOffline());
    }
    return 0;
}

}  // namespace

QString clientSupervisorTaskSortName(ClientSupervisorTaskSort sort) {
    return sorts[static_cast<std::size_t>(sort)].name.toString();
}

std::optional<ClientSupervisorTaskSort> clientSupervisorTaskSortOfName(const QString &name) {
    for (const SortEntry &entry : sorts) {
        if (name == entry.name) return entry.sort;
    }
    return std::nullopt;
}

QString clientSupervisorTaskSortText(ClientSupervisorTaskSort sort, bool ascending) {
    return clientSupervisorSortText(clientSupervisorTaskSortName(sort), ascending);
}

ClientSupervisorSortChoice<ClientSupervisorTaskSort> parseClientSupervisorTaskSort(
    const std::optional<QString> &text) {
    std::array<std::pair<Sort, QString>, sorts.size()> names;
    for (std::size_t i = 0; i < sorts.size(); ++i) names[i] = {sorts[i].sort, sorts[i].name.toString()};
    return readClientSupervisorSort(text, names, Sort::title);
}

QString clientSupervisorTaskStrategyText(SupervisorTaskStrategy strategy) {
    for (const StrategyEntry &entry : strategyTexts) {
        if (entry.strategy == strategy) return QString::fromUtf16(entry.text);
    }
    return QString::fromUtf16(strategyTexts[0].text);
}

ClientSupervisorTaskRow::ClientSupervisorTaskRow(SupervisorTaskSummary summary, QString title,
                                                 std::optional<QString> extension)
    : summary_(std::move(summary)),
      title_(std::move(title)),
      titleKey_(text::toLowerCase(title_)),
      queueKey_(canonicalId(summary_.queueId())) {
    if (extension && !extension->isEmpty()) {
        phone_ = *extension;
        phoneKey_ = text::toLowerCase(*extension);
    } else {
        phone_ = QStringLiteral("—");
    }
    const qint64 total = summary_.agentsTotal();
    const qint64 offline = total - summary_.agentsActive() - summary_.agentsPaused();
    agentsOffline_ = static_cast<int>(std::clamp<qint64>(offline, 0, std::max<qint64>(total, 0)));
}

std::optional<double> ClientSupervisorTaskRow::planPercent() const {
    if (summary_.agentsTotal() == 0) return std::nullopt;
    return static_cast<double>(summary_.agentsPlanCompleted()) * 100.0 / summary_.agentsTotal();
}

int compareClientSupervisorTaskRows(const ClientSupervisorTaskRow &a, const ClientSupervisorTaskRow &b,
                                    ClientSupervisorTaskSort sort, bool ascending) {
    int result = compareValue(a, b, sort);
    if (result == 0) result = sign(text::compareCodeUnits(a.queueKey(), b.queueKey()));
    return ascending ? result : -result;
}

QString clientSupervisorTaskPlanPercentText(const ClientSupervisorTaskRow &row) {
    const auto percent = row.planPercent();
    if (!percent) return QStringLiteral("—");
    return QString::number(*percent, 'f', 1);
}

ClientSupervisorTasksListState ClientSupervisorTasksListState::copyWith(Changes changes) const {
    ClientSupervisorTasksListState next = *this;
    if (changes.rows) next.rows = std::move(*changes.rows);
    if (changes.search) next.search = std::move(*changes.search);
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

ClientPageStateKey<ClientSupervisorPageMemento> clientSupervisorTasksListMementoKey() {
    return clientSupervisorPageStateKey<ClientSupervisorPageMemento>(clientSupervisorTasksSection,
                                                                     clientSupervisorListMementoName);
}

ClientPageSnapshotKey clientSupervisorTasksSnapshotKey(qint64 sessionGeneration) {
    return clientSupervisorSnapshotKey(clientSupervisorTasksSection, std::nullopt, QStringLiteral("all"),
                                       sessionGeneration);
}

ClientPageSnapshot<SupervisorTasksSnapshot> clientSupervisorTasksCacheEntry(
    const SupervisorTasksSnapshot &snapshot) {
    return clientSupervisorSnapshot(snapshot, snapshot.fetchedAt(), snapshot.tasks().size(),
                                    clientSupervisorListSnapshotLifetime);
}

struct ClientSupervisorTasksListController::Impl {
    Impl(const ClientSupervisorDependencies &dependencies, FailureReporter onFailure,
         MemoryClientPageStateStore &pageState, ClientPageSnapshotCache &snapshotCache)
        : sessionGeneration(dependencies.sessionGeneration),
          directory(dependencies.directory),
          repository(dependencies.tasks),
          onFailure(std::move(onFailure)),
          pageState(pageState),
          snapshotCache(snapshotCache) {}

    qint64 sessionGeneration;
    std::shared_ptr<DirectoryRepository> directory;
    std::shared_ptr<SupervisorTasksRepository> repository;
    FailureReporter onFailure;
    MemoryClientPageStateStore &pageState;
    ClientPageSnapshotCache &snapshotCache;
    ClientSupervisorTasksListState state;
    async::StreamController<ClientSupervisorTasksListState> states;
    std::optional<SupervisorTasksSnapshot> shown;
    // The directory snapshot delivered last; before the first event, the directory's current one.
    std::optional<DirectorySnapshot> names;
    async::StreamSubscription directorySubscription;
    async::SingleFlight<void> fetch;
    double scrollOffset = 0;
    bool loaded = false;
    bool disposed = false;

    void update(ClientSupervisorTasksListState::Changes changes) {
        if (disposed) return;
        state = state.copyWith(std::move(changes));
        states.add(state);
    }

    // The rows of the list shown for the directory's queues and the search and sort of `changes`
    // (or of the state, where `changes` leaves them); nothing without a list.
    void rebuild(ClientSupervisorTasksListState::Changes changes = {}) {
        if (disposed || !shown) return;
        const DirectorySnapshot directoryNow =
            names ? *names : (directory ? directory->snapshot() : DirectorySnapshot());
        QHash<QString, DirectoryQueue> queues;
        queues.reserve(directoryNow.queues().size());
        for (const DirectoryQueue &queue : directoryNow.queues().values())
            queues.insert(canonicalId(queue.id), queue);

        const QString search = changes.search.value_or(state.search);
        const Sort sort = changes.sort.value_or(state.sort);
        const bool ascending = changes.ascending.value_or(state.ascending);
        const QString query = text::toLowerCase(text::trim(search));

        QList<ClientSupervisorTaskRow> rows;
        rows.reserve(shown->tasks().size());
        for (const SupervisorTaskSummary &summary : shown->tasks()) {
            const auto queue = queues.constFind(canonicalId(summary.queueId()));
            const bool known = queue != queues.constEnd();
            ClientSupervisorTaskRow row(summary, known ? queue->title : summary.queueId(),
                                        known ? queue->extension : std::nullopt);
            if (!query.isEmpty() && !row.titleKey().contains(query) && !row.phoneKey().contains(query) &&
                !row.queueKey().contains(query))
                continue;
            rows.append(std::move(row));
        }
        std::stable_sort(
            rows.begin(), rows.end(),
            [sort, ascending](const ClientSupervisorTaskRow &a, const ClientSupervisorTaskRow &b) {
                return compareClientSupervisorTaskRows(a, b, sort, ascending) < 0;
            });
        changes.rows = std::move(rows);
        changes.updatedAt = shown->fetchedAt();
        update(std::move(changes));
    }

    void writeMemento() {
        if (disposed) return;
        pageState.write(
            clientSupervisorTasksListMementoKey(),
            std::optional(ClientSupervisorPageMemento(
                state.search, clientSupervisorTaskSortText(state.sort, state.ascending), scrollOffset)));
    }
};

namespace {

using Impl = ClientSupervisorTasksListController::Impl;

async::Future<void> runFetch(std::shared_ptr<Impl> self) {
    if (self->disposed) co_return;
    self->update({.loading = !self->shown, .refreshing = self->shown.has_value(), .clearFailure = true});

    auto request = self->repository->loadTasks();
    const auto result = co_await std::move(request);
    if (self->disposed) co_return;
    if (result.isSuccess()) {
        self->shown = result.value();
        self->snapshotCache.write(clientSupervisorTasksSnapshotKey(self->sessionGeneration),
                                  clientSupervisorTasksCacheEntry(*self->shown));
        self->rebuild();
    } else {
        self->update({.failure = result.failure()});
        if (self->onFailure) self->onFailure(result.failure());
        // The callback may have disposed of the controller.
        if (self->disposed) co_return;
    }
    self->update({.loading = false, .refreshing = false});
}

}  // namespace

ClientSupervisorTasksListController::ClientSupervisorTasksListController(
    const ClientSupervisorDependencies &dependencies, FailureReporter onFailure,
    MemoryClientPageStateStore &pageStateStore, ClientPageSnapshotCache &snapshotCache)
    : impl_(std::make_shared<Impl>(dependencies, std::move(onFailure), pageStateStore, snapshotCache)) {
    if (const auto memento = pageStateStore.read(clientSupervisorTasksListMementoKey())) {
        const auto choice = parseClientSupervisorTaskSort(memento->sort());
        impl_->state.search = memento->query();
        impl_->state.sort = choice.sort;
        impl_->state.ascending = choice.ascending;
        impl_->scrollOffset = clientSupervisorScrollOffset(memento->scrollOffset());
    }
    impl_->states = async::StreamController<ClientSupervisorTasksListState>::replayLatest(
        async::Delivery::synchronous, impl_->state);
}

ClientSupervisorTasksListController::~ClientSupervisorTasksListController() {
    dispose();
}

const ClientSupervisorTasksListState &ClientSupervisorTasksListController::state() const {
    return impl_->state;
}

async::Stream<ClientSupervisorTasksListState> ClientSupervisorTasksListController::states() const {
    return impl_->states.stream();
}

double ClientSupervisorTasksListController::scrollOffset() const {
    return impl_->scrollOffset;
}

bool ClientSupervisorTasksListController::hasSnapshot() const {
    return impl_->shown.has_value();
}

async::Future<void> ClientSupervisorTasksListController::load() {
    if (impl_->disposed || impl_->loaded) return async::Future<void>::completed();
    impl_->loaded = true;
    if (impl_->directory) {
        impl_->directorySubscription =
            impl_->directory->snapshots().listen([self = impl_.get()](const DirectorySnapshot &snapshot) {
                self->names = snapshot;
                self->rebuild();
            });
    }
    if (auto cached = impl_->snapshotCache.read<SupervisorTasksSnapshot>(
            clientSupervisorTasksSnapshotKey(impl_->sessionGeneration))) {
        impl_->shown = std::move(*cached).takeValue();
        impl_->rebuild();
    }
    return refresh();
}

async::Future<void> ClientSupervisorTasksListController::refresh() {
    if (impl_->disposed || !impl_->repository) return async::Future<void>::completed();
    return impl_->fetch.run([self = impl_] { return runFetch(self); });
}

void ClientSupervisorTasksListController::setSearch(const QString &text) {
    if (impl_->disposed || text == impl_->state.search) return;
    if (impl_->shown) {
        impl_->rebuild({.search = text});
    } else {
        impl_->update({.search = text});
    }
    impl_->writeMemento();
}

void ClientSupervisorTasksListController::setSort(ClientSupervisorTaskSort sort) {
    if (impl_->disposed) return;
    const bool ascending = sort == impl_->state.sort ? !impl_->state.ascending : true;
    if (impl_->shown) {
        impl_->rebuild({.sort = sort, .ascending = ascending});
    } else {
        impl_->update({.sort = sort, .ascending = ascending});
    }
    impl_->writeMemento();
}

void ClientSupervisorTasksListController::saveMemento(double offset) {
    if (impl_->disposed) return;
    impl_->scrollOffset = clientSupervisorScrollOffset(offset);
    impl_->writeMemento();
}

void ClientSupervisorTasksListController::dispose() {
    if (impl_->disposed) return;
    impl_->disposed = true;
    impl_->directorySubscription.cancel().ignore();
    if (!impl_->states.isClosed()) impl_->states.close().ignore();
}

}  // namespace vexo
