#include "client_supervisor/status_history/client_supervisor_status_history_controller.h"

#include <gtest/gtest.h>

#include "client_supervisor/status_history/client_supervisor_status_history_filter.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Order = ClientSupervisorStatusHistorySortOrder;
using Controller = ClientSupervisorStatusHistoryController;

DirectorySnapshot directoryOf(const QStringList &userIds, qint64 revision) {
    QList<DirectoryUser> users;
    for (const QString &id : userIds)
        users.append(
            {.id = id, .name = QStringLiteral("Оператор ") + id, .departmentId = QStringLiteral("d")});
    return DirectorySnapshot::build({.users = users, .departments = {{.id = "d", .title = "Продажи"}}},
                                    revision);
}

class StatusHistoryControllerTest : public ::testing::Test {
protected:
    StatusHistoryControllerTest() { fixture.directory->publish(directoryOf({"u1", "u2", "u3"}, 1)); }

    std::unique_ptr<Controller> make(SupervisorDependenciesFixture &from) {
        return std::make_unique<Controller>(
            from.dependencies(), [this](const VexoClientFailure &f) { reported.append(f.code()); }, pageState,
            cache);
    }
    // Initialised over the given permitted departments.
    std::unique_ptr<Controller> started(const QStringList &departments = {"d"},
                                        SupervisorDependenciesFixture *from = nullptr) {
        SupervisorDependenciesFixture &source = from ? *from : fixture;
        auto controller = make(source);
        controller->initialize().ignore();
        answerScope(source, departments);
        return controller;
    }
    void answerScope(SupervisorDependenciesFixture &source, const QStringList &departments = {"d"}) {
        scheduler.runUntilIdle();
        ASSERT_FALSE(source.departments->departmentLoads.empty());
        source.departments->departmentLoads.back().complete(VexoClientSuccess(departments));
        scheduler.runUntilIdle();
    }
    // Starts a search and answers its scope load; the query it opened, if any.
    FakeSupervisorStatusHistoryQuery *search(Controller &controller) {
        const auto before = fixture.statusHistory->queries.size();
        controller.search().ignore();
        answerScope(fixture);
        if (fixture.statusHistory->queries.size() == before) return nullptr;
        return fixture.statusHistory->queries.back().get();
    }
    QList<SupervisorStatusHistoryRecord> records(qsizetype count, const QString &user = "u1",
                                                 qint64 from = 0) {
        QList<SupervisorStatusHistoryRecord> out;
        for (qsizetype i = 0; i < count; ++i) {
            out.append(SupervisorStatusHistoryRecord(
                {.userId = user,
                 .status = OperatorWorkStatus::onBreak,
                 .startedAt = scheduler.now().add(std::chrono::seconds(from + i)),
                 .duration = Duration(std::chrono::seconds(30))}));
        }
        return out;
    }
    void deliver(FakeSupervisorStatusHistoryQuery &query, QList<SupervisorStatusHistoryRecord> chunk) {
        query.deliver(VexoClientSuccess(SupervisorStatusHistoryChunk{.records = std::move(chunk)}));
        scheduler.runUntilIdle();
    }
    static QStringList messages(const ClientSupervisorStatusHistoryState &state) {
        QStringList out;
        for (const auto &issue : state.issues) out.append(issue.message);
        return out;
    }
    ClientFilterData draftOf(const DateTime &from, const DateTime &to, const QStringList &users) {
        return ClientSupervisorStatusHistoryFilter::defaultData(scheduler.now(), users)
            .withValue("dateRange", ClientDateRangeFilterValue(from, to));
    }

    async::FakeScheduler scheduler{DateTime::local(2026, 3, 5, 15, 0)};
    SupervisorDependenciesFixture fixture{3};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler, 8, 100'000};
    QStringList reported;
};

TEST_F(StatusHistoryControllerTest, FirstInitialisationSelectsEveryPermittedOperator) {
    auto controller = started();
    const auto &state = controller->state();
    EXPECT_TRUE(state.scopeReady);
    EXPECT_FALSE(state.loadingScope);
    EXPECT_FALSE(state.hasQuery);
    EXPECT_TRUE(state.issues.isEmpty());
    EXPECT_EQ(state.draft.valueOf<ClientMultipleChoiceFilterValue>("users")->values(),
              (QStringList{"u1", "u2", "u3"}));
    EXPECT_EQ(state.options.value(clientSupervisorHistoryUsersField).size(), 3);
}

