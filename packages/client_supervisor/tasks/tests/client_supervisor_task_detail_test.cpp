#include "client_supervisor/tasks/client_supervisor_task_detail.h"

#include <gtest/gtest.h>

#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Sort = ClientSupervisorTaskAgentSort;
using Status = SupervisorAgentStatus;

SupervisorTaskAgent agent(SupervisorTaskAgentFields fields) {
    return SupervisorTaskAgent(std::move(fields));
}

VexoClientFailure unavailable() {
    return VexoClientFailure(
        QStringLiteral("supervisor.tasks.unavailable"), QStringLiteral("Сервер недоступен."),
        QStringLiteral("supervisor.tasks.list_agents"), QStringLiteral("supervisor_tasks"));
}

QStringList ids(const ClientSupervisorTaskDetailState &state) {
    QStringList out;
    for (const auto &row : state.rows) out.append(row.agent().userId());
    return out;
}

class TaskDetailTest : public ::testing::Test {
protected:
    TaskDetailTest() {
        fixture.directory->publish(DirectorySnapshot::build(
            {.users = {DirectoryUser{.id = QStringLiteral("U-Anna"), .name = QStringLiteral("Анна")},
                       DirectoryUser{.id = QStringLiteral("u-boris"), .name = QStringLiteral("Борис")},
                       DirectoryUser{.id = QStringLiteral("u-vera"), .name = QStringLiteral("Вера")},
                       DirectoryUser{.id = QStringLiteral("u-vera2"), .name = QStringLiteral("вера")}},
             .queues = {DirectoryQueue{.id = QStringLiteral("Q-Sales"), .title = QStringLiteral("Продажи")}}},
            1));
    }

