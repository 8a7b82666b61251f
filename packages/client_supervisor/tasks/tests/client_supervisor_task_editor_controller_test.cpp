#include "client_supervisor/tasks/client_supervisor_task_editor_controller.h"

#include <gtest/gtest.h>

#include <memory>

#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Row = ClientSupervisorTaskEditorAgentRow;
using Group = ClientSupervisorTaskEditorAgentGroup;
using Settings = SupervisorTaskAgentSettings;
using Imported = QMap<QString, Settings>;

VexoClientFailure failure(const QString &code, const QString &operation) {
    return VexoClientFailure(code, "Не удалось.", operation, "supervisor_tasks");
}

// Four departments hold people: Продажи with its child Север; Поддержка, which this supervisor does
// not manage; Петля А, whose parent Петля Б has Петля А as parent; and Уровень 40, the bottom of a
// chain of 40 levels.
QList<DirectoryDepartment> departments() {
    QList<DirectoryDepartment> list = {
        {.id = "d-sales", .title = "Продажи"},
        {.id = "d-north", .title = "Север", .parentId = "D-SALES"},
        {.id = "d-support", .title = "Поддержка"},
        {.id = "d-loop-a", .title = "Петля А", .parentId = "d-loop-b"},
        {.id = "d-loop-b", .title = "Петля Б", .parentId = " d-loop-a "},
    };
    for (int level = 1; level <= 40; ++level) {
        list.append(
            {.id = QStringLiteral("c%1").arg(level),
             .title = QStringLiteral("Уровень %1").arg(level),
             .parentId = level == 1 ? std::nullopt : std::optional(QStringLiteral("c%1").arg(level - 1))});
    }
    return list;
}

QList<DirectoryUser> users() {
    return {{.id = "Anna", .name = "Анна", .extension = "101", .departmentId = "d-sales"},
            {.id = "boris", .name = "Борис", .departmentId = "d-north"},
            {.id = "vera", .name = "вера", .departmentId = " D-NORTH "},
            {.id = "gleb", .name = "Глеб", .departmentId = "d-sales", .blocked = true},
            {.id = "dina", .name = "Дина", .departmentId = "d-support"},
            {.id = "egor", .name = "Егор", .departmentId = "d-support"},
            {.id = "zhanna", .name = "Жанна", .departmentId = "d-loop-a"},
            {.id = "ilya", .name = "Илья", .departmentId = "c40"},
            {.id = "kira", .name = "Кира"},
            {.id = "lev", .name = "Лев", .departmentId = " d-gone "},
            {.id = "maria", .name = "Мария", .extension = "102", .departmentId = "d-sales"},
            {.id = "nikita", .name = "Никита", .departmentId = "d-north"}};
}

QList<DirectoryQueue> queues() {
    return {{.id = "Q1", .title = "Продажи"},
            {.id = "q5", .title = "Резерв"},
            {.id = "q2", .title = "резерв"},
            {.id = "q3", .title = "Архив", .blocked = true},
            {.id = "q4", .title = "Б-линия"}};
}

DirectorySnapshot directory(qint64 revision, QList<DirectoryUser> people = users()) {
    return DirectorySnapshot::build(
        {.users = std::move(people), .departments = departments(), .queues = queues()}, revision);
}

const QList<QString> managed = {"d-sales", "D-North", "d-loop-a", "c40"};

SupervisorTaskSettings settings() {
    return SupervisorTaskSettings({.title = "Продажи",
                                   .strategy = SupervisorTaskStrategy::priority,
                                   .minCallDuration = 10s,
                                   .maxWaitDuration = 30s,
                                   .nextQueueId = "q2"});
}

// maria is managed and editable; gleb is blocked; dina belongs to Поддержка; ghost and Phantom are
// unknown to the directory.
SupervisorTaskEditorSnapshot editorSnapshot(const QString &queueId = "q1") {
    return SupervisorTaskEditorSnapshot(
        queueId, settings(),
        {{"MARIA", {.managed = true, .priority = 3, .planSuccessfulCalls = 7}},
         {"gleb", {.priority = 2}},
         {"dina", {.paused = true}},
         {"ghost", {}},
         {" Phantom ", {.managed = true}}},
        managed);
}

QStringList idsOf(const QList<Row> &rows) {
    QStringList ids;
    for (const Row &row : rows) ids.append(row.userId);
    return ids;
}

QStringList titlesOf(const QList<Group> &groups) {
    QStringList titles;
    for (const Group &group : groups) titles.append(group.title);
    return titles;
}