TEST_F(StatusHistoryControllerTest, WithoutPermittedOperatorsTheSearchOnlyShowsTheIssue) {
    auto controller = started({});
    EXPECT_TRUE(
        controller->state().draft.valueOf<ClientMultipleChoiceFilterValue>("users")->values().isEmpty());
    controller->search().ignore();
    scheduler.runUntilIdle();
    EXPECT_EQ(fixture.departments->departmentLoads.size(), 1u);
    EXPECT_TRUE(fixture.statusHistory->queries.isEmpty());
    EXPECT_EQ(messages(controller->state()), QStringList{"Выберите хотя бы одного оператора."});
    controller->dispose();
    EXPECT_FALSE(pageState.read(clientSupervisorStatusHistoryMementoKey())->hasStoredDraft);
}

TEST_F(StatusHistoryControllerTest, APeriodEndingBeforeItsStartSendsNothing) {
    auto controller = started();
    controller->setDraft(draftOf(DateTime::local(2026, 3, 4), DateTime::local(2026, 3, 2), {"u1"}));
    controller->search().ignore();
    scheduler.runUntilIdle();
    EXPECT_EQ(fixture.departments->departmentLoads.size(), 1u);
    EXPECT_TRUE(fixture.statusHistory->queries.isEmpty());
    EXPECT_TRUE(messages(controller->state()).contains("Конец периода не должен быть раньше начала."));
}

TEST_F(StatusHistoryControllerTest, SearchAsksForTheWholeLocalDaysOfThePeriod) {
    auto controller = started();
    controller->setDraft(draftOf(DateTime::local(2026, 3, 1), DateTime::local(2026, 3, 3), {"u2", "u1"}));
    auto *query = search(*controller);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->filter.startedAt(), DateTime::local(2026, 3, 1));
    EXPECT_EQ(query->filter.endedAt(), DateTime::local(2026, 3, 4));
    EXPECT_EQ(query->filter.userIds(), (QStringList{"u2", "u1"}));
    EXPECT_TRUE(controller->state().searching);
    EXPECT_TRUE(controller->state().hasQuery);
}

