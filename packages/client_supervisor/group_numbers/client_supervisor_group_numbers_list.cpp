#include "client_supervisor/group_numbers/client_supervisor_group_numbers_list.h"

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

using Sort = ClientSupervisorGroupNumberSort;

struct SortEntry {
    Sort sort;
    QLatin1StringView name;
    QLatin1StringView column;
};

// Declaration order: the memento's names are matched in this order.
constexpr std::array<SortEntry, 10> sorts{{
    {Sort::defaultOrder, QLatin1StringView("defaultOrder"), QLatin1StringView()},
    {Sort::title, QLatin1StringView("title"), QLatin1StringView("title")},
    {Sort::callsReceived, QLatin1StringView("callsReceived"), QLatin1StringView("received")},
    {Sort::callsAcceptedTransfer, QLatin1StringView("callsAcceptedTransfer"),
     QLatin1StringView("transferred")},
    {Sort::callsLost, QLatin1StringView("callsLost"), QLatin1StringView("lost")},
    {Sort::phone, QLatin1StringView("phone"), QLatin1StringView("phone")},
    {Sort::planCompleted, QLatin1StringView("planCompleted"), QLatin1StringView("plan")},
    {Sort::agentsActive, QLatin1StringView("agentsActive"), QLatin1StringView("active")},
    {Sort::agentsPaused, QLatin1StringView("agentsPaused"), QLatin1StringView("paused")},
    {Sort::agentsAbsent, QLatin1StringView("agentsAbsent"), QLatin1StringView("absent")},
}};

const QChar keySeparator = QChar(u'\0');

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

// Two present values in order, negated when descending; an absent one after every present one in
// both directions.
template <class T>
int compareAbsentLast(const std::optional<T> &a, const std::optional<T> &b, bool ascending,
                      int (*compare)(const T &, const T &)) {
    if (!a || !b) return a ? -1 : (b ? 1 : 0);
    const int result = compare(*a, *b);
    return ascending ? result : -result;
}

int comparePresent(const ClientSupervisorGroupNumberRow &a, const ClientSupervisorGroupNumberRow &b,
                   Sort sort) {
    const SupervisorGroupNumberSummary &x = a.summary();
    const SupervisorGroupNumberSummary &y = b.summary();
    switch (sort) {
        case Sort::title:
            return compareKeys(a.titleKey(), b.titleKey());
        case Sort::callsReceived:
            return compareValues(x.callsReceived(), y.callsReceived());
        case Sort::callsAcceptedTransfer:
            return compareValues(x.callsTransferred(), y.callsTransferred());
        case Sort::callsLost:
            return compareValues(x.callsLost(), y.callsLost());
        case Sort::agentsActive:
            return compareValues(x.agentsActive(), y.agentsActive());
        case Sort::agentsPaused:
            return compareValues(x.agentsPaused(), y.agentsPaused());
        case Sort::agentsAbsent:
            return compareValues(x.agentsAbsent(), y.agentsAbsent());
        case Sort::defaultOrder:
        case Sort::phone:
        case Sort::planCompleted:
            break;
    }
    return 0;
}

int compareBySort(const ClientSupervisorGroupNumberRow &a, const ClientSupervisorGroupNumberRow &b, Sort sort,
                  bool ascending) {
    switch (sort) {
        case Sort::defaultOrder:
            return 0;
        case Sort::phone:
            return compareAbsentLast<QString>(a.phoneKey(), b.phoneKey(), ascending, compareKeys);
        case Sort::planCompleted:
            return compareAbsentLast<double>(a.planPercent(), b.planPercent(), ascending,
                                             compareValues<double>);
        default: {
            const int result = comparePresent(a, b, sort);
            return ascending ? result : -result;
        }
    }
}

}  // namespace

ClientSupervisorGroupNumberRow::ClientSupervisorGroupNumberRow(SupervisorGroupNumberSummary summary,
                                                               QString title, std::optional<QString> number,
                                                               bool knownInDirectory)
    : summary_(std::move(summary)),
      title_(std::move(title)),
      titleKey_(text::toLowerCase(text::trim(title_))),
      idKey_(canonicalId(summary_.queueId())),
      knownInDirectory_(knownInDirectory) {
    if (number && !text::trim(*number).isEmpty()) {
        phone_ = text::trim(*number);
        phoneKey_ = text::toLowerCase(phone_);
    } else {
        phone_ = QStringLiteral("—");
    }
    searchText_ = titleKey_ + keySeparator + idKey_ + keySeparator + phoneKey_.value_or(QString()) +
                  keySeparator + text::toLowerCase(text::trim(summary_.extension()));
}