const Row *rowOf(const QList<Row> &rows, const QString &id) {
    for (const Row &row : rows)
        if (row.userId == id) return &row;
    return nullptr;
}

const Group *groupOf(const QList<Group> &groups, const QString &title) {
    for (const Group &group : groups)
        if (group.title == title) return &group;
    return nullptr;
}

bool valueOf(const async::Future<bool> &saved) {
    return saved.hasValue() && saved.value();
}

class TaskEditorTest : public ::testing::Test {
protected:
    TaskEditorTest() { fixture.directory->publish(directory(1)); }
    ~TaskEditorTest() override { controller.reset(); }

    void make(const QString &queueId = " q1 ") {
        controller = std::make_unique<ClientSupervisorTaskEditorController>(
            fixture.dependencies(), [this](const VexoClientFailure &f) { reported.append(f.code()); },
            queueId);
        subscription = controller->states().listen([this](const auto &) { ++publications; });
    }

    void answerLoad(SupervisorTaskEditorSnapshot snapshot = editorSnapshot()) {
        scheduler.flushMicrotasks();
        ASSERT_FALSE(tasks().editorLoads.empty());
        tasks().editorLoads.back().answer.complete(VexoClientSuccess(std::move(snapshot)));
        scheduler.runUntilIdle();
    }

    void startLoaded() {
        make();
        controller->start().ignore();
        answerLoad();
        ASSERT_TRUE(state().draft);
    }

    FakeSupervisorTasksRepository &tasks() { return *fixture.tasks; }
    const ClientSupervisorTaskEditorState &state() const { return controller->state(); }
    const QHash<QString, Settings> &composition() const { return state().agentSettings; }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture;
    std::unique_ptr<ClientSupervisorTaskEditorController> controller;
    async::StreamSubscription subscription;
    QStringList reported;
    int publications = 0;
};

TEST_F(TaskEditorTest, RefusesABlankQueueIdAndKeepsATrimmedOne) {
    try {
        ClientSupervisorTaskEditorController(fixture.dependencies(), {}, " \t ");
        FAIL() << "a blank queue id was taken";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), "queueId");
        EXPECT_EQ(error.message(), "Must not be empty.");
    }
    make(" q1 ");
    EXPECT_EQ(controller->queueId(), "q1");
    controller->load().ignore();
    scheduler.flushMicrotasks();
    ASSERT_EQ(tasks().editorLoads.size(), 1u);
    EXPECT_EQ(tasks().editorLoads[0].request, "q1");
}