    std::unique_ptr<ClientSupervisorTaskDetailController> controller(
        const QString &queueId = QStringLiteral(" q-sales ")) {
        return std::make_unique<ClientSupervisorTaskDetailController>(
            fixture.dependencies(), [this](const VexoClientFailure &f) { reported.append(f.code()); },
            pageState, queueId, cache);
    }
    SupervisorTaskAgentsSnapshot snapshot(QList<SupervisorTaskAgent> agents,
                                          const QString &queueId = QStringLiteral("Q-SALES")) {
        return SupervisorTaskAgentsSnapshot(queueId, std::move(agents), true, scheduler.now());
    }
    void answer(VexoClientResult<SupervisorTaskAgentsSnapshot> result) {
        ASSERT_FALSE(fixture.tasks->agentLoads.empty());
        fixture.tasks->agentLoads.back().answer.complete(std::move(result));
        scheduler.runUntilIdle();
    }
    std::unique_ptr<ClientSupervisorTaskDetailController> loaded(QList<SupervisorTaskAgent> agents) {
        auto detail = controller();
        detail->load().ignore();
        answer(VexoClientSuccess(snapshot(std::move(agents))));
        return detail;
    }
    std::optional<ClientSupervisorPageMemento> memento() {
        return pageState.read(clientSupervisorTaskDetailMementoKey(QStringLiteral("Q-Sales")));
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture{4};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    QStringList reported;
};

TEST_F(TaskDetailTest, RefusesABlankQueueIdAndAsksForTheTrimmedOne) {
    testing::expectArgumentError([&] { controller(QStringLiteral("  ")); }, QStringLiteral("queueId"),
                                 QStringLiteral("Must not be empty."));
    auto detail = controller();
    EXPECT_EQ(detail->state().title, QStringLiteral("q-sales"));
    detail->load().ignore();
    ASSERT_EQ(fixture.tasks->agentLoads.size(), 1u);
    EXPECT_EQ(fixture.tasks->agentLoads.back().request, QStringLiteral("q-sales"));
}

TEST_F(TaskDetailTest, DefaultOrderGroupsActivePausedAndTheRestEachByNameThenId) {
    auto detail = loaded({
        agent({.userId = QStringLiteral("u-vera2"), .status = Status::offline}),
        agent({.userId = QStringLiteral("u-vera"), .status = Status::notInTask}),
        agent({.userId = QStringLiteral("u-boris"), .status = Status::paused}),
        agent({.userId = QStringLiteral("u-zed"), .status = Status::active}),  // not in the directory
        agent({.userId = QStringLiteral("U-Anna"), .status = Status::active}),
        agent({.userId = QStringLiteral("u-gleb"), .status = Status::unspecified}),
    });
    // "u-zed" and "u-gleb" are listed by their ids, whose Latin keys come before Cyrillic names;
    // "Вера" and "вера" share a name key, so their ids decide.
    EXPECT_EQ(ids(detail->state()),
              (QStringList{"u-zed", "U-Anna", "u-boris", "u-gleb", "u-vera", "u-vera2"}));
    EXPECT_EQ(detail->state().rows[0].name(), QStringLiteral("u-zed"));
    EXPECT_EQ(detail->state().title, QStringLiteral("Продажи"));
    EXPECT_EQ(detail->state().active, true);
    EXPECT_FALSE(detail->state().loading);
}

TEST_F(TaskDetailTest, SortsByAColumnWithAbsentValuesFirstAscendingAndTiesByNameEitherWay) {
    auto detail = loaded({
        agent({.userId = QStringLiteral("u-boris"), .callSuccessful = 5, .planSuccessfulCalls = 10}),
        agent({.userId = QStringLiteral("U-Anna"), .callSuccessful = 5, .planSuccessfulCalls = 0}),
        agent({.userId = QStringLiteral("u-vera"),
               .callSuccessful = 9,
               .lastCall = DateTime::utc(2026, 3, 1),
               .planSuccessfulCalls = 10}),
    });
    struct Case {
        Sort sort;
        bool ascending;
        QStringList order;
    };
    for (const Case &c : std::initializer_list<Case>{
             {Sort::plan, true, {"U-Anna", "u-boris", "u-vera"}},
             {Sort::plan, false, {"u-vera", "u-boris", "U-Anna"}},
             {Sort::calls, false, {"u-vera", "U-Anna", "u-boris"}},
             {Sort::calls, true, {"U-Anna", "u-boris", "u-vera"}},
             {Sort::lastCall, false, {"u-vera", "U-Anna", "u-boris"}},
             {Sort::operatorName, false, {"u-vera", "u-boris", "U-Anna"}},
         }) {
        SCOPED_TRACE(
            (clientSupervisorTaskAgentSortName(c.sort) + (c.ascending ? " asc" : " desc")).toStdString());
        detail->setSort(c.sort, c.ascending);
        EXPECT_EQ(ids(detail->state()), c.order);
    }
}

TEST_F(TaskDetailTest, ClearingTheSortRestoresTheDefaultOrderAndTheMementoHoldsNoSort) {
    auto detail =
        loaded({agent({.userId = QStringLiteral("u-boris"), .callSuccessful = 1, .status = Status::paused}),
                agent({.userId = QStringLiteral("U-Anna"), .callSuccessful = 2, .status = Status::active})});
    detail->saveMemento(240);
    detail->setSort(Sort::calls, false);
    EXPECT_EQ(memento()->sort(), QStringLiteral("calls:desc"));
    EXPECT_EQ(memento()->scrollOffset(), 240);
    detail->setSort(Sort::defaultOrder, false);  // not a column: nothing
    EXPECT_EQ(detail->state().sort, Sort::calls);

    detail->clearSort();
    EXPECT_EQ(detail->state().sort, Sort::defaultOrder);
    EXPECT_TRUE(detail->state().ascending);
    EXPECT_EQ(ids(detail->state()), (QStringList{"U-Anna", "u-boris"}));
    ASSERT_TRUE(memento());
    EXPECT_EQ(memento()->sort(), std::nullopt);
    EXPECT_EQ(memento()->query(), QString());
    EXPECT_EQ(memento()->scrollOffset(), 240);
}

TEST_F(TaskDetailTest, RestoresTheSortAndOffsetOfTheTasksOwnMemento) {
    struct Case {
        std::optional<QString> text;
        Sort sort;
        bool ascending;
    };
    for (const Case &c : std::initializer_list<Case>{
             {QStringLiteral("lastCall"), Sort::lastCall, true},
             {QStringLiteral("lastCall:desc"), Sort::lastCall, false},
             {QStringLiteral("priority:DESC"), Sort::priority, true},
             {QStringLiteral("defaultOrder:desc"), Sort::defaultOrder, true},
             {QStringLiteral("nonsense:desc"), Sort::defaultOrder, true},
             {std::nullopt, Sort::defaultOrder, true},
         }) {
        SCOPED_TRACE(c.text.value_or("none").toStdString());
        pageState.write(clientSupervisorTaskDetailMementoKey(QStringLiteral("q-SALES ")),
                        std::optional(ClientSupervisorPageMemento(QString(), c.text, -5)));
        auto detail = controller();
        EXPECT_EQ(detail->state().sort, c.sort);
        EXPECT_EQ(detail->state().ascending, c.ascending);
        EXPECT_EQ(detail->scrollOffset(), 0);
    }
    // Another task keeps a memento of its own.
    EXPECT_FALSE(pageState.read(clientSupervisorTaskDetailMementoKey(QStringLiteral("q-help"))));
}

TEST_F(TaskDetailTest, ShowsTheCachedAgentsOfTheSameQueueAtOnceAndFetchesStill) {
    { auto first = loaded({agent({.userId = QStringLiteral("U-Anna")})}); }
    const auto entry = cache.read<SupervisorTaskAgentsSnapshot>(
        clientSupervisorTaskAgentsSnapshotKey(QStringLiteral("q-sales"), fixture.sessionGeneration));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->estimatedWeight(), 2);
    ASSERT_TRUE(entry->expiresAt());
    EXPECT_EQ(entry->expiresAt()->microsecondsSinceEpoch(),
              scheduler.now().add(120s).microsecondsSinceEpoch());
    EXPECT_EQ(clientSupervisorTaskAgentsSnapshotKey(QStringLiteral("Q-Sales"), 4).page(),
              QStringLiteral("tasks/queue/q-sales"));

