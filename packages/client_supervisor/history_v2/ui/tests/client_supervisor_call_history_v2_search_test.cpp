#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_search.h"

#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "client_supervisor/history_v2/client_supervisor_call_history_v2_keys.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/filters/client_filter_value.h"

namespace vexo {
namespace {

using Phase = ClientSupervisorCallHistoryV2Phase;

DirectorySnapshot directoryOf(qint64 revision, const QString &annaName = QStringLiteral("Анна"),
                              const QString &annaDepartment = QStringLiteral("d1")) {
    return DirectorySnapshot::build(
        {.users = {{.id = "u1", .name = annaName, .departmentId = annaDepartment},
                   {.id = "u2", .name = "Борис", .departmentId = "d2"}},
         .departments = {{.id = "d1", .title = "Продажи"}, {.id = "d2", .title = "Сервис"}},
         .queues = {{.id = "q1", .title = "Линия"}}},
        revision);
}

CallHistoryV2Record record(int id, const QString &userId, bool hasRecord = false) {
    return CallHistoryV2Record(
        {.id = QString::number(id),
         .localParty = CallHistoryV2Party{.kind = CallHistoryV2PartyKind::user, .value = userId},
         .peerParty = CallHistoryV2Party{.kind = CallHistoryV2PartyKind::external, .value = "9123456789"},
         .createdAt = DateTime::fromMicrosecondsSinceEpoch(id * 1'000'000LL),
         .hasRecord = hasRecord});
}

// Records 1..count, alternately Анна's and Борис's, started at secondsOf(id).
QList<CallHistoryV2Record> recordsStarted(int first, int count, const std::function<qint64(int)> &secondsOf) {
    QList<CallHistoryV2Record> records;
    for (int id = first; id < first + count; ++id)
        records.append(CallHistoryV2Record(
            {.id = QString::number(id),
             .localParty =
                 CallHistoryV2Party{.kind = CallHistoryV2PartyKind::user,
                                    .value = id % 2 == 0 ? QStringLiteral("u2") : QStringLiteral("u1")},
             .peerParty = CallHistoryV2Party{.kind = CallHistoryV2PartyKind::external, .value = "9123456789"},
             .createdAt = DateTime::fromMicrosecondsSinceEpoch(secondsOf(id) * 1'000'000LL)}));
    return records;
}

// The ids by start, then by id, newest first unless `oldestFirst`.
QStringList idsInOrder(const QList<CallHistoryV2Record> &records, const std::function<qint64(int)> &secondsOf,
                       bool oldestFirst) {
    std::vector<std::pair<qint64, int>> keys;
    for (const CallHistoryV2Record &record : records) {
        const int id = record.id().toInt();
        keys.emplace_back(secondsOf(id), id);
    }
    std::sort(keys.begin(), keys.end());
    if (!oldestFirst) std::reverse(keys.begin(), keys.end());
    QStringList ids;
    for (const auto &key : keys) ids.append(QString::number(key.second));
    return ids;
}

QStringList chosenOperators(const ClientFilterData &draft) {
    const auto value = draft.valueOf<ClientMultipleChoiceFilterValue>(QStringLiteral("users"));
    return value ? value->values() : QStringList();
}

QStringList rowIds(const ClientSupervisorCallHistoryV2Search &search) {
    QStringList ids;
    for (const auto &row : search.rows()) ids.append(row->recordId());
    return ids;
}

class CallHistoryV2SearchTest : public ::testing::Test {
protected:
    CallHistoryV2SearchTest() { fixture->directory->publish(directoryOf(1)); }

    ClientSupervisorCallHistoryV2Search &open(
        std::shared_ptr<const CallHistoryV2AgentContext> context = nullptr) {
        search.reset();
        search = std::make_unique<ClientSupervisorCallHistoryV2Search>(
            cache, std::move(context), fixture->dependencies(),
            fixture->dependencies().callHistoryServiceFactory(), store);
        return *search;
    }

    // Answers the pending departments check.
    void answerDepartments(const QStringList &ids = {"d1", "d2"}) {
        ASSERT_FALSE(fixture->departments->departmentLoads.empty());
        fixture->departments->departmentLoads.back().complete(VexoClientSuccess(ids));
        scheduler.flushMicrotasks();
    }

