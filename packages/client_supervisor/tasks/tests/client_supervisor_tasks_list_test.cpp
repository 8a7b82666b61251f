#include "client_supervisor/tasks/client_supervisor_tasks_list.h"

#include <gtest/gtest.h>

#include <limits>

#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Sort = ClientSupervisorTaskSort;
using Strategy = SupervisorTaskStrategy;

SupervisorTaskSummary task(SupervisorTaskSummaryFields fields) {
    return SupervisorTaskSummary(std::move(fields));
}

VexoClientFailure unavailable() {
    return VexoClientFailure(QStringLiteral("supervisor.tasks.unavailable"),
                             QStringLiteral("Сервер недоступен."), QStringLiteral("supervisor.tasks.list"),
                             QStringLiteral("supervisor_tasks"));
}

QStringList l(std::initializer_list<const char *> names) {
    QStringList out;
    for (const char *name : names) out.append(QString::fromUtf8(name));
    return out;
}

class TasksListTest : public ::testing::Test {
protected:
    TasksListTest() {
        fixture.directory->publish(DirectorySnapshot::build(
            {.queues = {DirectoryQueue{.id = QStringLiteral("Q-Sales"),
                                       .title = QStringLiteral("Продажи"),
                                       .extension = QStringLiteral("7ABC1")},
                        DirectoryQueue{.id = QStringLiteral("q-help"), .title = QStringLiteral("Поддержка")},
                        DirectoryQueue{.id = QStringLiteral("Q-Abcd"), .title = QStringLiteral("Склад")}}},
            1));
    }