TEST_F(TaskEditorTest, ALoadJoinsTheTaskWithTheDirectory) {
    make();
    controller->start().ignore();
    controller->load().ignore();
    EXPECT_TRUE(state().loading);
    answerLoad();
    ASSERT_EQ(tasks().editorLoads.size(), 1u);

    EXPECT_FALSE(state().loading);
    EXPECT_FALSE(state().dirty);
    EXPECT_EQ(state().draft, ClientSupervisorTaskDraft::fromSettings(settings()));
    EXPECT_EQ(composition().keys().size(), 5);
    EXPECT_EQ(composition().value("phantom"), (Settings{.managed = true}));
    // Agents of the task first, each side by lower-cased name in code units (Latin before Cyrillic),
    // then key; egor (unmanaged, not in the task) and kira and lev (no managed department) have no row.
    EXPECT_EQ(idsOf(state().agentRows), (QStringList{"ghost", "phantom", "gleb", "dina", "maria", "Anna",
                                                     "boris", "vera", "zhanna", "ilya", "nikita"}));
    EXPECT_EQ(idsOf(state().includedAgentRows), (QStringList{"ghost", "phantom", "gleb", "dina", "maria"}));
    EXPECT_EQ(idsOf(state().availableAgentRows),
              (QStringList{"Anna", "boris", "vera", "zhanna", "ilya", "nikita"}));

    const Row *maria = rowOf(state().includedAgentRows, "maria");
    ASSERT_TRUE(maria);
    EXPECT_EQ(maria->displayName, "Мария");
    EXPECT_EQ(maria->departmentId, "d-sales");
    EXPECT_EQ(maria->departmentTitle, "Продажи");
    EXPECT_EQ(maria->departmentPath, "Продажи");
    EXPECT_TRUE(maria->editable);
    EXPECT_EQ(maria->settings, (Settings{.managed = true, .priority = 3, .planSuccessfulCalls = 7}));
    EXPECT_FALSE(maria->taskStat);
    const Row *vera = rowOf(state().availableAgentRows, "vera");
    ASSERT_TRUE(vera);
    EXPECT_EQ(vera->departmentId, "d-north");
    EXPECT_EQ(vera->departmentPath, "Продажи / Север");
    EXPECT_TRUE(vera->editable);
    EXPECT_FALSE(vera->settings);

    // Groups by lower-cased path in code units ("…" after Cyrillic); the special groups sort by their
    // titles like departments.
    EXPECT_EQ(titlesOf(state().includedAgentGroups),
              (QStringList{"Нет в справочнике", "Поддержка", "Продажи"}));
    const QString chain =
        "… / Уровень 9 / Уровень 10 / Уровень 11 / Уровень 12 / Уровень 13 / Уровень 14 / "
        "Уровень 15 / Уровень 16 / Уровень 17 / Уровень 18 / Уровень 19 / Уровень 20 / "
        "Уровень 21 / Уровень 22 / Уровень 23 / Уровень 24 / Уровень 25 / Уровень 26 / "
        "Уровень 27 / Уровень 28 / Уровень 29 / Уровень 30 / Уровень 31 / Уровень 32 / "
        "Уровень 33 / Уровень 34 / Уровень 35 / Уровень 36 / Уровень 37 / Уровень 38 / "
        "Уровень 39 / Уровень 40";
    EXPECT_EQ(titlesOf(state().availableAgentGroups),
              (QStringList{"Продажи", "Продажи / Север", "… / Петля Б / Петля А", chain}));
    const Group *north = groupOf(state().availableAgentGroups, "Продажи / Север");
    ASSERT_TRUE(north);
    EXPECT_EQ(north->departmentId, "d-north");
    EXPECT_EQ(idsOf(north->rows), (QStringList{"boris", "vera", "nikita"}));
    EXPECT_EQ(north->editableUserIds, (QSet<QString>{"boris", "nikita", "vera"}));

    // Unblocked queues but this task, by title (case aside), then id.
    QStringList next;
    for (const DirectoryQueue &queue : state().nextQueues) next.append(queue.id);
    EXPECT_EQ(next, (QStringList{"q4", "q2", "q5"}));
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(TaskEditorTest, UsersOutsideTheManagedDepartmentsOrWithoutOneAreReadOnly) {
    make();
    controller->start().ignore();
    answerLoad(
        SupervisorTaskEditorSnapshot("q1", settings(), {{"kira", {}}, {"lev", {}}, {"ghost", {}}}, managed));

    const Row *kira = rowOf(state().includedAgentRows, "kira");
    const Row *lev = rowOf(state().includedAgentRows, "lev");
    const Row *ghost = rowOf(state().includedAgentRows, "ghost");
    ASSERT_TRUE(kira && lev && ghost);
    EXPECT_FALSE(kira->departmentId);
    EXPECT_EQ(kira->departmentPath, "Без подразделения");
    EXPECT_EQ(lev->departmentId, "d-gone");
    EXPECT_EQ(lev->departmentTitle, "Неизвестное подразделение (d-gone)");
    EXPECT_EQ(lev->departmentPath, "Неизвестное подразделение (d-gone)");
    EXPECT_EQ(ghost->displayName, "ghost");
    EXPECT_FALSE(ghost->departmentId);
    EXPECT_EQ(ghost->departmentTitle, "Нет в справочнике");
    EXPECT_EQ(ghost->departmentPath, "Нет в справочнике");
    for (const Row *row : {kira, lev, ghost}) EXPECT_FALSE(row->editable) << row->userId.toStdString();
    EXPECT_EQ(titlesOf(state().includedAgentGroups),
              (QStringList{"Без подразделения", "Неизвестное подразделение (d-gone)", "Нет в справочнике"}));
    for (const Group &group : state().includedAgentGroups) EXPECT_TRUE(group.editableUserIds.isEmpty());
}

TEST_F(TaskEditorTest, AgentsTheSupervisorMayNotChangeStayAsTheyAre) {
    startLoaded();
    const QHash<QString, Settings> before = composition();
    const QStringList readOnly = {"GLEB", "dina", "ghost", "phantom", "egor", "kira"};

    controller->setAgentsIncluded(readOnly, false);
    controller->setAgentsIncluded(readOnly, true);
    for (const QString &id : readOnly) controller->setAgentSettings(id, {.managed = true, .priority = 9});
    EXPECT_EQ(composition(), before);
    EXPECT_FALSE(state().dirty);

    controller->setIncludedEditableAgentsManaged(false);
    controller->setIncludedEditableAgentsActive(false);
    controller->applyImportedAgents({{"gleb", {.priority = 5}}, {"egor", {}}, {" Anna ", {.priority = 4}}});

    // Only maria was editable among the included: the bulk edits reached her, and the import replaced
    // her with Anna.
    QHash<QString, Settings> expected = before;
    expected.remove("maria");
    expected.insert("anna", {.priority = 4});
    EXPECT_EQ(composition(), expected);
    for (const char *id : {"gleb", "dina", "ghost", "phantom"}) {
        const Row *row = rowOf(state().includedAgentRows, id);
        ASSERT_TRUE(row) << id;
        EXPECT_FALSE(row->editable) << id;
    }
    EXPECT_TRUE(state().dirty);
}

TEST_F(TaskEditorTest, IncludingAndExcludingTouchOnlyWhatChanges) {
    startLoaded();
    const int before = publications;
    controller->setAgentsIncluded({"maria", " ", "nobody"}, true);
    controller->setAgentsIncluded({"boris"}, false);
    EXPECT_EQ(publications, before);
    EXPECT_FALSE(state().dirty);

    controller->setAgentsIncluded({" BORIS ", "vera", "maria"}, true);
    EXPECT_EQ(composition().value("boris"), (Settings{.managed = false, .paused = false, .priority = 1}));
    EXPECT_EQ(composition().value("vera"), (Settings{.priority = 1}));
    EXPECT_EQ(composition().value("maria"),
              (Settings{.managed = true, .priority = 3, .planSuccessfulCalls = 7}));
    EXPECT_TRUE(rowOf(state().includedAgentRows, "boris"));
    EXPECT_FALSE(rowOf(state().availableAgentRows, "boris"));
    EXPECT_TRUE(state().dirty);

    controller->setAgentsIncluded({"boris", "vera"}, false);
    EXPECT_FALSE(state().dirty);
    EXPECT_TRUE(rowOf(state().availableAgentRows, "boris"));
}

TEST_F(TaskEditorTest, SettingsCompareByValueSoUndoingAnEditIsClean) {
    startLoaded();
    controller->setIncludedEditableAgentsManaged(false);
    EXPECT_TRUE(state().dirty);
    EXPECT_EQ(composition().value("maria").managed, false);
    controller->setIncludedEditableAgentsManaged(true);
    EXPECT_FALSE(state().dirty);

    controller->setIncludedEditableAgentsActive(false);
    EXPECT_TRUE(composition().value("maria").paused);
    EXPECT_TRUE(state().dirty);
    controller->setIncludedEditableAgentsActive(true);
    EXPECT_FALSE(state().dirty);

    controller->setAgentSettings("Maria", {.managed = true, .priority = 4, .planSuccessfulCalls = 7});
    EXPECT_EQ(rowOf(state().includedAgentRows, "maria")->settings->priority, 4);
    EXPECT_TRUE(state().dirty);
    controller->setAgentSettings("maria", {.managed = true, .priority = 3, .planSuccessfulCalls = 7});
    EXPECT_FALSE(state().dirty);

    controller->updateDraft(state().draft->copyWith({.nextQueueId = "q4"}));
    EXPECT_TRUE(state().dirty);
    controller->updateDraft(state().draft->copyWith({.nextQueueId = "q2"}));
    EXPECT_FALSE(state().dirty);
}

TEST_F(TaskEditorTest, AnImportReplacesExactlyTheEditablePart) {
    startLoaded();
    controller->setAgentsIncluded({"boris"}, true);
    controller->applyImportedAgents({{" VERA ", {.managed = true, .priority = 2, .planSuccessfulCalls = 5}},
                                     {"nikita", {.paused = true}},
                                     {"", {}},
                                     {"unknown", {}},
                                     {"dina", {.priority = 8}}});
    EXPECT_EQ(composition().keys().size(), 6);
    EXPECT_FALSE(composition().contains("maria"));
    EXPECT_FALSE(composition().contains("boris"));
    EXPECT_EQ(composition().value("vera"),
              (Settings{.managed = true, .priority = 2, .planSuccessfulCalls = 5}));
    EXPECT_EQ(composition().value("nikita"), (Settings{.paused = true}));
    EXPECT_EQ(composition().value("dina"), (Settings{.paused = true}));
    for (const char *kept : {"gleb", "ghost", "phantom"}) EXPECT_TRUE(composition().contains(kept)) << kept;
}

TEST_F(TaskEditorTest, SearchesFilterEachSideButNeverByExtension) {
    startLoaded();
    controller->setIncludedSearch(" СПРАВ ");
    EXPECT_EQ(idsOf(state().includedAgentRows), (QStringList{"ghost", "phantom"}));
    // The other side is searched on its own.
    EXPECT_EQ(state().availableAgentRows.size(), 6);

    struct Case {
        const char *query;
        QStringList available;
    };
    for (const Case &c : std::initializer_list<Case>{{"101", {}},
                                                     {"АННА", {"Anna", "zhanna"}},
                                                     {"ris", {"boris"}},
                                                     {" бор ", {"boris"}},
                                                     {"север", {"boris", "vera", "nikita"}},
                                                     {"d-loop", {"zhanna"}},
                                                     {"ЛЯ А", {"zhanna"}},
                                                     {"zhan", {"zhanna"}},
                                                     {"уровень 40", {"ilya"}},
                                                     {"уровень 5", {}}}) {
        SCOPED_TRACE(c.query);
        controller->setSearch(c.query);
        EXPECT_EQ(idsOf(state().availableAgentRows), c.available);
    }
    controller->setSearch("ник");
    const Group *north = groupOf(state().availableAgentGroups, "Продажи / Север");
    ASSERT_TRUE(north);
    EXPECT_EQ(idsOf(north->rows), (QStringList{"nikita"}));
    // A whole-group move reaches the agents the search hides.
    EXPECT_EQ(north->editableUserIds, (QSet<QString>{"boris", "nikita", "vera"}));
    EXPECT_EQ(state().availableAgentGroups.size(), 1);

    controller->clearSearches();
    EXPECT_EQ(state().search, "");
    EXPECT_EQ(state().includedSearch, "");
    EXPECT_EQ(state().agentRows.size(), 11);
    const int before = publications;
    controller->clearSearches();
    controller->setSearch("");
    EXPECT_EQ(publications, before);
}

TEST_F(TaskEditorTest, EditableRowsIgnoreTheSearches) {
    make();
    EXPECT_TRUE(controller->editableAgentRows().isEmpty());
    controller->start().ignore();
    answerLoad();
    controller->setSearch("zzz");
    controller->setIncludedSearch("zzz");
    EXPECT_EQ(idsOf(controller->editableAgentRows()),
              (QStringList{"maria", "Anna", "boris", "vera", "zhanna", "ilya", "nikita"}));
}

TEST_F(TaskEditorTest, ADirectoryChangeDecidesEditabilityAtOnce) {
    startLoaded();
    controller->setAgentsIncluded({"boris"}, true);
    // boris moves to Поддержка, which this supervisor does not manage.
    QList<DirectoryUser> moved = users();
    moved[1].departmentId = "d-support";
    fixture.directory->publish(directory(2, moved));

    const Row *boris = rowOf(state().includedAgentRows, "boris");
    ASSERT_TRUE(boris);
    EXPECT_FALSE(boris->editable);
    EXPECT_EQ(boris->departmentPath, "Поддержка");
    controller->setAgentsIncluded({"boris"}, false);
    controller->setIncludedEditableAgentsManaged(true);
    EXPECT_EQ(composition().value("boris"), (Settings{.priority = 1}));

    // A snapshot of the same revision is not read again.
    QList<DirectoryUser> back = users();
    fixture.directory->publish(directory(2, back));
    EXPECT_FALSE(rowOf(state().includedAgentRows, "boris")->editable);
    fixture.directory->publish(directory(3, back));
    EXPECT_TRUE(rowOf(state().includedAgentRows, "boris")->editable);
}

TEST_F(TaskEditorTest, TabsAndValidationMessages) {
    startLoaded();
    controller->setTab(1);
    EXPECT_EQ(state().tabIndex, 1);
    const int before = publications;
    controller->setTab(1);
    controller->setTab(2);
    controller->setTab(-1);
    EXPECT_EQ(publications, before);

    controller->reportInvalidDurationFormat();
    EXPECT_EQ(state().validationMessage, "Исправьте длительность: используйте формат ММ:СС.");
    controller->updateDraft(state().draft->copyWith({.title = "  "}));
    EXPECT_FALSE(state().validationMessage);

    auto saved = controller->save();
    scheduler.runUntilIdle();
    EXPECT_FALSE(valueOf(saved));
    EXPECT_EQ(state().validationMessage, "Укажите название задачи.");
    EXPECT_FALSE(state().saving);
    EXPECT_TRUE(tasks().saves.empty());
    controller->setAgentsIncluded({"anna"}, true);
    EXPECT_FALSE(state().validationMessage);
}

TEST_F(TaskEditorTest, ACleanSaveSendsNothing) {
    startLoaded();
    auto saved = controller->save();
    scheduler.runUntilIdle();
    ASSERT_TRUE(saved.hasValue());
    EXPECT_FALSE(saved.value());
    EXPECT_TRUE(tasks().saves.empty());
}

TEST_F(TaskEditorTest, ASaveSendsSettingsAndTheWholeCompositionAndMovesTheBaselines) {
    startLoaded();
    controller->updateDraft(state().draft->copyWith({.title = " Продажи 2 ", .clearMaxWaitDuration = true}));
    controller->setAgentsIncluded({"anna"}, true);
    auto saved = controller->save();
    EXPECT_TRUE(state().saving);
    ASSERT_EQ(tasks().saves.size(), 1u);
    const SupervisorTaskSaveRequest &request = tasks().saves[0].request;
    EXPECT_EQ(request.queueId(), "q1");
    EXPECT_EQ(request.settings().title(), "Продажи 2");
    // The draft keeps its next queue, but without a maximum wait none is saved.
    EXPECT_EQ(state().draft->nextQueueId(), "q2");
    EXPECT_EQ(request.settings().nextQueueId(), std::nullopt);
    EXPECT_EQ(request.agentSettings(), composition());
    EXPECT_EQ(request.agentSettings().value("anna"), (Settings{.priority = 1}));

    // Edits wait for the save to end.
    const int before = publications;
    controller->setAgentsIncluded({"boris"}, true);
    controller->updateDraft(state().draft->copyWith({.title = "x"}));
    controller->reportInvalidDurationFormat();
    controller->load().ignore();
    EXPECT_FALSE(valueOf(controller->save()));
    scheduler.runUntilIdle();
    EXPECT_EQ(publications, before);
    EXPECT_EQ(tasks().editorLoads.size(), 1u);

    tasks().saves[0].answer.complete(vexoClientSuccessWithoutValue);
    scheduler.runUntilIdle();
    EXPECT_TRUE(valueOf(saved));
    EXPECT_FALSE(state().saving);
    EXPECT_FALSE(state().dirty);
    // What was saved is the new measure of dirty.
    controller->setAgentsIncluded({"anna"}, false);
    EXPECT_TRUE(state().dirty);
    controller->setAgentsIncluded({"anna"}, true);
    EXPECT_FALSE(state().dirty);
}

TEST_F(TaskEditorTest, AFailedAgentsStepKeepsTheEditorDirtyAndTheNextSaveSendsBothAgain) {
    startLoaded();
    controller->setAgentsIncluded({"anna"}, true);
    auto first = controller->save();
    ASSERT_EQ(tasks().saves.size(), 1u);
    tasks().saves[0].answer.complete(VexoClientFailureResult(VexoClientFailure(
        "supervisor.tasks.unavailable", "Сервер недоступен.", "supervisor.tasks.save_agents",
        "supervisor_tasks",
        {.details = value::ValueMap({{QStringLiteral("settings_saved"), value::Value(true)}})})));
    scheduler.runUntilIdle();
    ASSERT_TRUE(first.hasValue());
    EXPECT_FALSE(first.value());
    EXPECT_TRUE(state().dirty);
    EXPECT_FALSE(state().saving);
    ASSERT_TRUE(state().failure);
    EXPECT_EQ(state().failure->operation(), "supervisor.tasks.save_agents");
    EXPECT_EQ(reported, QStringList{"supervisor.tasks.unavailable"});

    auto second = controller->save();
    EXPECT_FALSE(state().failure);
    ASSERT_EQ(tasks().saves.size(), 2u);
    EXPECT_EQ(tasks().saves[1].request.settings(), tasks().saves[0].request.settings());
    EXPECT_EQ(tasks().saves[1].request.agentSettings(), tasks().saves[0].request.agentSettings());
    tasks().saves[1].answer.complete(vexoClientSuccessWithoutValue);
    scheduler.runUntilIdle();
    EXPECT_TRUE(valueOf(second));
    EXPECT_FALSE(state().dirty);
}

TEST_F(TaskEditorTest, AFailedLoadKeepsWhatWasShownAndIsReported) {
    startLoaded();
    controller->setTab(1);
    controller->setAgentsIncluded({"anna"}, true);
    controller->load().ignore();
    controller->load().ignore();
    scheduler.flushMicrotasks();
    ASSERT_EQ(tasks().editorLoads.size(), 2u);
    tasks().editorLoads[1].answer.complete(
        VexoClientFailureResult(failure("supervisor.tasks.unavailable", "supervisor.tasks.load_editor")));
    scheduler.runUntilIdle();
    EXPECT_FALSE(state().loading);
    ASSERT_TRUE(state().failure);
    EXPECT_EQ(state().failure->code(), "supervisor.tasks.unavailable");
    EXPECT_EQ(reported, QStringList{"supervisor.tasks.unavailable"});
    EXPECT_TRUE(state().draft);
    EXPECT_TRUE(composition().contains("anna"));
    EXPECT_EQ(state().tabIndex, 1);

    // A snapshot of another task only ends the load; a good one resets everything.
    controller->load().ignore();
    answerLoad(editorSnapshot("q9"));
    EXPECT_FALSE(state().loading);
    EXPECT_TRUE(composition().contains("anna"));
    controller->load().ignore();
    answerLoad(editorSnapshot("Q1"));
    EXPECT_FALSE(composition().contains("anna"));
    EXPECT_EQ(state().tabIndex, 0);
    EXPECT_FALSE(state().failure);
    EXPECT_FALSE(state().dirty);
    EXPECT_EQ(reported.size(), 1);
}

class TaskEditorFillingTest : public TaskEditorTest {
protected:
    void answerFilling(const QString &queueId = "q1") {
        ASSERT_FALSE(tasks().agentLoads.empty());
        ASSERT_FALSE(tasks().globalAgentStatsLoads.empty());
        tasks().agentLoads.back().answer.complete(VexoClientSuccess(
            SupervisorTaskAgentsSnapshot(queueId,
                                         {SupervisorTaskAgent({.userId = "MARIA", .callSuccessful = 4}),
                                          SupervisorTaskAgent({.userId = "ghost", .callSuccessful = 1})},
                                         true, DateTime())));
        tasks().globalAgentStatsLoads.back().answer.complete(
            VexoClientSuccess(SupervisorTaskGlobalAgentStatsSnapshot({SupervisorTaskGlobalAgentStat(
                {.userId = "anna", .callsTotal = 12, .durationTotal = 60s})})));
        scheduler.runUntilIdle();
    }
};

TEST_F(TaskEditorFillingTest, LoadsTheStatisticsOfEveryRowOnce) {
    make();
    controller->loadFilling().ignore();
    EXPECT_TRUE(tasks().agentLoads.empty());
    controller->start().ignore();
    answerLoad();

    controller->setSearch("zzz");
    auto filling = controller->loadFilling();
    auto again = controller->loadFilling();
    // Both requests go out before either answer is awaited.
    ASSERT_EQ(tasks().agentLoads.size(), 1u);
    ASSERT_EQ(tasks().globalAgentStatsLoads.size(), 1u);
    EXPECT_EQ(tasks().agentLoads[0].request, "q1");
    EXPECT_EQ(tasks().globalAgentStatsLoads[0].request,
              (QStringList{"anna", "boris", "dina", "ghost", "gleb", "ilya", "maria", "nikita", "phantom",
                           "vera", "zhanna"}));
    EXPECT_TRUE(state().fillingLoading);
    answerFilling();
    EXPECT_TRUE(filling.isCompleted());
    EXPECT_TRUE(again.isCompleted());
    EXPECT_FALSE(state().fillingLoading);
    EXPECT_TRUE(state().fillingLoaded);
    EXPECT_FALSE(state().fillingFailure);

    controller->clearSearches();
    EXPECT_EQ(rowOf(state().agentRows, "maria")->taskStat->callSuccessful(), 4);
    EXPECT_EQ(rowOf(state().agentRows, "ghost")->taskStat->callSuccessful(), 1);
    EXPECT_EQ(rowOf(state().agentRows, "Anna")->globalStat->callsTotal(), 12);
    EXPECT_FALSE(rowOf(state().agentRows, "boris")->taskStat);

    controller->loadFilling().ignore();
    scheduler.runUntilIdle();
    EXPECT_EQ(tasks().agentLoads.size(), 1u);
}

TEST_F(TaskEditorFillingTest, FailuresStayInTheFillingView) {
    startLoaded();
    controller->loadFilling().ignore();
    tasks().agentLoads[0].answer.complete(VexoClientSuccess(SupervisorTaskAgentsSnapshot(
        "q2", {SupervisorTaskAgent({.userId = "maria", .callSuccessful = 4})}, true, DateTime())));
    tasks().globalAgentStatsLoads[0].answer.complete(VexoClientFailureResult(
        failure("supervisor.tasks.unavailable", "supervisor.tasks.list_global_agent_stats")));
    scheduler.runUntilIdle();
    EXPECT_FALSE(state().fillingLoaded);
    EXPECT_FALSE(state().fillingLoading);
    ASSERT_TRUE(state().fillingFailure);
    EXPECT_EQ(state().fillingFailure->code(), "response_queue_mismatch");
    EXPECT_EQ(state().fillingFailure->message(), "Статистика получена для другой задачи.");
    EXPECT_EQ(state().fillingFailure->operation(), "supervisor.tasks.list_agents");
    EXPECT_EQ(state().fillingFailure->source(), "supervisor.tasks");
    EXPECT_FALSE(rowOf(state().agentRows, "maria")->taskStat);

    // Only the statistics part fails this time.
    controller->loadFilling().ignore();
    ASSERT_EQ(tasks().agentLoads.size(), 2u);
    tasks().agentLoads[1].answer.complete(VexoClientSuccess(SupervisorTaskAgentsSnapshot(
        " Q1 ", {SupervisorTaskAgent({.userId = "maria", .callSuccessful = 4})}, true, DateTime())));
    tasks().globalAgentStatsLoads[1].answer.complete(VexoClientFailureResult(
        failure("supervisor.tasks.unavailable", "supervisor.tasks.list_global_agent_stats")));
    scheduler.runUntilIdle();
    ASSERT_TRUE(state().fillingFailure);
    EXPECT_EQ(state().fillingFailure->operation(), "supervisor.tasks.list_global_agent_stats");
    EXPECT_EQ(rowOf(state().agentRows, "maria")->taskStat->callSuccessful(), 4);
    EXPECT_FALSE(state().fillingLoaded);
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(TaskEditorFillingTest, AReloadDropsAFillingLoadInFlight) {
    startLoaded();
    controller->loadFilling().ignore();
    ASSERT_EQ(tasks().agentLoads.size(), 1u);
    controller->load().ignore();
    answerLoad();
    EXPECT_FALSE(state().fillingLoading);

    // The new editor load gets a filling load of its own.
    controller->loadFilling().ignore();
    ASSERT_EQ(tasks().agentLoads.size(), 2u);
    tasks().agentLoads[0].answer.complete(VexoClientSuccess(SupervisorTaskAgentsSnapshot(
        "q1", {SupervisorTaskAgent({.userId = "maria", .callSuccessful = 99})}, true, DateTime())));
    tasks().globalAgentStatsLoads[0].answer.complete(
        VexoClientSuccess(SupervisorTaskGlobalAgentStatsSnapshot()));
    scheduler.runUntilIdle();
    EXPECT_FALSE(state().fillingLoaded);
    EXPECT_TRUE(state().fillingLoading);
    EXPECT_FALSE(rowOf(state().agentRows, "maria")->taskStat);

    answerFilling();
    EXPECT_TRUE(state().fillingLoaded);
    EXPECT_EQ(rowOf(state().agentRows, "maria")->taskStat->callSuccessful(), 4);
}

TEST_F(TaskEditorFillingTest, AfterDisposeNothingNotifies) {
    startLoaded();
    controller->loadFilling().ignore();
    controller->setAgentsIncluded({"anna"}, true);
    auto saved = controller->save();
    ASSERT_EQ(tasks().saves.size(), 1u);
    controller->dispose();
    const int before = publications;

    tasks().saves[0].answer.complete(
        VexoClientFailureResult(failure("supervisor.tasks.unavailable", "supervisor.tasks.save_settings")));
    answerFilling();
    fixture.directory->publish(directory(5));
    controller->setSearch("a");
    controller->setTab(1);
    controller->setAgentsIncluded({"boris"}, true);
    controller->reportInvalidDurationFormat();
    controller->load().ignore();
    scheduler.runUntilIdle();
    EXPECT_EQ(publications, before);
    EXPECT_TRUE(saved.hasValue());
    EXPECT_FALSE(valueOf(saved));
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(tasks().editorLoads.size(), 1u);
}

}  // namespace
}  // namespace vexo
