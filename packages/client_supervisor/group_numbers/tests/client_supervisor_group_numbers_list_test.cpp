#include "client_supervisor/group_numbers/client_supervisor_group_numbers_list.h"

#include <gtest/gtest.h>

#include <limits>

#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Sort = ClientSupervisorGroupNumberSort;

SupervisorGroupNumberSummary group(SupervisorGroupNumberSummaryFields fields) {
    return SupervisorGroupNumberSummary(std::move(fields));
}

VexoClientFailure unavailable() {
    return VexoClientFailure(
        QStringLiteral("supervisor.group_numbers.unavailable"), QStringLiteral("Сервер недоступен."),
        QStringLiteral("supervisor.group_numbers.list_groups"), QStringLiteral("supervisor_group_numbers"));
}

QStringList l(std::initializer_list<const char *> names) {
    QStringList out;
    for (const char *name : names) out.append(QString::fromUtf8(name));
    return out;
}

DirectorySnapshot directoryOf(QList<DirectoryQueue> queues, qint64 revision) {
    return DirectorySnapshot::build({.queues = std::move(queues)}, revision);
}

class GroupNumbersListTest : public ::testing::Test {
protected:
    GroupNumbersListTest() {
        fixture.directory->publish(
            directoryOf({DirectoryQueue{.id = QStringLiteral("Q-Sales"),
                                        .title = QStringLiteral("  Продажи  "),
                                        .extension = QStringLiteral(" 7001 ")},
                         DirectoryQueue{.id = QStringLiteral("q-help"), .title = QStringLiteral("Поддержка")},
                         DirectoryQueue{.id = QStringLiteral("q-blank"), .title = QStringLiteral("   ")}},
                        1));
    }