    void failDepartments() {
        fixture->departments->departmentLoads.back().complete(VexoClientFailureResult(
            VexoClientFailure("departments.failed", "Нет связи", "supervisor.departments", "test")));
        scheduler.flushMicrotasks();
    }

    FakeCallHistoryV2Service &service() { return *fixture->callHistoryServices.back(); }

    // Runs "Найти" to the service's load.
    void find(const QStringList &departments = {"d1", "d2"}) {
        search->search().ignore();
        scheduler.flushMicrotasks();
        answerDepartments(departments);
    }

    void answer(QList<CallHistoryV2Record> records, bool limited = false) {
        auto &load = service().loads.back();
        load.answer.complete(VexoClientSuccess(
            CallHistoryV2Snapshot(load.filter, std::move(records), scheduler.now(), limited, false)));
        scheduler.flushMicrotasks();
    }

    async::FakeScheduler scheduler;
    std::unique_ptr<SupervisorDependenciesFixture> fixture =
        std::make_unique<SupervisorDependenciesFixture>();
    MemoryClientPageStateStore store;
    ClientPageSnapshotCache cache{scheduler, 2, 10002};
    std::unique_ptr<ClientSupervisorCallHistoryV2Search> search;
};

TEST_F(CallHistoryV2SearchTest, AFirstVisitChoosesEveryVisibleOperatorAndALaterOneKeepsTheStoredChoice) {
    open().initialize().ignore();
    scheduler.flushMicrotasks();
    EXPECT_TRUE(search->checkingAccess());
    answerDepartments({"d1"});
    EXPECT_TRUE(search->accessReady());
    EXPECT_EQ(chosenOperators(search->draft()), QStringList({"u1"}));
    // The route page never loads by itself.
    EXPECT_TRUE(service().loads.empty());

    search->setDraft(
        search->draft().withValue("users", ClientFilterValue(ClientMultipleChoiceFilterValue({}))));
    open().initialize().ignore();
    scheduler.flushMicrotasks();
    answerDepartments();
    EXPECT_EQ(chosenOperators(search->draft()), QStringList());
}

TEST_F(CallHistoryV2SearchTest, AReopenShowsTheLastCompleteResultOnlyWhileItsSessionAndOperatorsHold) {
    struct Case {
        const char *name;
        qint64 generation;
        QStringList departments;
        bool restored;
    };
    const Case cases[] = {{"same session", 1, {"d1", "d2"}, true},
                          {"new session", 2, {"d1", "d2"}, false},
                          {"operator revoked", 1, {"d2"}, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fixture = std::make_unique<SupervisorDependenciesFixture>(1);
        fixture->directory->publish(directoryOf(1));
        open().initialize().ignore();
        scheduler.flushMicrotasks();
        answerDepartments();
        find();
        answer({record(1, "u1"), record(2, "u2")});
        EXPECT_EQ(rowIds(*search), QStringList({"2", "1"}));
        search->rememberScroll(40, 120);

        search.reset();
        fixture->sessionGeneration = c.generation;
        open().initialize().ignore();
        scheduler.flushMicrotasks();
        answerDepartments(c.departments);
        EXPECT_TRUE(service().loads.empty());
        EXPECT_EQ(search->state().phase == Phase::ready, c.restored);
        EXPECT_EQ(search->rows().size(), c.restored ? 2u : 0u);
        EXPECT_EQ(search->verticalOffset(), c.restored ? 120 : 0);
        EXPECT_EQ(search->horizontalOffset(), c.restored ? 40 : 0);
        EXPECT_EQ(cache.read<CallHistoryV2Snapshot>(callHistoryV2SnapshotKey(c.generation)).has_value(),
                  c.restored);
    }
}

TEST_F(CallHistoryV2SearchTest, ALimitedResultIsShownButNotCached) {
    open().initialize().ignore();
    scheduler.flushMicrotasks();
    answerDepartments();
    find();
    answer({record(1, "u1")}, true);
    EXPECT_EQ(rowIds(*search), QStringList({"1"}));
    EXPECT_FALSE(cache.read<CallHistoryV2Snapshot>(callHistoryV2SnapshotKey(1)));
}

TEST_F(CallHistoryV2SearchTest, ADirectoryUpdateDiscardsOnARevokedDepartmentAndRelabelsOnARename) {
    open().initialize().ignore();
    scheduler.flushMicrotasks();
    answerDepartments();
    find();
    answer({record(1, "u1")});
    const int revision = search->resultsRevision();

    fixture->directory->publish(directoryOf(2, "Анна Петровна"));
    ASSERT_EQ(search->rows().size(), 1u);
    EXPECT_EQ(search->rows()[0]->partyAName(), "Анна Петровна");
    EXPECT_EQ(search->resultsRevision(), revision);
    // An older snapshot is ignored.
    fixture->directory->publish(directoryOf(1, "Анна", "gone"));
    EXPECT_EQ(search->rows().size(), 1u);

    fixture->directory->publish(directoryOf(3, "Анна", "gone"));
    EXPECT_TRUE(search->rows().empty());
    EXPECT_EQ(search->message(), "Доступ к выбранным операторам или источникам изменился.");
    EXPECT_GT(search->resultsRevision(), revision);
    EXPECT_EQ(search->state().phase, Phase::idle);
    EXPECT_FALSE(cache.read<CallHistoryV2Snapshot>(callHistoryV2SnapshotKey(1)));
}

TEST_F(CallHistoryV2SearchTest, FindDuringAnAccessCheckDoesNothingAndAResetAfterAFailedCheckStartsOne) {
    open().initialize().ignore();
    scheduler.flushMicrotasks();
    ASSERT_EQ(fixture->departments->departmentLoads.size(), 1u);
    search->search().ignore();
    scheduler.flushMicrotasks();
    EXPECT_EQ(fixture->departments->departmentLoads.size(), 1u);

    failDepartments();
    EXPECT_FALSE(search->accessReady());
    EXPECT_FALSE(search->checkingAccess());
    EXPECT_EQ(search->message(), "Не удалось проверить доступ к истории. Повторите загрузку.");

    search->reset().ignore();
    scheduler.flushMicrotasks();
    EXPECT_EQ(fixture->departments->departmentLoads.size(), 2u);
    EXPECT_TRUE(search->checkingAccess());
    answerDepartments();
    EXPECT_TRUE(search->accessReady());
}

TEST_F(CallHistoryV2SearchTest, AnAgentViewSearchesItsAgentsCallsOfTodayByItself) {
    auto context = std::make_shared<const CallHistoryV2AgentContext>(
        scheduler.now(), CallHistoryV2Origin::task, "Q1", "Линия", "U1", "Анна");
    open(context).initialize().ignore();
    scheduler.flushMicrotasks();
    answerDepartments();
    ASSERT_EQ(service().loads.size(), 1u);
    const CallHistoryV2Filter &filter = service().loads.back().filter;
    EXPECT_EQ(filter.userIds(), QStringList({"U1"}));
    EXPECT_EQ(filter.queueIds(), QStringList({"Q1"}));
    EXPECT_EQ(filter.from(), context->dayStart());
    answer({record(1, "u1")});
    // It keeps nothing for the route page.
    EXPECT_FALSE(store.read(callHistoryV2MementoKey()));
    EXPECT_FALSE(cache.read<CallHistoryV2Snapshot>(callHistoryV2SnapshotKey(1)));

    // A source the directory no longer offers.
    auto gone = std::make_shared<const CallHistoryV2AgentContext>(scheduler.now(), CallHistoryV2Origin::task,
                                                                  "q9", "Нет", "u1", "Анна");
    open(gone).initialize().ignore();
    scheduler.flushMicrotasks();
    answerDepartments();
    EXPECT_TRUE(service().loads.empty());
    EXPECT_EQ(search->message(), "Агент или источник больше недоступен.");
}

TEST_F(CallHistoryV2SearchTest, ARecordOutsideTheFilteredOperatorsDiscardsEverything) {
    open().initialize().ignore();
    scheduler.flushMicrotasks();
    answerDepartments({"d1"});
    find({"d1"});
    service().loads.back().progress(CallHistoryV2Chunk{.records = {record(1, "u1"), record(2, "u2")}});
    scheduler.advance(std::chrono::milliseconds(50));
    EXPECT_TRUE(search->rows().empty());
    EXPECT_EQ(
        search->message(),
        "Состав доступных операторов изменился или получен ответ вне выбранного доступа. Повторите поиск.");
    EXPECT_EQ(search->state().phase, Phase::idle);
}

TEST_F(CallHistoryV2SearchTest, ARecordingIsHandedOutOnlyAfterTheDepartmentsAreCheckedAgain) {
    struct Case {
        const char *name;
        std::optional<QStringList> departments;  // none: the check fails
        std::optional<QString> message;
    };
    const Case cases[] = {
        {"still allowed", QStringList{"d1", "d2"}, std::nullopt},
        {"check failed", std::nullopt, "Не удалось проверить доступ к записи. Повторите поиск."},
        {"operator revoked", QStringList{"d2"}, "Доступ к выбранным операторам изменился. Повторите поиск."}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open().initialize().ignore();
        scheduler.flushMicrotasks();
        answerDepartments();
        find();
        answer({record(7, "u1", true), record(8, "u1")});
        ASSERT_EQ(search->rows().size(), 2u);
        const auto row = search->rows()[0];
        ASSERT_EQ(row->recordId(), "8");
        // A row without a recording asks nothing.
        auto none = search->recordingFor(*row);
        scheduler.flushMicrotasks();
        ASSERT_TRUE(none.isCompleted());
        EXPECT_FALSE(none.value());

        auto recording = search->recordingFor(*search->rows()[1]);
        scheduler.flushMicrotasks();
        if (c.departments) {
            answerDepartments(*c.departments);
        } else {
            failDepartments();
        }
        ASSERT_TRUE(recording.isCompleted());
        EXPECT_EQ(recording.value().has_value(), !c.message);
        if (recording.value()) {
            EXPECT_EQ(recording.value()->id(), "7");
        }
        EXPECT_EQ(search->message(), c.message);
        EXPECT_EQ(search->rows().size(), c.message ? 0u : 2u);
    }
}

TEST_F(CallHistoryV2SearchTest, RowsArrivingInPiecesStandAsOneSortOfEveryRecordWould) {
    struct Case {
        const char *name;
        std::function<qint64(int)> secondsOf;
        bool oldestFirst;
    };
    const Case cases[] = {
        {"arriving oldest first", [](int id) { return qint64(id); }, false},
        {"arriving newest first", [](int id) { return qint64(100'000 - id); }, false},
        {"one start for all, by id", [](int) { return qint64(5); }, false},
        {"interleaved with equal starts", [](int id) { return qint64(id * 7919 % 97); }, false},
        {"interleaved, oldest first", [](int id) { return qint64(id * 7919 % 97); }, true},
    };
    // Pieces small and large: the large ones take several turns.
    const int pieces[] = {1, 6, 450, 3, 1240};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open().initialize().ignore();
        scheduler.flushMicrotasks();
        answerDepartments();
        if (search->oldestFirst() != c.oldestFirst) search->toggleSort();
        find();
        QList<CallHistoryV2Record> all;
        for (const int size : pieces) {
            const QList<CallHistoryV2Record> piece = recordsStarted(int(all.size()) + 1, size, c.secondsOf);
            all.append(piece);
            service().loads.back().progress(CallHistoryV2Chunk{.records = piece});
            scheduler.advance(std::chrono::milliseconds(50));
            ASSERT_EQ(rowIds(*search), idsInOrder(all, c.secondsOf, c.oldestFirst));
        }
        answer(all);
        scheduler.advance(std::chrono::milliseconds(0));
        EXPECT_EQ(search->state().phase, Phase::ready);
        EXPECT_EQ(rowIds(*search), idsInOrder(all, c.secondsOf, c.oldestFirst));
        search->toggleSort();
        EXPECT_EQ(rowIds(*search), idsInOrder(all, c.secondsOf, !c.oldestFirst));
    }
}

TEST_F(CallHistoryV2SearchTest, ARecordOutsideTheOperatorsAfterOthersWereCheckedStillDiscards) {
    struct Case {
        const char *name;
        bool inTheAnswer;  // else in a later piece
    };
    const Case cases[] = {{"a later piece", false}, {"an answer giving a seen id another operator", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open().initialize().ignore();
        scheduler.flushMicrotasks();
        answerDepartments();
        find();
        service().loads.back().progress(CallHistoryV2Chunk{.records = {record(1, "u1"), record(2, "u2")}});
        scheduler.advance(std::chrono::milliseconds(50));
        ASSERT_EQ(rowIds(*search), QStringList({"2", "1"}));
        if (c.inTheAnswer) {
            answer({record(1, "u1"), record(2, "u9")});
        } else {
            service().loads.back().progress(CallHistoryV2Chunk{.records = {record(3, "u9")}});
            scheduler.advance(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(search->rows().empty());
        EXPECT_EQ(search->message(),
                  "Состав доступных операторов изменился или получен ответ вне выбранного доступа. "
                  "Повторите поиск.");
        EXPECT_FALSE(cache.read<CallHistoryV2Snapshot>(callHistoryV2SnapshotKey(1)).has_value());
    }
}

TEST_F(CallHistoryV2SearchTest, ALargeAnswerShowsItsRowsTurnByTurnAndItsEndWithTheLastOnes) {
    open().initialize().ignore();
    scheduler.flushMicrotasks();
    answerDepartments();
    find();
    struct Shown {
        std::size_t rows;
        Phase phase;
    };
    std::vector<Shown> shown;
    QSet<const VexoCallHistoryV2Row *> built;
    auto listening = search->changes().listen([&](const std::monostate &) {
        shown.push_back({search->rows().size(), search->state().phase});
        for (const auto &row : search->rows()) built.insert(row.get());
    });
    const auto secondsOf = [](int id) { return qint64(id * 37 % 1000); };
    const QList<CallHistoryV2Record> records = recordsStarted(1, 3000, secondsOf);
    answer(records);
    // The answer is complete, but what shows is still loading until its last rows are prepared.
    EXPECT_LT(search->rows().size(), 3000u);
    EXPECT_EQ(search->state().phase, Phase::loading);

    scheduler.advance(std::chrono::milliseconds(0));
    ASSERT_GT(shown.size(), 2u);
    EXPECT_LT(shown.front().rows, 3000u);
    EXPECT_EQ(shown.front().phase, Phase::loading);
    for (std::size_t turn = 1; turn < shown.size(); ++turn) {
        SCOPED_TRACE(turn);
        EXPECT_GT(shown[turn].rows, shown[turn - 1].rows);
        EXPECT_EQ(shown[turn].phase, turn + 1 == shown.size() ? Phase::ready : Phase::loading);
    }
    EXPECT_EQ(shown.back().rows, 3000u);
    // Each row was made once: the rows of the early turns are the final ones.
    EXPECT_EQ(built.size(), 3000u);
    EXPECT_EQ(rowIds(*search), idsInOrder(records, secondsOf, false));
    listening.cancel().ignore();
}

TEST_F(CallHistoryV2SearchTest, ANewSearchOrAClosedPageDropsTheTurnsLeft) {
    struct Case {
        const char *name;
        bool closed;  // else a new search
    };
    const Case cases[] = {{"a new search", false}, {"the page closed", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open().initialize().ignore();
        scheduler.flushMicrotasks();
        answerDepartments();
        find();
        const auto secondsOf = [](int id) { return qint64(id); };
        service().loads.back().progress(CallHistoryV2Chunk{.records = recordsStarted(1, 100, secondsOf)});
        scheduler.advance(std::chrono::milliseconds(50));
        answer(recordsStarted(1, 3000, secondsOf));
        const std::size_t before = search->rows().size();
        ASSERT_EQ(before, 100u);
        int told = 0;
        auto listening = search->changes().listen([&](const std::monostate &) { ++told; });
        if (c.closed) {
            search->dispose();
        } else {
            search->search().ignore();
            scheduler.flushMicrotasks();
        }
        const int toldByInterrupt = told;
        scheduler.advance(std::chrono::milliseconds(100));
        EXPECT_EQ(told, toldByInterrupt);
        EXPECT_EQ(search->rows().size(), c.closed ? before : 0u);
        if (!c.closed) {
            EXPECT_TRUE(search->checkingAccess());
            answerDepartments();
            EXPECT_EQ(service().loads.size(), 2u);
            EXPECT_TRUE(search->rows().empty());
        }
        listening.cancel().ignore();
    }
}

}  // namespace
}  // namespace vexo