std::optional<double> ClientSupervisorGroupNumberRow::planPercent() const {
    if (summary_.agentsTotal() == 0) return std::nullopt;
    return static_cast<double>(summary_.agentsPlanCompleted()) * 100.0 / summary_.agentsTotal();
}

QString clientSupervisorGroupNumberPlanText(const ClientSupervisorGroupNumberRow &row) {
    const auto percent = row.planPercent();
    if (!percent) return QStringLiteral("—");
    return QString::number(*percent, 'f', 1);
}

ClientSupervisorGroupNumbersCacheSnapshot buildClientSupervisorGroupNumbersCacheSnapshot(
    const DirectorySnapshot &directory, const SupervisorGroupNumbersSnapshot &groupNumbers) {
    QHash<QString, const DirectoryQueue *> queues;
    queues.reserve(directory.queues().size());
    for (const DirectoryQueue &queue : directory.queues().values())
        queues.insert(canonicalId(queue.id), &queue);

    QList<ClientSupervisorGroupNumberRow> rows;
    rows.reserve(groupNumbers.groups().size());
    for (const SupervisorGroupNumberSummary &summary : groupNumbers.groups()) {
        const DirectoryQueue *queue = queues.value(canonicalId(summary.queueId()));
        const QString directoryTitle = queue ? text::trim(queue->title) : QString();
        const QString directoryNumber = queue && queue->extension ? text::trim(*queue->extension) : QString();
        const QString groupNumber = text::trim(summary.extension());
        std::optional<QString> number;
        if (!directoryNumber.isEmpty()) {
            number = directoryNumber;
        } else if (!groupNumber.isEmpty()) {
            number = groupNumber;
        }
        rows.append(ClientSupervisorGroupNumberRow(
            summary, directoryTitle.isEmpty() ? summary.queueId() : directoryTitle, std::move(number),
            queue != nullptr));
    }
    return {groupNumbers, directory.revision(), std::move(rows)};
}

QString clientSupervisorGroupNumberSortName(ClientSupervisorGroupNumberSort sort) {
    return sorts[static_cast<std::size_t>(sort)].name.toString();
}

std::optional<QString> clientSupervisorGroupNumberSortColumn(ClientSupervisorGroupNumberSort sort) {
    if (sort == Sort::defaultOrder) return std::nullopt;
    return sorts[static_cast<std::size_t>(sort)].column.toString();
}

std::optional<ClientSupervisorGroupNumberSort> clientSupervisorGroupNumberSortOfColumn(
    const QString &columnKey) {
    for (const SortEntry &entry : sorts) {
        if (entry.sort != Sort::defaultOrder && columnKey == entry.column) return entry.sort;
    }
    return std::nullopt;
}

ClientSupervisorSortChoice<ClientSupervisorGroupNumberSort> decodeGroupNumberSort(
    const std::optional<QString> &text) {
    std::array<std::pair<Sort, QString>, sorts.size() - 1> names;
    for (std::size_t i = 1; i < sorts.size(); ++i) names[i - 1] = {sorts[i].sort, sorts[i].name.toString()};
    auto choice = readClientSupervisorSort(text, names, Sort::defaultOrder);
    if (choice.sort == Sort::defaultOrder) choice.ascending = true;
    return choice;
}

int compareClientSupervisorGroupNumberRows(const ClientSupervisorGroupNumberRow &a,
                                           const ClientSupervisorGroupNumberRow &b,
                                           ClientSupervisorGroupNumberSort sort, bool ascending) {
    if (const int result = compareBySort(a, b, sort, ascending); result != 0) return result;
    if (const int result = compareKeys(a.titleKey(), b.titleKey()); result != 0) return result;
    return compareKeys(a.idKey(), b.idKey());
}