    auto second = controller(QStringLiteral("Q-SALES"));
    second->load().ignore();
    EXPECT_EQ(ids(second->state()), QStringList{"U-Anna"});
    EXPECT_TRUE(second->state().refreshing);
    EXPECT_FALSE(second->state().loading);
    EXPECT_EQ(fixture.tasks->agentLoads.size(), 2u);

    // After 120 s the entry is gone.
    second.reset();
    scheduler.advance(121s);
    auto third = controller();
    third->load().ignore();
    EXPECT_TRUE(third->state().rows.isEmpty());
    EXPECT_TRUE(third->state().loading);
}

TEST_F(TaskDetailTest, AnAnswerForAnotherQueueKeepsRowsCacheAndFailureAndEndsBusy) {
    auto detail = loaded({agent({.userId = QStringLiteral("U-Anna")})});
    detail->refresh().ignore();
    answer(VexoClientFailureResult(unavailable()));
    ASSERT_TRUE(detail->state().failure);
    EXPECT_EQ(reported, QStringList{"supervisor.tasks.unavailable"});

    detail->refresh().ignore();
    EXPECT_TRUE(detail->state().refreshing);
    EXPECT_FALSE(detail->state().failure);  // cleared when the fetch starts
    answer(VexoClientSuccess(
        snapshot({agent({.userId = QStringLiteral("u-boris")})}, QStringLiteral("q-help"))));
    EXPECT_EQ(ids(detail->state()), QStringList{"U-Anna"});
    EXPECT_FALSE(detail->state().refreshing);
    EXPECT_FALSE(detail->state().loading);
    const auto entry = cache.read<SupervisorTaskAgentsSnapshot>(
        clientSupervisorTaskAgentsSnapshotKey(QStringLiteral("q-sales"), fixture.sessionGeneration));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value().agents().size(), 1);
    EXPECT_EQ(entry->value().agents()[0].userId(), QStringLiteral("U-Anna"));
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(TaskDetailTest, AFailedFirstFetchIsReportedAndTheTitleFollowsTheDirectoryWithoutAFetch) {
    auto detail = controller(QStringLiteral("q-new"));
    detail->load().ignore();
    EXPECT_TRUE(detail->state().loading);
    EXPECT_EQ(detail->state().title, QStringLiteral("q-new"));
    answer(VexoClientFailureResult(unavailable()));
    EXPECT_FALSE(detail->state().loading);
    EXPECT_EQ(detail->state().failure->code(), QStringLiteral("supervisor.tasks.unavailable"));

    fixture.directory->publish(DirectorySnapshot::build(
        {.queues = {DirectoryQueue{.id = QStringLiteral("Q-NEW"), .title = QStringLiteral("Новая")}}}, 2));
    scheduler.runUntilIdle();
    EXPECT_EQ(detail->state().title, QStringLiteral("Новая"));
    EXPECT_EQ(fixture.tasks->agentLoads.size(), 1u);
    EXPECT_TRUE(detail->state().failure);
}

TEST_F(TaskDetailTest, NothingIsPublishedOrWrittenAfterDisposal) {
    auto detail = controller();
    detail->load().ignore();
    int published = 0;
    auto subscription =
        detail->states().listen([&](const ClientSupervisorTaskDetailState &) { ++published; });
    scheduler.runUntilIdle();
    published = 0;
    detail->dispose();
    answer(VexoClientSuccess(snapshot({agent({.userId = QStringLiteral("U-Anna")})})));
    detail->setSort(Sort::calls, true);
    detail->saveMemento(10);
    EXPECT_EQ(published, 0);
    EXPECT_FALSE(memento());
    EXPECT_FALSE(cache.read<SupervisorTaskAgentsSnapshot>(
        clientSupervisorTaskAgentsSnapshotKey(QStringLiteral("q-sales"), fixture.sessionGeneration)));
}

}  // namespace
}  // namespace vexo