    std::unique_ptr<ClientSupervisorGroupNumbersListController> controller() {
        return std::make_unique<ClientSupervisorGroupNumbersListController>(
            fixture.dependencies(), [this](const VexoClientFailure &f) { reported.append(f.code()); }, store,
            cache);
    }
    SupervisorGroupNumbersSnapshot snapshot(QList<SupervisorGroupNumberSummary> groups) {
        return SupervisorGroupNumbersSnapshot(std::move(groups), scheduler.now());
    }
    void answer(VexoClientResult<SupervisorGroupNumbersSnapshot> result) {
        ASSERT_FALSE(fixture.groupNumbers->groupLoads.empty());
        fixture.groupNumbers->groupLoads.back().complete(std::move(result));
        scheduler.runUntilIdle();
    }
    std::unique_ptr<ClientSupervisorGroupNumbersListController> loaded(
        QList<SupervisorGroupNumberSummary> groups) {
        auto list = controller();
        list->load().ignore();
        answer(VexoClientSuccess(snapshot(std::move(groups))));
        return list;
    }
    static QStringList ids(const ClientSupervisorGroupNumbersListState &state) {
        QStringList out;
        for (const auto &row : state.rows) out.append(row.summary().queueId());
        return out;
    }
    static const ClientSupervisorGroupNumberRow *rowOf(const ClientSupervisorGroupNumbersListState &state,
                                                       const QString &id) {
        for (const auto &row : state.rows) {
            if (row.summary().queueId() == id) return &row;
        }
        return nullptr;
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture{4};
    MemoryClientPageStateStore store;
    ClientPageSnapshotCache cache{scheduler};
    QStringList reported;
};

TEST_F(GroupNumbersListTest, RowsTakeTitleAndNumberFromTheDirectoryElseFromTheGroup) {
    const auto built = buildClientSupervisorGroupNumbersCacheSnapshot(
        fixture.directory->snapshot(),
        snapshot({group({.queueId = QStringLiteral("q-sales"), .extension = QStringLiteral("555")}),
                  group({.queueId = QStringLiteral("Q-Night"), .extension = QStringLiteral(" 900 ")}),
                  group({.queueId = QStringLiteral("q-bare")}),
                  group({.queueId = QStringLiteral("q-blank"), .extension = QStringLiteral("12")})}));
    EXPECT_EQ(built.directoryRevision, 1);
    struct Expected {
        const char *id;
        const char *title;
        const char *phone;
        std::optional<QString> phoneKey;
        bool known;
    };
    const std::vector<Expected> expected = {
        // The snapshot's order: by queue key.
        {"q-bare", "q-bare", "—", std::nullopt, false},
        {"q-blank", "q-blank", "12", QStringLiteral("12"), true},  // a blank directory title
        {"Q-Night", "Q-Night", "900", QStringLiteral("900"), false},
        {"q-sales", "Продажи", "7001", QStringLiteral("7001"), true},  // the directory's number wins
    };
    ASSERT_EQ(built.rows.size(), qsizetype(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto &row = built.rows[qsizetype(i)];
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(row.summary().queueId(), QString::fromUtf8(expected[i].id));
        EXPECT_EQ(row.title(), QString::fromUtf8(expected[i].title));
        EXPECT_EQ(row.phone(), QString::fromUtf8(expected[i].phone));
        EXPECT_EQ(row.phoneKey(), expected[i].phoneKey);
        EXPECT_EQ(row.knownInDirectory(), expected[i].known);
    }
    EXPECT_EQ(built.rows[2].titleKey(), QStringLiteral("q-night"));
    EXPECT_EQ(built.rows[2].searchText(), l({"q-night", "q-night", "900", "900"}).join(QChar(0)));
    EXPECT_EQ(built.rows[0].searchText(), l({"q-bare", "q-bare", "", ""}).join(QChar(0)));
}

TEST_F(GroupNumbersListTest, RowsWithoutANumberOrPlanComeLastInBothDirections) {
    auto list = loaded({group({.queueId = QStringLiteral("q-a"),
                               .extension = QStringLiteral("300"),
                               .agentsTotal = 3,
                               .agentsPlanCompleted = 2}),
                        group({.queueId = QStringLiteral("q-b"), .agentsTotal = 0}),
                        group({.queueId = QStringLiteral("q-c"),
                               .extension = QStringLiteral("100"),
                               .agentsTotal = 4,
                               .agentsPlanCompleted = 1})});
    EXPECT_EQ(clientSupervisorGroupNumberPlanText(*rowOf(list->state(), QStringLiteral("q-a"))),
              QStringLiteral("66.7"));
    EXPECT_EQ(clientSupervisorGroupNumberPlanText(*rowOf(list->state(), QStringLiteral("q-b"))),
              QStringLiteral("—"));
    struct Case {
        Sort sort;
        bool ascending;
        QStringList ids;
    };
    for (const Case &c : std::initializer_list<Case>{
             {Sort::phone, true, l({"q-c", "q-a", "q-b"})},
             {Sort::phone, false, l({"q-a", "q-c", "q-b"})},
             {Sort::planCompleted, true, l({"q-c", "q-a", "q-b"})},
             {Sort::planCompleted, false, l({"q-a", "q-c", "q-b"})},
         }) {
        SCOPED_TRACE(clientSupervisorGroupNumberSortName(c.sort).toStdString() +
                     (c.ascending ? " asc" : " desc"));
        list->setSort(c.sort, c.ascending);
        EXPECT_EQ(ids(list->state()), c.ids);
    }
}

TEST_F(GroupNumbersListTest, TiesGoByTitleThenIdAscendingWhateverTheDirection) {
    fixture.directory->publish(
        directoryOf({DirectoryQueue{.id = QStringLiteral("q-2"), .title = QStringLiteral("Склад")},
                     DirectoryQueue{.id = QStringLiteral("q-1"), .title = QStringLiteral("склад")},
                     DirectoryQueue{.id = QStringLiteral("q-3"), .title = QStringLiteral("Архив")}},
                    2));
    auto list = loaded({group({.queueId = QStringLiteral("q-2"), .callsLost = 5}),
                        group({.queueId = QStringLiteral("q-3"), .callsLost = 1}),
                        group({.queueId = QStringLiteral("q-1"), .callsLost = 5})});
    EXPECT_EQ(ids(list->state()), l({"q-3", "q-1", "q-2"}));  // not the server's order
    list->setSort(Sort::callsLost, false);
    EXPECT_EQ(ids(list->state()), l({"q-1", "q-2", "q-3"}));
    list->setSort(Sort::callsLost, true);
    EXPECT_EQ(ids(list->state()), l({"q-3", "q-1", "q-2"}));
    EXPECT_EQ(store.read(clientSupervisorGroupNumbersListMementoKey())->sort,
              QStringLiteral("callsLost:asc"));

    list->clearSort();
    EXPECT_EQ(list->state().sort, Sort::defaultOrder);
    EXPECT_EQ(ids(list->state()), l({"q-3", "q-1", "q-2"}));
    EXPECT_EQ(store.read(clientSupervisorGroupNumbersListMementoKey())->sort, std::nullopt);
}

TEST_F(GroupNumbersListTest, TheSearchMatchesTitleIdNumberOrGroupExtensionInAnyCase) {
    fixture.directory->publish(
        directoryOf({DirectoryQueue{.id = QStringLiteral("q-title"), .title = QStringLiteral("Линия A12")},
                     DirectoryQueue{.id = QStringLiteral("q-number"),
                                    .title = QStringLiteral("Касса"),
                                    .extension = QStringLiteral("3120")},
                     DirectoryQueue{.id = QStringLiteral("2-span"), .title = QStringLiteral("Ab1")}},
                    2));
    auto list =
        loaded({group({.queueId = QStringLiteral("q-title")}), group({.queueId = QStringLiteral("q-number")}),
                group({.queueId = QStringLiteral("Q-X12")}),
                group({.queueId = QStringLiteral("q-own"), .extension = QStringLiteral("5120")}),
                group({.queueId = QStringLiteral("q-none")}),
                // Title "ab1", then id "2-span": a match across two keys is no match.
                group({.queueId = QStringLiteral("2-span")})});
    struct Case {
        const char *search;
        QStringList ids;
    };
    for (const Case &c : std::initializer_list<Case>{
             {" 12 ", l({"q-own", "Q-X12", "q-number", "q-title"})},
             {"x12", l({"Q-X12"})},
             {"ЛИНИЯ", l({"q-title"})},
             {"   ", l({"2-span", "q-none", "q-own", "Q-X12", "q-number", "q-title"})},
             {"нет такой", {}},
         }) {
        SCOPED_TRACE(c.search);
        list->setSearch(QString::fromUtf8(c.search));
        EXPECT_EQ(ids(list->state()), c.ids);
        EXPECT_TRUE(list->state().hasSnapshot);
    }
    EXPECT_EQ(store.read(clientSupervisorGroupNumbersListMementoKey())->search, QStringLiteral("нет такой"));
    EXPECT_EQ(fixture.groupNumbers->groupLoads.size(), 1u);
}

TEST(GroupNumberSort, TheStoredTextIsReadBack) {
    struct Case {
        std::optional<QString> text;
        Sort sort;
        bool ascending;
    };
    for (const Case &c : std::initializer_list<Case>{
             {QStringLiteral("agentsPaused"), Sort::agentsPaused, true},
             {QStringLiteral("agentsPaused:desc"), Sort::agentsPaused, false},
             {QStringLiteral("agentsPaused:asc"), Sort::agentsPaused, true},
             {QStringLiteral("agentsPaused:DESC"), Sort::agentsPaused, true},
             {QStringLiteral("callsLost:desc:x"), Sort::callsLost, false},
             {QStringLiteral("lost:desc"), Sort::defaultOrder, true},  // a column key is no name
             {QStringLiteral("defaultOrder:desc"), Sort::defaultOrder, true},
             {QStringLiteral("AgentsPaused:desc"), Sort::defaultOrder, true},
             {QString(), Sort::defaultOrder, true},
             {std::nullopt, Sort::defaultOrder, true},
         }) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        const auto choice = decodeGroupNumberSort(c.text);
        EXPECT_EQ(choice.sort, c.sort);
        EXPECT_EQ(choice.ascending, c.ascending);
    }
}

TEST_F(GroupNumbersListTest, TheMementoRestoresSearchSortAndOffsets) {
    store.write(clientSupervisorGroupNumbersListMementoKey(),
                std::optional(ClientSupervisorGroupNumbersListMemento{
                    QStringLiteral("q-"), QStringLiteral("agentsActive:desc"), 120,
                    std::numeric_limits<double>::quiet_NaN()}));
    auto list = controller();
    EXPECT_EQ(list->state().search, QStringLiteral("q-"));
    EXPECT_EQ(list->state().sort, Sort::agentsActive);
    EXPECT_FALSE(list->state().ascending);
    EXPECT_EQ(list->verticalOffset(), 120);
    EXPECT_EQ(list->horizontalOffset(), 0);

    list->load().ignore();
    answer(VexoClientSuccess(snapshot({group({.queueId = QStringLiteral("q-a"), .agentsActive = 1}),
                                       group({.queueId = QStringLiteral("q-b"), .agentsActive = 2}),
                                       group({.queueId = QStringLiteral("other")})})));
    EXPECT_EQ(ids(list->state()), l({"q-b", "q-a"}));

    list->setScrollOffsets(-3, 44);
    const auto memento = store.read(clientSupervisorGroupNumbersListMementoKey());
    ASSERT_TRUE(memento);
    EXPECT_EQ(*memento, (ClientSupervisorGroupNumbersListMemento{
                            QStringLiteral("q-"), QStringLiteral("agentsActive:desc"), 0, 44}));
}

TEST_F(GroupNumbersListTest, ACachedListIsShownAtOnceAndAStaleDirectoryRevisionIsRebuilt) {
    const auto cached =
        snapshot({group({.queueId = QStringLiteral("q-help")}), group({.queueId = QStringLiteral("q-x")})});
    // Rows built over another directory: titles this directory would not give.
    const auto otherDirectory = directoryOf(
        {DirectoryQueue{.id = QStringLiteral("q-help"), .title = QStringLiteral("Старое имя")}}, 7);
    cache.write(clientSupervisorGroupNumbersSnapshotKey(fixture.sessionGeneration),
                clientSupervisorGroupNumbersCacheEntry(
                    buildClientSupervisorGroupNumbersCacheSnapshot(otherDirectory, cached)));
    scheduler.advance(100s);

    auto list = controller();
    list->load().ignore();
    EXPECT_TRUE(list->state().hasSnapshot);
    EXPECT_TRUE(list->state().refreshing);
    EXPECT_FALSE(list->state().loading);
    EXPECT_EQ(list->state().updatedAt, cached.fetchedAt());
    EXPECT_EQ(rowOf(list->state(), QStringLiteral("q-help"))->title(), QStringLiteral("Поддержка"));
    // The rebuild wrote the entry again, over the current revision.
    EXPECT_EQ(cache
                  .read<ClientSupervisorGroupNumbersCacheSnapshot>(
                      clientSupervisorGroupNumbersSnapshotKey(fixture.sessionGeneration))
                  ->value()
                  .directoryRevision,
              1);

    answer(VexoClientFailureResult(unavailable()));
    EXPECT_EQ(ids(list->state()), l({"q-x", "q-help"}));
    EXPECT_EQ(list->state().failure->code(), unavailable().code());
    EXPECT_EQ(list->state().updatedAt, cached.fetchedAt());
    EXPECT_FALSE(list->state().refreshing);
    EXPECT_EQ(reported, QStringList{unavailable().code()});
}

TEST_F(GroupNumbersListTest, ACachedListOfTheCurrentRevisionKeepsItsRows) {
    const auto cached = snapshot({group({.queueId = QStringLiteral("q-help")})});
    const auto sameRevision =
        directoryOf({DirectoryQueue{.id = QStringLiteral("q-help"), .title = QStringLiteral("Из кэша")}}, 1);
    cache.write(clientSupervisorGroupNumbersSnapshotKey(fixture.sessionGeneration),
                clientSupervisorGroupNumbersCacheEntry(
                    buildClientSupervisorGroupNumbersCacheSnapshot(sameRevision, cached)));
    auto list = controller();
    list->load().ignore();
    ASSERT_EQ(list->state().rows.size(), 1);
    EXPECT_EQ(list->state().rows[0].title(), QStringLiteral("Из кэша"));

    // An entry past its 300 s is not read.
    cache.write(clientSupervisorGroupNumbersSnapshotKey(fixture.sessionGeneration),
                clientSupervisorGroupNumbersCacheEntry(
                    buildClientSupervisorGroupNumbersCacheSnapshot(sameRevision, cached)));
    scheduler.advance(300s);
    auto later = controller();
    later->load().ignore();
    EXPECT_FALSE(later->state().hasSnapshot);
    EXPECT_TRUE(later->state().loading);
}

TEST_F(GroupNumbersListTest, RefreshJoinsTheRunningFetchAndTheDirectoryRebuildsWithoutOne) {
    auto list = controller();
    list->load().ignore();
    list->refresh().ignore();
    list->refresh().ignore();
    EXPECT_EQ(fixture.groupNumbers->groupLoads.size(), 1u);
    EXPECT_TRUE(list->state().loading);
    answer(VexoClientSuccess(snapshot({group({.queueId = QStringLiteral("q-new")})})));
    EXPECT_EQ(list->state().rows[0].title(), QStringLiteral("q-new"));

    fixture.directory->publish(directoryOf({DirectoryQueue{.id = QStringLiteral("Q-NEW"),
                                                           .title = QStringLiteral("Новая"),
                                                           .extension = QStringLiteral("42")}},
                                           2));
    EXPECT_EQ(list->state().rows[0].title(), QStringLiteral("Новая"));
    EXPECT_EQ(list->state().rows[0].phone(), QStringLiteral("42"));
    EXPECT_EQ(cache
                  .read<ClientSupervisorGroupNumbersCacheSnapshot>(
                      clientSupervisorGroupNumbersSnapshotKey(fixture.sessionGeneration))
                  ->value()
                  .directoryRevision,
              2);

    list->refresh().ignore();
    EXPECT_EQ(fixture.groupNumbers->groupLoads.size(), 2u);
    EXPECT_TRUE(list->state().refreshing);
}

TEST_F(GroupNumbersListTest, AFetchEndingAfterDisposeChangesNothing) {
    auto list = controller();
    list->load().ignore();
    QList<ClientSupervisorGroupNumbersListState> seen;
    auto subscription = list->states().listen([&seen](const auto &state) { seen.append(state); });
    scheduler.runUntilIdle();
    seen.clear();
    list->dispose();
    answer(VexoClientFailureResult(unavailable()));
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_TRUE(reported.isEmpty());
    list->setSearch(QStringLiteral("x"));
    EXPECT_FALSE(store.read(clientSupervisorGroupNumbersListMementoKey()));
}

}  // namespace
}  // namespace vexo