ClientSupervisorGroupNumbersListState ClientSupervisorGroupNumbersListState::copyWith(Changes changes) const {
    ClientSupervisorGroupNumbersListState next = *this;
    if (changes.rows) next.rows = std::move(*changes.rows);
    if (changes.hasSnapshot) next.hasSnapshot = *changes.hasSnapshot;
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

ClientPageStateKey<ClientSupervisorGroupNumbersListMemento> clientSupervisorGroupNumbersListMementoKey() {
    return clientSupervisorPageStateKey<ClientSupervisorGroupNumbersListMemento>(
        clientSupervisorGroupNumbersSection, clientSupervisorListMementoName);
}

ClientPageSnapshotKey clientSupervisorGroupNumbersSnapshotKey(qint64 sessionGeneration) {
    return clientSupervisorSnapshotKey(clientSupervisorGroupNumbersSection, std::nullopt,
                                       QStringLiteral("all"), sessionGeneration);
}

ClientPageSnapshot<ClientSupervisorGroupNumbersCacheSnapshot> clientSupervisorGroupNumbersCacheEntry(
    ClientSupervisorGroupNumbersCacheSnapshot snapshot) {
    const DateTime fetchedAt = snapshot.groupNumbers.fetchedAt();
    const qint64 weight = std::max<qint64>(snapshot.rows.size(), 1);
    return ClientPageSnapshot<ClientSupervisorGroupNumbersCacheSnapshot>(
        std::move(snapshot), fetchedAt, weight,
        fetchedAt.add(std::chrono::duration_cast<Duration>(clientSupervisorListSnapshotLifetime)));
}

struct ClientSupervisorGroupNumbersListController::Impl {
    Impl(const ClientSupervisorDependencies &dependencies, FailureReporter onFailure,
         MemoryClientPageStateStore &store, ClientPageSnapshotCache &cache)
        : sessionGeneration(dependencies.sessionGeneration),
          directory(dependencies.directory),
          repository(dependencies.groupNumbers),
          onFailure(std::move(onFailure)),
          store(store),
          cache(cache) {}

    using State = ClientSupervisorGroupNumbersListState;

    qint64 sessionGeneration;
    std::shared_ptr<DirectoryRepository> directory;
    std::shared_ptr<SupervisorGroupNumbersRepository> repository;
    FailureReporter onFailure;
    MemoryClientPageStateStore &store;
    ClientPageSnapshotCache &cache;
    State state;
    async::StreamController<State> states;
    std::optional<SupervisorGroupNumbersSnapshot> groupNumbers;
    // Every row of the last build, unfiltered.
    QList<ClientSupervisorGroupNumberRow> rows;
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

    void rebuildRows(const std::optional<DirectorySnapshot> &names = std::nullopt) {
        if (disposed || !groupNumbers) return;
        auto built = buildClientSupervisorGroupNumbersCacheSnapshot(names ? *names : currentDirectory(),
                                                                    *groupNumbers);
        rows = built.rows;
        // A list heavier than the cache allows is simply not cached.
        cache.write(clientSupervisorGroupNumbersSnapshotKey(sessionGeneration),
                    clientSupervisorGroupNumbersCacheEntry(std::move(built)));
        applyView();
    }

    void applyView() {
        if (disposed || !groupNumbers) return;
        const QString query = text::toLowerCase(text::trim(state.search));
        QList<ClientSupervisorGroupNumberRow> kept;
        kept.reserve(rows.size());
        for (const ClientSupervisorGroupNumberRow &row : rows) {
            if (query.isEmpty() || row.searchText().contains(query)) kept.append(row);
        }
        std::sort(kept.begin(), kept.end(),
                  [sort = state.sort, ascending = state.ascending](const auto &a, const auto &b) {
                      return compareClientSupervisorGroupNumberRows(a, b, sort, ascending) < 0;
                  });
        update({.rows = std::move(kept), .hasSnapshot = true, .updatedAt = groupNumbers->fetchedAt()});
    }

    void saveMemento() {
        if (disposed) return;
        std::optional<QString> sort;
        if (state.sort != ClientSupervisorGroupNumberSort::defaultOrder)
            sort = clientSupervisorSortText(clientSupervisorGroupNumberSortName(state.sort), state.ascending);
        store.write(clientSupervisorGroupNumbersListMementoKey(),
                    std::optional(ClientSupervisorGroupNumbersListMemento{state.search, std::move(sort),
                                                                          verticalOffset, horizontalOffset}));
    }
};

namespace {

using Impl = ClientSupervisorGroupNumbersListController::Impl;

async::Future<void> runFetch(std::shared_ptr<Impl> self, qint64 generation) {
    if (self->disposed) co_return;
    const bool held = self->groupNumbers.has_value();
    self->update({.loading = !held, .refreshing = held, .clearFailure = true});

    auto request = self->repository->loadGroupNumbers();
    const auto result = co_await std::move(request);
    if (self->disposed || generation != self->generation) co_return;
    if (result.isSuccess()) {
        self->groupNumbers = result.value();
        self->rebuildRows();
    } else {
        self->update({.failure = result.failure()});
        if (self->onFailure) self->onFailure(result.failure());
    }
    // The callback may have disposed of the controller.
    if (self->disposed || generation != self->generation) co_return;
    self->update({.loading = false, .refreshing = false});
}

}  // namespace

ClientSupervisorGroupNumbersListController::ClientSupervisorGroupNumbersListController(
    const ClientSupervisorDependencies &dependencies, FailureReporter onFailure,
    MemoryClientPageStateStore &store, ClientPageSnapshotCache &cache)
    : impl_(std::make_shared<Impl>(dependencies, std::move(onFailure), store, cache)) {
    if (const auto memento = store.read(clientSupervisorGroupNumbersListMementoKey())) {
        const auto choice = decodeGroupNumberSort(memento->sort);
        impl_->state.search = memento->search;
        impl_->state.sort = choice.sort;
        impl_->state.ascending = choice.ascending;
        impl_->verticalOffset = clientSupervisorScrollOffset(memento->verticalOffset);
        impl_->horizontalOffset = clientSupervisorScrollOffset(memento->horizontalOffset);
    }
    impl_->states =
        async::StreamController<Impl::State>::replayLatest(async::Delivery::synchronous, impl_->state);
}

ClientSupervisorGroupNumbersListController::~ClientSupervisorGroupNumbersListController() {
    dispose();
}

const ClientSupervisorGroupNumbersListState &ClientSupervisorGroupNumbersListController::state() const {
    return impl_->state;
}

async::Stream<ClientSupervisorGroupNumbersListState> ClientSupervisorGroupNumbersListController::states()
    const {
    return impl_->states.stream();
}

double ClientSupervisorGroupNumbersListController::verticalOffset() const {
    return impl_->verticalOffset;
}

double ClientSupervisorGroupNumbersListController::horizontalOffset() const {
    return impl_->horizontalOffset;
}

async::Future<void> ClientSupervisorGroupNumbersListController::load() {
    if (impl_->disposed || impl_->started) return async::Future<void>::completed();
    impl_->started = true;
    if (impl_->directory) {
        impl_->directorySubscription = impl_->directory->snapshots().listen(
            [self = impl_.get()](const DirectorySnapshot &snapshot) { self->rebuildRows(snapshot); });
    }
    if (auto cached = impl_->cache.read<ClientSupervisorGroupNumbersCacheSnapshot>(
            clientSupervisorGroupNumbersSnapshotKey(impl_->sessionGeneration))) {
        ClientSupervisorGroupNumbersCacheSnapshot snapshot = std::move(*cached).takeValue();
        impl_->groupNumbers = snapshot.groupNumbers;
        if (snapshot.directoryRevision == impl_->currentDirectory().revision()) {
            impl_->rows = std::move(snapshot.rows);
            impl_->applyView();
        } else {
            impl_->rebuildRows();
        }
    }
    return refresh();
}

async::Future<void> ClientSupervisorGroupNumbersListController::refresh() {
    if (impl_->disposed || !impl_->repository) return async::Future<void>::completed();
    return impl_->pending.run([self = impl_] { return runFetch(self, ++self->generation); });
}

void ClientSupervisorGroupNumbersListController::setSearch(const QString &text) {
    if (impl_->disposed || text == impl_->state.search) return;
    impl_->update({.search = text});
    impl_->applyView();
    impl_->saveMemento();
}

void ClientSupervisorGroupNumbersListController::setSort(ClientSupervisorGroupNumberSort sort,
                                                         bool ascending) {
    if (impl_->disposed || sort == ClientSupervisorGroupNumberSort::defaultOrder) return;
    impl_->update({.sort = sort, .ascending = ascending});
    impl_->applyView();
    impl_->saveMemento();
}

void ClientSupervisorGroupNumbersListController::clearSort() {
    if (impl_->disposed || impl_->state.sort == ClientSupervisorGroupNumberSort::defaultOrder) return;
    impl_->update({.sort = ClientSupervisorGroupNumberSort::defaultOrder, .ascending = true});
    impl_->applyView();
    impl_->saveMemento();
}

void ClientSupervisorGroupNumbersListController::setScrollOffsets(double vertical, double horizontal) {
    if (impl_->disposed) return;
    impl_->verticalOffset = clientSupervisorScrollOffset(vertical);
    impl_->horizontalOffset = clientSupervisorScrollOffset(horizontal);
    impl_->saveMemento();
}

void ClientSupervisorGroupNumbersListController::dispose() {
    if (impl_->disposed) return;
    impl_->disposed = true;
    ++impl_->generation;
    impl_->directorySubscription.cancel().ignore();
    if (!impl_->states.isClosed()) impl_->states.close().ignore();
}

}  // namespace vexo