    std::unique_ptr<ClientSupervisorTasksListController> controller() {
        return std::make_unique<ClientSupervisorTasksListController>(
            fixture.dependencies(), [this](const VexoClientFailure &f) { reported.append(f.code()); },
            pageState, cache);
    }
    SupervisorTasksSnapshot snapshot(QList<SupervisorTaskSummary> tasks) {
        return SupervisorTasksSnapshot(std::move(tasks), scheduler.now());
    }
    void answer(VexoClientResult<SupervisorTasksSnapshot> result) {
        ASSERT_FALSE(fixture.tasks->taskLoads.empty());
        fixture.tasks->taskLoads.back().complete(std::move(result));
        scheduler.runUntilIdle();
    }
    // A loaded list of `tasks`.
    std::unique_ptr<ClientSupervisorTasksListController> loaded(QList<SupervisorTaskSummary> tasks) {
        auto list = controller();
        list->load().ignore();
        answer(VexoClientSuccess(snapshot(std::move(tasks))));
        return list;
    }
    static QStringList ids(const ClientSupervisorTasksListState &state) {
        QStringList out;
        for (const auto &row : state.rows) out.append(row.summary().queueId());
        return out;
    }
    std::optional<ClientSupervisorPageMemento> memento() {
        return pageState.read(clientSupervisorTasksListMementoKey());
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture{3};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    QStringList reported;
};

TEST_F(TasksListTest, RowsTakeTitleAndNumberFromTheDirectoryAndFollowItWithoutAFetch) {
    auto list = controller();
    list->load().ignore();
    EXPECT_TRUE(list->state().loading);
    EXPECT_FALSE(list->state().refreshing);
    const auto fetched =
        snapshot({task({.queueId = QStringLiteral("q-sales")}), task({.queueId = QStringLiteral("q-help")}),
                  task({.queueId = QStringLiteral("Q-New")})});
    answer(VexoClientSuccess(fetched));

    const auto &rows = list->state().rows;
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(ids(list->state()), l({"Q-New", "q-help", "q-sales"}));  // by title key: "q-new" < "п…"
    EXPECT_EQ(rows[0].title(), QStringLiteral("Q-New"));
    EXPECT_EQ(rows[0].phone(), QStringLiteral("—"));
    EXPECT_EQ(rows[1].phone(), QStringLiteral("—"));  // a known queue without a number
    EXPECT_EQ(rows[2].title(), QStringLiteral("Продажи"));
    EXPECT_EQ(rows[2].phone(), QStringLiteral("7ABC1"));
    EXPECT_FALSE(list->state().loading);
    EXPECT_EQ(list->state().updatedAt, fetched.fetchedAt());

    fixture.directory->publish(
        DirectorySnapshot::build({.queues = {DirectoryQueue{.id = QStringLiteral("q-new"),
                                                            .title = QStringLiteral("Архив"),
                                                            .extension = QStringLiteral("900")}}},
                                 2));
    ASSERT_EQ(list->state().rows.size(), 3);
    EXPECT_EQ(list->state().rows[0].title(), QStringLiteral("q-help"));
    EXPECT_EQ(list->state().rows[2].title(), QStringLiteral("Архив"));
    EXPECT_EQ(list->state().rows[2].phone(), QStringLiteral("900"));
    EXPECT_EQ(fixture.tasks->taskLoads.size(), 1u);
}

TEST_F(TasksListTest, TheSearchIsTrimmedAndLowerCasedAndMatchesTitleNumberOrQueueId) {
    auto list =
        loaded({task({.queueId = QStringLiteral("q-sales")}), task({.queueId = QStringLiteral("q-help")}),
                task({.queueId = QStringLiteral("q-abcd")})});
    struct Case {
        const char *search;
        QStringList ids;
    };
    for (const Case &c : std::initializer_list<Case>{
             // The number "7ABC1"; the queue id of "Склад", whose title and number do not hold it.
             {" AbC ", l({"q-sales", "q-abcd"})},
             {"ПОДДЕРЖ", l({"q-help"})},
             {"Q-", l({"q-help", "q-sales", "q-abcd"})},
             {"   ", l({"q-help", "q-sales", "q-abcd"})},
             {"нет такой", {}},
         }) {
        SCOPED_TRACE(c.search);
        list->setSearch(QString::fromUtf8(c.search));
        EXPECT_EQ(ids(list->state()), c.ids);
        EXPECT_EQ(list->state().search, QString::fromUtf8(c.search));
    }
    EXPECT_EQ(memento()->query(), QStringLiteral("нет такой"));
    EXPECT_EQ(memento()->sort(), QStringLiteral("title:asc"));
    EXPECT_EQ(fixture.tasks->taskLoads.size(), 1u);
}

TEST_F(TasksListTest, EachSortOrdersByItsValueWithTheQueueKeyAsTieReversedWhenDescending) {
    // Titles: "Продажи" (q-sales), "Поддержка" (q-help), and the ids of the others.
    auto list = loaded({
        task({.queueId = QStringLiteral("q-sales"),
              .agentsTotal = 2,
              .agentsActive = 1,
              .agentsPaused = 1,
              .agentsPlanCompleted = 2,
              .strategy = Strategy::lastCallTotal}),
        task({.queueId = QStringLiteral("q-help"),
              .agentsTotal = 10,
              .agentsActive = 1,
              .agentsPaused = 1,
              .agentsPlanCompleted = 3,
              .strategy = Strategy::random}),
        task({.queueId = QStringLiteral("B-two"),
              .agentsTotal = 10,
              .agentsActive = 3,
              .agentsPlanCompleted = 3,
              .strategy = Strategy::unspecified}),
        task({.queueId = QStringLiteral("a-one"), .strategy = Strategy::random}),
    });
    struct Case {
        Sort sort;
        bool ascending;
        QStringList ids;
    };
    for (const Case &c : std::initializer_list<Case>{
             {Sort::title, false, l({"q-sales", "q-help", "B-two", "a-one"})},
             {Sort::title, true, l({"a-one", "B-two", "q-help", "q-sales"})},
             // By declaration position, not by text: unspecified, random (tied by key), lastCallTotal.
             {Sort::strategy, true, l({"B-two", "a-one", "q-help", "q-sales"})},
             // The empty number key first; "7abc1" is the only number.
             {Sort::phone, true, l({"a-one", "B-two", "q-help", "q-sales"})},
             // By count: 2 of 2 (100.0) before 3 of 10 (30.0); the tied threes by queue key.
             {Sort::planCompleted, true, l({"a-one", "q-sales", "B-two", "q-help"})},
             {Sort::planCompleted, false, l({"q-help", "B-two", "q-sales", "a-one"})},
             {Sort::active, true, l({"a-one", "q-help", "q-sales", "B-two"})},
             {Sort::paused, false, l({"q-sales", "q-help", "B-two", "a-one"})},
             // Offline: 0, 8, 7, 0.
             {Sort::offline, true, l({"a-one", "q-sales", "B-two", "q-help"})},
         }) {
        SCOPED_TRACE(clientSupervisorTaskSortName(c.sort).toStdString() + (c.ascending ? " asc" : " desc"));
        if (list->state().sort != c.sort) list->setSort(c.sort);
        if (list->state().ascending != c.ascending) list->setSort(c.sort);
        ASSERT_EQ(list->state().sort, c.sort);
        ASSERT_EQ(list->state().ascending, c.ascending);
        EXPECT_EQ(ids(list->state()), c.ids);
        EXPECT_EQ(memento()->sort(), clientSupervisorTaskSortText(c.sort, c.ascending));
    }
}

TEST_F(TasksListTest, TheSortedColumnAgainFlipsTheOrderAndAnotherStartsAscending) {
    auto list = loaded({task({.queueId = QStringLiteral("q-1")})});
    list->setSort(Sort::active);
    EXPECT_EQ(list->state().sort, Sort::active);
    EXPECT_TRUE(list->state().ascending);
    list->setSort(Sort::active);
    EXPECT_FALSE(list->state().ascending);
    list->setSort(Sort::paused);
    EXPECT_EQ(list->state().sort, Sort::paused);
    EXPECT_TRUE(list->state().ascending);
    EXPECT_EQ(memento()->sort(), QStringLiteral("paused:asc"));
}

TEST_F(TasksListTest, OfflineAgentsAndThePlanPercentKeepWithinTheTotal) {
    struct Case {
        int total, active, paused, done;
        int offline;
        const char *percent;
    };
    for (const Case &c : std::initializer_list<Case>{
             {0, 0, 0, 0, 0, "—"},
             {0, 2, 1, 0, 0, "—"},
             {3, 2, 2, 1, 0, "33.3"},
             {10, 3, 2, 3, 5, "30.0"},
             {2, 0, 0, 2, 2, "100.0"},
         }) {
        SCOPED_TRACE(c.total);
        const ClientSupervisorTaskRow row(task({.queueId = QStringLiteral("q"),
                                                .agentsTotal = c.total,
                                                .agentsActive = c.active,
                                                .agentsPaused = c.paused,
                                                .agentsPlanCompleted = c.done}),
                                          QStringLiteral("q"), std::nullopt);
        EXPECT_EQ(row.agentsOffline(), c.offline);
        EXPECT_EQ(clientSupervisorTaskPlanPercentText(row), QString::fromUtf8(c.percent));
    }
}

TEST_F(TasksListTest, StrategiesHaveTheirTexts) {
    EXPECT_EQ(clientSupervisorTaskStrategyText(Strategy::random), QStringLiteral("Случайно"));
    EXPECT_EQ(clientSupervisorTaskStrategyText(Strategy::lastCallTotal),
              QStringLiteral("По общему последнему звонку"));
    EXPECT_EQ(clientSupervisorTaskStrategyText(Strategy::unspecified), QStringLiteral("Не определена"));
}

TEST_F(TasksListTest, TheMementoRestoresSearchSortAndOffset) {
    struct Case {
        std::optional<QString> sort;
        Sort expected;
        bool ascending;
    };
    for (const Case &c : std::initializer_list<Case>{
             {QStringLiteral("strategy"), Sort::strategy, true},
             {QStringLiteral("strategy:DESC"), Sort::strategy, true},
             {QStringLiteral("nosuch:desc"), Sort::title, false},
             {QStringLiteral("offline:desc"), Sort::offline, false},
             {std::nullopt, Sort::title, true},
         }) {
        SCOPED_TRACE(c.sort.value_or(QStringLiteral("(none)")).toStdString());
        pageState.write(clientSupervisorTasksListMementoKey(),
                        std::optional(ClientSupervisorPageMemento(QStringLiteral("abc"), c.sort, 120)));
        auto list = controller();
        EXPECT_EQ(list->state().sort, c.expected);
        EXPECT_EQ(list->state().ascending, c.ascending);
        EXPECT_EQ(list->state().search, QStringLiteral("abc"));
        EXPECT_TRUE(list->state().rows.isEmpty());
        EXPECT_EQ(list->scrollOffset(), 120);
    }
}

TEST_F(TasksListTest, AnOffsetThatIsNegativeOrNotFiniteIsStoredAsZero) {
    auto list = controller();
    for (const double offset :
         {-1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(offset);
        list->saveMemento(50);
        list->saveMemento(offset);
        EXPECT_EQ(list->scrollOffset(), 0);
        EXPECT_EQ(memento()->scrollOffset(), 0);
    }
    list->saveMemento(75.5);
    EXPECT_EQ(memento(), ClientSupervisorPageMemento(QString(), QStringLiteral("title:asc"), 75.5));
}

TEST_F(TasksListTest, TheCachedListShowsAtOnceWithinThreeHundredSecondsThenTheFetchFollows) {
    {
        auto first =
            loaded({task({.queueId = QStringLiteral("q-sales")}), task({.queueId = QStringLiteral("q-2")})});
    }
    const auto cached = cache.read<SupervisorTasksSnapshot>(clientSupervisorTasksSnapshotKey(3));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->estimatedWeight(), 3);

    scheduler.advance(299s);
    auto within = controller();
    within->load().ignore();
    EXPECT_EQ(ids(within->state()), l({"q-2", "q-sales"}));
    EXPECT_TRUE(within->state().refreshing);
    EXPECT_FALSE(within->state().loading);
    EXPECT_EQ(fixture.tasks->taskLoads.size(), 2u);
    answer(VexoClientSuccess(snapshot({task({.queueId = QStringLiteral("q-3")})})));
    EXPECT_EQ(ids(within->state()), l({"q-3"}));
    EXPECT_FALSE(within->state().refreshing);
    within->dispose();

    // Another session's list never reads it.
    SupervisorDependenciesFixture other{4};
    ClientSupervisorTasksListController otherSession(other.dependencies(), {}, pageState, cache);
    otherSession.load().ignore();
    EXPECT_TRUE(otherSession.state().rows.isEmpty());
    EXPECT_TRUE(otherSession.state().loading);

    scheduler.advance(300s);
    auto after = controller();
    after->load().ignore();
    EXPECT_TRUE(after->state().rows.isEmpty());
    EXPECT_TRUE(after->state().loading);
}

TEST_F(TasksListTest, AFailedRefreshKeepsTheRowsIsReportedOnceAndClearsWhenTheNextStarts) {
    auto list = loaded({task({.queueId = QStringLiteral("q-sales")})});
    auto first = list->refresh();
    auto joined = list->refresh();
    EXPECT_EQ(fixture.tasks->taskLoads.size(), 2u);
    EXPECT_TRUE(list->state().refreshing);
    answer(VexoClientFailureResult(unavailable()));

    EXPECT_TRUE(first.isCompleted() && joined.isCompleted());
    EXPECT_EQ(reported, l({"supervisor.tasks.unavailable"}));
    EXPECT_EQ(ids(list->state()), l({"q-sales"}));
    EXPECT_TRUE(list->hasSnapshot());
    ASSERT_TRUE(list->state().failure);
    EXPECT_FALSE(list->state().refreshing);

    list->refresh().ignore();
    EXPECT_FALSE(list->state().failure);
    EXPECT_TRUE(list->state().refreshing);
    EXPECT_EQ(fixture.tasks->taskLoads.size(), 3u);
}

TEST_F(TasksListTest, AFailedFirstLoadHoldsNoListAndTheFailure) {
    auto list = controller();
    list->load().ignore();
    answer(VexoClientFailureResult(unavailable()));
    EXPECT_TRUE(list->state().rows.isEmpty());
    EXPECT_FALSE(list->hasSnapshot());
    EXPECT_FALSE(list->state().loading);
    ASSERT_TRUE(list->state().failure);
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(TasksListTest, ALoadThatEndsAfterDisposalIsDropped) {
    auto list = controller();
    QList<ClientSupervisorTasksListState> seen;
    auto subscription =
        list->states().listen([&seen](const ClientSupervisorTasksListState &s) { seen.append(s); });
    list->load().ignore();
    scheduler.runUntilIdle();
    list->dispose();
    const auto published = seen.size();
    EXPECT_TRUE(seen.back().loading);
    answer(VexoClientSuccess(snapshot({task({.queueId = QStringLiteral("q-sales")})})));
    EXPECT_EQ(seen.size(), published);
    EXPECT_TRUE(list->state().rows.isEmpty());
    EXPECT_FALSE(cache.read<SupervisorTasksSnapshot>(clientSupervisorTasksSnapshotKey(3)));
    list->setSearch(QStringLiteral("x"));
    list->saveMemento(10);
    list->refresh().ignore();
    EXPECT_FALSE(memento());
    EXPECT_EQ(fixture.tasks->taskLoads.size(), 1u);
    EXPECT_TRUE(reported.isEmpty());
}

TEST(TasksListState, TheCopyReplacesWhatItNamesAndClearingTheFailureWins) {
    const ClientSupervisorTasksListState failed =
        ClientSupervisorTasksListState().copyWith({.search = QStringLiteral("a"), .failure = unavailable()});
    EXPECT_EQ(failed.search, QStringLiteral("a"));
    ASSERT_TRUE(failed.failure);
    const auto kept = failed.copyWith({.loading = true});
    EXPECT_TRUE(kept.failure);
    EXPECT_TRUE(kept.loading);
    EXPECT_EQ(kept.search, QStringLiteral("a"));
    EXPECT_FALSE(failed.copyWith({.failure = unavailable(), .clearFailure = true}).failure);
}

}  // namespace
}  // namespace vexo