TEST_F(StatusHistoryControllerTest, ReceivedRecordsAreShownOncePerBatchAndCompletionCachesThem) {
    auto controller = started();
    auto *query = search(*controller);
    query->deliver(VexoClientSuccess(SupervisorStatusHistoryChunk{.records = records(3)}));
    scheduler.advance(49ms);
    EXPECT_TRUE(controller->state().rows.isEmpty());
    query->deliver(VexoClientSuccess(SupervisorStatusHistoryChunk{.records = records(2, "u2", 100)}));
    scheduler.advance(1ms);
    EXPECT_EQ(controller->state().rows.size(), 5);
    query->finish();
    scheduler.runUntilIdle();
    EXPECT_FALSE(controller->state().searching);
    EXPECT_EQ(controller->state().completedAt, scheduler.now());
    const auto cached =
        cache.read<ClientSupervisorStatusHistorySnapshot>(clientSupervisorStatusHistorySnapshotKey(3));
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->value().records.size(), 5);
    EXPECT_EQ(cached->estimatedWeight(), 6);
    EXPECT_FALSE(cached->expiresAt().has_value());
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(StatusHistoryControllerTest, TheResponseIsCutAtFiveThousandRecords) {
    struct Case {
        const char *name;
        qsizetype first;
        qsizetype second;
        bool failed;
    };
    for (const Case &c :
         {Case{"over the limit", 4990, 20, true}, Case{"exactly the limit", 4990, 10, false}}) {
        SCOPED_TRACE(c.name);
        reported.clear();
        auto controller = started();
        auto *query = search(*controller);
        deliver(*query, records(c.first));
        deliver(*query, records(c.second, "u2", 10'000));
        if (!c.failed) {
            query->finish();
            scheduler.runUntilIdle();
        }
        const auto &state = controller->state();
        EXPECT_EQ(state.rows.size(), 5000);
        EXPECT_TRUE(state.limitReached);
        EXPECT_EQ(reported, c.failed ? QStringList{"limit_exceeded"} : QStringList{});
        qsizetype second = 0;
        for (const auto &row : state.rows) second += row.record().userId() == "u2" ? 1 : 0;
        EXPECT_EQ(second, 10);
        EXPECT_EQ(state.partial, c.failed);
        controller->dispose();
    }
}

TEST_F(StatusHistoryControllerTest, ARecordOfAnUnselectedOperatorDiscardsEverything) {
    auto controller = started();
    controller->setDraft(draftOf(scheduler.now(), scheduler.now(), {"u1"}));
    auto *query = search(*controller);
    deliver(*query, records(4));
    deliver(*query, records(1, "u2"));
    const auto &state = controller->state();
    EXPECT_TRUE(state.rows.isEmpty());
    EXPECT_TRUE(state.hasQuery);
    EXPECT_FALSE(state.searching);
    ASSERT_TRUE(state.failure.has_value());
    EXPECT_EQ(state.failure->code(), "scope_mismatch");
    EXPECT_EQ(state.failure->operation(), "status_history.search");
    EXPECT_EQ(state.failure->source(), "supervisor_status_history");
    EXPECT_EQ(reported, QStringList{"scope_mismatch"});
    EXPECT_TRUE(query->closed);
}

TEST_F(StatusHistoryControllerTest, ACancelKeepsWhatArrivedUntilTheNextSearch) {
    auto controller = started();
    auto *query = search(*controller);
    deliver(*query, records(300));
    controller->cancel();
    scheduler.runUntilIdle();
    EXPECT_FALSE(controller->state().searching);
    EXPECT_TRUE(controller->state().partial);
    EXPECT_EQ(controller->state().rows.size(), 300);
    EXPECT_TRUE(query->closed);
    deliver(*query, records(5));
    EXPECT_EQ(controller->state().rows.size(), 300);

    auto *next = search(*controller);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(controller->state().rows.isEmpty());
    EXPECT_FALSE(controller->state().partial);
}

TEST_F(StatusHistoryControllerTest, ASortChangeWhileSearchingResortsAndKeepsReceiving) {
    auto controller = started();
    auto *query = search(*controller);
    deliver(*query, {records(1, "u1", 10)[0], records(1, "u2", 5)[0]});
    EXPECT_EQ(controller->state().rows.first().record().userId(), "u2");
    controller->setSortOrder(Order::newestFirst);
    EXPECT_EQ(controller->state().rows.first().record().userId(), "u1");
    deliver(*query, records(1, "u3", 20));
    EXPECT_TRUE(controller->state().searching);
    EXPECT_EQ(controller->state().rows.first().record().userId(), "u3");
    EXPECT_EQ(controller->state().rows.size(), 3);
}

TEST_F(StatusHistoryControllerTest, RevokingASearchedOperatorClearsTheResultsAndTheCache) {
    auto controller = started();
    auto *query = search(*controller);
    deliver(*query, records(2, "u2"));
    query->finish();
    scheduler.runUntilIdle();
    ASSERT_TRUE(
        cache.read<ClientSupervisorStatusHistorySnapshot>(clientSupervisorStatusHistorySnapshotKey(3)));

    fixture.directory->publish(directoryOf({"u1", "u3"}, 2));
    scheduler.runUntilIdle();
    EXPECT_TRUE(controller->state().rows.isEmpty());
    EXPECT_FALSE(controller->state().hasQuery);
    EXPECT_FALSE(
        cache.read<ClientSupervisorStatusHistorySnapshot>(clientSupervisorStatusHistorySnapshotKey(3)));
    EXPECT_TRUE(messages(controller->state())
                    .contains("Некоторые выбранные операторы больше недоступны. Измените выбор."));
}

TEST_F(StatusHistoryControllerTest, AReturnShowsTheLastResultOfTheSameSessionOnly) {
    {
        auto controller = started();
        controller->setSortOrder(Order::newestFirst);
        auto *query = search(*controller);
        deliver(*query, records(3));
        query->finish();
        scheduler.runUntilIdle();
        controller->setScrollOffsets(120.0, 8.0);
    }
    auto again = started();
    EXPECT_EQ(fixture.statusHistory->queries.size(), 1);
    EXPECT_TRUE(again->state().hasQuery);
    EXPECT_EQ(again->state().rows.size(), 3);
    EXPECT_EQ(again->state().sortOrder, Order::newestFirst);
    EXPECT_EQ(again->state().scrollOffset, 120.0);
    EXPECT_EQ(again->state().horizontalScrollOffset, 8.0);

    SupervisorDependenciesFixture nextSession{4};
    nextSession.directory->publish(directoryOf({"u1", "u2", "u3"}, 1));
    auto fresh = started({"d"}, &nextSession);
    EXPECT_FALSE(fresh->state().hasQuery);
    EXPECT_TRUE(fresh->state().rows.isEmpty());
}

TEST_F(StatusHistoryControllerTest, AnUnusableCachedResultIsDroppedAndRemoved) {
    const DateTime day = DateTime::local(2026, 3, 5);
    struct Case {
        const char *name;
        QStringList filterUsers;
        qsizetype count;
        QString recordUser;
    };
    for (const Case &c :
         {Case{"over the limit", {"u1"}, 5001, "u1"}, Case{"no longer permitted", {"u9"}, 2, "u9"},
          Case{"outside its own filter", {"u1"}, 2, "u2"}}) {
        SCOPED_TRACE(c.name);
        cache.write(clientSupervisorStatusHistorySnapshotKey(3),
                    ClientPageSnapshot<ClientSupervisorStatusHistorySnapshot>(
                        {SupervisorStatusHistoryFilter(day, day.add(std::chrono::hours(24)), c.filterUsers),
                         records(c.count, c.recordUser), false},
                        scheduler.now(), 1));
        auto controller = started();
        EXPECT_FALSE(controller->state().hasQuery);
        EXPECT_TRUE(controller->state().rows.isEmpty());
        EXPECT_FALSE(
            cache.read<ClientSupervisorStatusHistorySnapshot>(clientSupervisorStatusHistorySnapshotKey(3)));
    }
}

TEST_F(StatusHistoryControllerTest, ContinuationsOfAnOlderGenerationAreIgnored) {
    auto controller = started();
    auto *first = search(*controller);
    deliver(*first, records(4));
    // A new search whose scope load is overtaken by a reset, which loads the scope again.
    controller->search().ignore();
    scheduler.runUntilIdle();
    EXPECT_TRUE(first->closed);
    controller->reset();
    scheduler.runUntilIdle();
    ASSERT_EQ(fixture.departments->departmentLoads.size(), 4u);
    fixture.departments->departmentLoads[2].complete(VexoClientSuccess(QStringList{}));
    scheduler.runUntilIdle();
    EXPECT_TRUE(controller->state().loadingScope);
    EXPECT_TRUE(controller->state().options.isEmpty());

    fixture.departments->departmentLoads[3].complete(VexoClientSuccess(QStringList{"d"}));
    scheduler.runUntilIdle();
    EXPECT_EQ(fixture.statusHistory->queries.size(), 1);
    EXPECT_TRUE(controller->state().scopeReady);
    EXPECT_EQ(controller->state().options.value(clientSupervisorHistoryUsersField).size(), 3);
    EXPECT_FALSE(controller->state().hasQuery);
    EXPECT_TRUE(controller->state().rows.isEmpty());
}

TEST_F(StatusHistoryControllerTest, AFailedScopeLoadKeepsTheScopeUnreadyAndReportsOnce) {
    auto controller = make(fixture);
    controller->initialize().ignore();
    scheduler.runUntilIdle();
    fixture.departments->departmentLoads.back().complete(
        VexoClientFailureResult(VexoClientFailure("supervisor.departments.unavailable", "Сервер недоступен.",
                                                  "supervisor.departments.load", "departments")));
    scheduler.runUntilIdle();
    EXPECT_FALSE(controller->state().scopeReady);
    EXPECT_FALSE(controller->state().loadingScope);
    EXPECT_EQ(controller->state().failure->code(), "supervisor.departments.unavailable");
    EXPECT_EQ(reported, QStringList{"supervisor.departments.unavailable"});

    controller->initialize().ignore();
    answerScope(fixture);
    EXPECT_TRUE(controller->state().scopeReady);
    EXPECT_FALSE(controller->state().failure.has_value());
}

}  // namespace
}  // namespace vexo
