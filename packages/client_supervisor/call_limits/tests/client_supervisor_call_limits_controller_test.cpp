#include "client_supervisor/call_limits/client_supervisor_call_limits_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "client_supervisor/testing/fake_supervisor_call_limits_repository.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Limit = std::optional<qint64>;

VexoClientFailure failure(const QString &code) {
    return VexoClientFailure(code, "Не удалось.", "supervisor.test", "supervisor_test");
}

// Departments: a tree of six (Админ > Бухгалтерия; Продажи > Север > Москва, Продажи > юг), a
// department whose parent is gone, and a cycle of three (Ц1 <- Ц2 <- Ц3 <- Ц1), listed out of order.
QList<DirectoryDepartment> departments() {
    return {{.id = "d-south", .title = "юг", .parentId = "D-SALES"},
            {.id = "d-c1", .title = "Ц1", .parentId = "d-c3"},
            {.id = "d-msk", .title = "Москва", .parentId = "d-north"},
            {.id = "d-sales", .title = "Продажи"},
            {.id = "d-orphan", .title = "Сирота", .parentId = "d-gone"},
            {.id = "d-c2", .title = "Ц2", .parentId = "d-c1"},
            {.id = "d-north", .title = "Север", .parentId = "d-sales"},
            {.id = "d-acc", .title = "Бухгалтерия", .parentId = "d-admin"},
            {.id = "d-c3", .title = "Ц3", .parentId = "d-c2"},
            {.id = "d-admin", .title = "Админ"}};
}

QList<DirectoryUser> users() {
    return {{.id = "max", .name = "Макс", .departmentId = "d-msk"},
            {.id = "ivan", .name = "Иван", .extension = "101", .departmentId = "d-msk"},
            {.id = "lev", .name = "Лев", .departmentId = "D-MSK "},
            {.id = "petr", .name = "Пётр", .departmentId = "d-south"},
            {.id = "anna", .name = "Анна", .departmentId = "d-acc"},
            {.id = "olga", .name = "Ольга", .departmentId = "d-c2"},
            {.id = "kate", .name = "Катя", .departmentId = "d-orphan"},
            {.id = "zoe", .name = "Зоя"}};
}

DirectorySnapshot directory(qint64 revision = 1, QList<DirectoryUser> people = users()) {
    return DirectorySnapshot::build({.users = std::move(people), .departments = departments()}, revision);
}

// Everything but Админ and Бухгалтерия.
const QStringList managed = {"d-sales", "d-north", "d-msk", "d-south", "d-orphan", "d-c1", "d-c2", "d-c3"};

// "IVAN " is the directory's ivan; ghost is unknown to the directory; anna is not managed; zoe has
// no department.
QList<FakeCallLimit> serverLimits() {
    return {{"IVAN ", 3, 10}, {"ghost", 1, 7}, {"anna", 3, 4}, {"zoe", 0, 2}};
}

QStringList idsOf(const QList<ClientSupervisorCallLimitRow> &rows) {
    QStringList ids;
    for (const auto &row : rows) ids.append(row.userId);
    return ids;
}

const ClientSupervisorCallLimitRow *rowOf(const QList<ClientSupervisorCallLimitRow> &rows,
                                          const QString &id) {
    for (const auto &row : rows)
        if (row.userId == id) return &row;
    return nullptr;
}

// A directory whose loads fail.
class FailingDirectory : public FakeDirectoryRepository {
public:
    using FakeDirectoryRepository::FakeDirectoryRepository;
    async::Future<VexoClientResult<DirectorySnapshot>> load(DirectoryLoadRequest) override {
        return async::Future<VexoClientResult<DirectorySnapshot>>::completed(
            VexoClientFailureResult(failure("directory.unavailable")));
    }
};

// The answer of a completed save; false while it runs.
bool valueOf(const async::Future<bool> &saved) {
    return saved.hasValue() && saved.value();
}

class CallLimitsTest : public ::testing::Test {
protected:
    CallLimitsTest() { fixture.directory->publish(directory()); }
    ~CallLimitsTest() override { controller.reset(); }

    void make(bool editMode = true) {
        auto bundle = fixture.dependencies();
        bundle.callLimits = limits;
        if (directoryOverride) bundle.directory = bundle.directoryRepository = directoryOverride;
        controller = std::make_unique<ClientSupervisorCallLimitsController>(
            bundle, editMode, [this](const VexoClientFailure &f) { failures.append(f); });
        subscription = controller->states().listen([this](const auto &) { ++publications; });
    }

    void answerLoad(QStringList allowed = managed, QList<FakeCallLimit> entries = serverLimits()) {
        scheduler.flushMicrotasks();
        ASSERT_FALSE(fixture.departments->departmentLoads.empty());
        ASSERT_FALSE(limits->limitLoads.empty());
        fixture.departments->departmentLoads.back().complete(VexoClientSuccess(std::move(allowed)));
        limits->limitLoads.back().complete(VexoClientSuccess(callLimitsSnapshotOf(entries)));
        scheduler.runUntilIdle();
    }

    void startLoaded(bool editMode = true) {
        make(editMode);
        controller->start().ignore();
        answerLoad();
        ASSERT_TRUE(controller->state().loaded);
    }

    const ClientSupervisorCallLimitsState &state() const { return controller->state(); }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture;
    std::shared_ptr<FakeSupervisorCallLimitsRepository> limits =
        std::make_shared<FakeSupervisorCallLimitsRepository>();
    std::shared_ptr<DirectoryRepository> directoryOverride;
    std::unique_ptr<ClientSupervisorCallLimitsController> controller;
    async::StreamSubscription subscription;
    QList<VexoClientFailure> failures;
    int publications = 0;
};

TEST_F(CallLimitsTest, JoinsTheLimitsWithTheDirectoryByKey) {
    startLoaded();
    // Default order: department pre-order (Бухгалтерия, Москва ...), no department after every
    // department, the operators the directory lacks last.
    EXPECT_EQ(idsOf(state().rows), (QStringList{"anna", "ivan", "zoe", "ghost"}));
    const auto *ivan = rowOf(state().rows, "ivan");
    ASSERT_NE(ivan, nullptr);
    EXPECT_EQ(*ivan, (ClientSupervisorCallLimitRow{.userId = "ivan",
                                                   .displayName = "Иван",
                                                   .departmentTitle = "Продажи / Север / Москва",
                                                   .callCount = 3,
                                                   .limit = 10,
                                                   .editable = true}));
    EXPECT_EQ(*rowOf(state().rows, "ghost"),
              (ClientSupervisorCallLimitRow{.userId = "ghost",
                                            .displayName = "ghost",
                                            .departmentTitle = "Нет в справочнике",
                                            .callCount = 1,
                                            .limit = 7,
                                            .editable = false}));
    EXPECT_EQ(rowOf(state().rows, "zoe")->departmentTitle, "Без подразделения");
    EXPECT_FALSE(rowOf(state().rows, "anna")->editable);
    EXPECT_EQ(state().fetchedAt, DateTime::utc(2024));
    EXPECT_FALSE(state().dirty);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(CallLimitsTest, DepartmentTreeOrdersAndTitlesTheEditableOperators) {
    startLoaded();
    // Москва (ivan, lev, max by name), юг, the orphan as a root of its own, then the cycle.
    EXPECT_EQ(idsOf(state().editableRows), (QStringList{"ivan", "lev", "max", "petr", "kate", "olga"}));
    EXPECT_EQ(rowOf(state().editableRows, "lev")->departmentTitle, "Продажи / Север / Москва");
    EXPECT_EQ(rowOf(state().editableRows, "petr")->departmentTitle, "Продажи / юг");
    EXPECT_EQ(rowOf(state().editableRows, "kate")->departmentTitle, "Сирота");
    // The path through the cycle starts above ц2 and holds each department of the cycle once.
    EXPECT_EQ(rowOf(state().editableRows, "olga")->departmentTitle, "Ц3 / Ц1 / Ц2");
    // The groups follow the same order, keyed by the department's key.
    QStringList groups;
    for (const auto &group : state().availableGroups) groups.append(group.departmentId);
    EXPECT_EQ(groups, (QStringList{"d-msk", "d-south", "d-orphan", "d-c2"}));
}

TEST_F(CallLimitsTest, CycleIsNumberedAfterTheTree) {
    // Operators in each department of the cycle and the orphan: the cycle comes after the orphan.
    fixture.directory->publish(directory(2, {{.id = "c1", .name = "А", .departmentId = "d-c1"},
                                             {.id = "c3", .name = "Б", .departmentId = "d-c3"},
                                             {.id = "c2", .name = "В", .departmentId = "d-c2"},
                                             {.id = "o", .name = "Я", .departmentId = "d-orphan"}}));
    startLoaded();
    EXPECT_EQ(idsOf(state().editableRows), (QStringList{"o", "c1", "c2", "c3"}));
    EXPECT_EQ(rowOf(state().editableRows, "c1")->departmentTitle, "Ц2 / Ц3 / Ц1");
    EXPECT_EQ(rowOf(state().editableRows, "c3")->departmentTitle, "Ц1 / Ц2 / Ц3");
}

TEST_F(CallLimitsTest, IncludingAndExcludingAgainLeavesNothingToSave) {
    startLoaded();
    controller->setOperatorsIncluded({"PETR"}, true);
    EXPECT_TRUE(state().dirty);
    EXPECT_EQ(rowOf(state().rows, "petr")->limit, std::nullopt);
    EXPECT_EQ(rowOf(state().rows, "petr")->editable, true);
    controller->setOperatorsIncluded({"petr "}, false);
    EXPECT_FALSE(state().dirty);
    EXPECT_EQ(rowOf(state().rows, "petr"), nullptr);
    // An operator this supervisor does not manage is skipped.
    controller->setOperatorsIncluded({"anna"}, false);
    EXPECT_NE(rowOf(state().rows, "anna"), nullptr);
    EXPECT_FALSE(state().dirty);
    EXPECT_FALSE(valueOf(controller->save()));
    EXPECT_TRUE(limits->saves.empty());
}

TEST_F(CallLimitsTest, SetLimitKeepsOnlyValuesInRange) {
    struct Case {
        const char *name;
        Limit limit;
        Limit stored;
        bool message;
    };
    const Case cases[] = {
        {"above the maximum", 2147483648LL, 10, true},
        {"negative", -1, 10, true},
        {"the maximum", 2147483647LL, 2147483647LL, false},
        {"zero", 0, 0, false},
        {"none stores an empty limit", std::nullopt, std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        limits->limitLoads.clear();
        fixture.departments->departmentLoads.clear();
        startLoaded();
        controller->setLimit("Ivan", c.limit);
        EXPECT_EQ(rowOf(state().rows, "ivan")->limit, c.stored);
        EXPECT_EQ(state().message.has_value(), c.message);
        if (c.message) {
            EXPECT_EQ(state().message, "Лимит должен быть целым числом от 0 до 2147483647.");
        }
        EXPECT_EQ(state().dirty, c.stored != Limit(10));
    }
}

TEST_F(CallLimitsTest, EditsAreRefusedWhereTheyMayNotChangeLimits) {
    startLoaded(false);
    controller->setOperatorsIncluded({"petr"}, true);
    controller->setLimit("ivan", 1);
    controller->applyImportedLimits({{"petr", 3}});
    EXPECT_FALSE(state().dirty);
    EXPECT_FALSE(valueOf(controller->save()));

    limits->limitLoads.clear();
    fixture.departments->departmentLoads.clear();
    startLoaded();
    // Not included, not managed, or not in the directory: nothing changes.
    controller->setLimit("petr", 1);
    controller->setLimit("anna", 1);
    controller->setLimit("ghost", 1);
    EXPECT_FALSE(state().dirty);
    controller->dispose();
    const int published = publications;
    controller->setOperatorsIncluded({"petr"}, true);
    EXPECT_EQ(publications, published);
}

TEST_F(CallLimitsTest, ImportMergesIntoTheEditedLimits) {
    startLoaded();
    controller->applyImportedLimits(
        {{"PETR", 5}, {"ivan", std::nullopt}, {"anna", 1}, {"max", 2147483648LL}, {"nobody", 1}});
    EXPECT_EQ(idsOf(state().rows), (QStringList{"anna", "ivan", "petr", "zoe", "ghost"}));
    EXPECT_EQ(rowOf(state().rows, "petr")->limit, 5);
    EXPECT_EQ(rowOf(state().rows, "ivan")->limit, std::nullopt);
    EXPECT_EQ(rowOf(state().rows, "anna")->limit, 4);
    EXPECT_EQ(rowOf(state().rows, "max"), nullptr);
}

TEST_F(CallLimitsTest, SaveWritesOnlyTheEditsOverTheServersCurrentLimits) {
    startLoaded();
    controller->setLimit("ivan", 20);
    controller->setOperatorsIncluded({"petr"}, true);
    controller->setLimit("petr", 5);
    controller->setOperatorsIncluded({"zoe"}, false);  // not managed: stays
    auto saved = controller->save();
    EXPECT_TRUE(state().saving);
    // Meanwhile another supervisor changed anna and added newbie.
    answerLoad(managed, {{"IVAN", 3, 10}, {"ghost", 1, 7}, {"Anna", 3, 9}, {"zoe", 0, 2}, {"Newbie", 0, 1}});
    ASSERT_EQ(limits->saves.size(), 1u);
    EXPECT_EQ(limits->lastSaved(),
              (QMap<QString, Limit>{
                  {"IVAN", 20}, {"ghost", 7}, {"Anna", 9}, {"zoe", 2}, {"Newbie", 1}, {"petr", 5}}));
    limits->saves.back().answer.complete(VexoClientSuccess<void>());
    scheduler.runUntilIdle();
    EXPECT_TRUE(valueOf(saved));
    EXPECT_FALSE(state().saving);
    EXPECT_FALSE(state().dirty);
    // The operator the directory lacks kept its limit and stays read-only.
    EXPECT_EQ(*rowOf(state().rows, "ghost"),
              (ClientSupervisorCallLimitRow{.userId = "ghost",
                                            .displayName = "ghost",
                                            .departmentTitle = "Нет в справочнике",
                                            .callCount = 1,
                                            .limit = 7,
                                            .editable = false}));
    EXPECT_NE(rowOf(state().rows, "Newbie"), nullptr);
}

TEST_F(CallLimitsTest, RemovingAnOperatorDropsItFromTheRequest) {
    startLoaded();
    controller->setOperatorsIncluded({"ivan"}, false);
    controller->save().ignore();
    answerLoad();
    ASSERT_EQ(limits->saves.size(), 1u);
    EXPECT_EQ(limits->lastSaved(), (QMap<QString, Limit>{{"ghost", 7}, {"anna", 4}, {"zoe", 2}}));
}

TEST_F(CallLimitsTest, LostAccessToAnEditedOperatorSendsNothing) {
    startLoaded();
    controller->setOperatorsIncluded({"petr"}, true);
    controller->setLimit("ivan", 11);
    auto saved = controller->save();
    QStringList fewer = managed;
    fewer.removeAll("d-south");
    answerLoad(fewer);
    EXPECT_FALSE(valueOf(saved));
    EXPECT_TRUE(limits->saves.empty());
    EXPECT_EQ(state().message,
              "Доступ к изменённым операторам изменился. Закройте редактор и откройте настройки заново.");
    EXPECT_FALSE(state().saving);
    EXPECT_TRUE(state().dirty);
    EXPECT_FALSE(rowOf(state().rows, "petr")->editable);
}

TEST_F(CallLimitsTest, DepartmentsFailureDuringSaveKeepsEditsAndRefusesFurtherSaves) {
    startLoaded();
    controller->setLimit("ivan", 11);
    auto saved = controller->save();
    scheduler.flushMicrotasks();
    fixture.departments->departmentLoads.back().complete(
        VexoClientFailureResult(failure("supervisor.departments.unavailable")));
    limits->limitLoads.back().complete(VexoClientSuccess(callLimitsSnapshotOf(serverLimits())));
    scheduler.runUntilIdle();
    EXPECT_FALSE(valueOf(saved));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].code(), "supervisor.departments.unavailable");
    EXPECT_EQ(state().failure->code(), failures[0].code());
    EXPECT_EQ(rowOf(state().rows, "ivan")->limit, 11);
    EXPECT_FALSE(rowOf(state().rows, "ivan")->editable);
    EXPECT_TRUE(state().dirty);

    const auto loadsBefore = fixture.departments->departmentLoads.size();
    EXPECT_FALSE(valueOf(controller->save()));
    controller->setLimit("ivan", 12);
    EXPECT_EQ(fixture.departments->departmentLoads.size(), loadsBefore);
    EXPECT_EQ(rowOf(state().rows, "ivan")->limit, 11);
    EXPECT_TRUE(limits->saves.empty());
}

TEST_F(CallLimitsTest, SaveFailuresKeepTheEdits) {
    startLoaded();
    controller->setLimit("ivan", 11);
    auto rejected = controller->save();
    answerLoad();
    limits->saves.back().answer.complete(
        VexoClientFailureResult(failure("supervisor.call_limits.invalid_limit")));
    scheduler.runUntilIdle();
    EXPECT_FALSE(valueOf(rejected));
    EXPECT_TRUE(state().dirty);

    auto broken = controller->save();
    answerLoad();
    limits->saves.back().answer.completeError(std::make_exception_ptr(std::runtime_error("boom")));
    scheduler.runUntilIdle();
    EXPECT_FALSE(valueOf(broken));
    ASSERT_EQ(failures.size(), 2);
    EXPECT_EQ(failures[1].code(), "unexpected");
    EXPECT_EQ(failures[1].message(), "Не удалось сохранить лимиты звонков.");
    EXPECT_EQ(failures[1].operation(), "supervisor_call_limits.save");
    EXPECT_TRUE(state().dirty);
    EXPECT_FALSE(state().saving);
}

TEST_F(CallLimitsTest, LoadReportsTheFirstFailingSource) {
    make();
    controller->start().ignore();
    scheduler.flushMicrotasks();
    fixture.departments->departmentLoads.back().complete(
        VexoClientFailureResult(failure("supervisor.departments.denied")));
    limits->limitLoads.back().complete(
        VexoClientFailureResult(failure("supervisor.call_limits.unavailable")));
    scheduler.runUntilIdle();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].code(), "supervisor.departments.denied");
    EXPECT_FALSE(state().loaded);
    EXPECT_FALSE(state().loading);
    EXPECT_TRUE(state().rows.isEmpty());

    controller->load().ignore();
    scheduler.flushMicrotasks();
    EXPECT_FALSE(state().failure.has_value());
    fixture.departments->departmentLoads.back().complete(VexoClientSuccess(managed));
    limits->limitLoads.back().completeError(std::make_exception_ptr(std::runtime_error("boom")));
    scheduler.runUntilIdle();
    ASSERT_EQ(failures.size(), 2);
    EXPECT_EQ(failures[1].code(), "unexpected");
    EXPECT_EQ(failures[1].message(), "Не удалось загрузить лимиты звонков.");
    EXPECT_EQ(failures[1].operation(), "supervisor_call_limits.load");
    EXPECT_FALSE(state().loading);
}

TEST_F(CallLimitsTest, LoadReportsTheDirectoryBeforeTheOthers) {
    directoryOverride = std::make_shared<FailingDirectory>(directory());
    make();
    controller->start().ignore();
    scheduler.flushMicrotasks();
    fixture.departments->departmentLoads.back().complete(
        VexoClientFailureResult(failure("supervisor.departments.denied")));
    limits->limitLoads.back().complete(VexoClientSuccess(callLimitsSnapshotOf(serverLimits())));
    scheduler.runUntilIdle();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].code(), "directory.unavailable");
    EXPECT_FALSE(state().loaded);
}

TEST_F(CallLimitsTest, LoadIsSingleFlightAndWaitsForPendingEdits) {
    make();
    auto first = controller->start();
    auto second = controller->load();
    scheduler.flushMicrotasks();
    EXPECT_EQ(limits->limitLoads.size(), 1u);
    answerLoad();
    EXPECT_TRUE(first.isCompleted());
    EXPECT_TRUE(second.isCompleted());

    controller->setLimit("ivan", 1);
    controller->load().ignore();
    scheduler.flushMicrotasks();
    EXPECT_EQ(limits->limitLoads.size(), 1u);
    EXPECT_TRUE(state().loaded);
}

TEST_F(CallLimitsTest, AvailableGroupCarriesEveryEditableOperatorAlsoHiddenOnes) {
    startLoaded();
    controller->setAvailableSearch("  МАКС ");
    ASSERT_EQ(state().availableGroups.size(), 1);
    const auto &group = state().availableGroups[0];
    EXPECT_EQ(group.departmentId, "d-msk");
    EXPECT_EQ(group.title, "Продажи / Север / Москва");
    EXPECT_EQ(idsOf(group.rows), QStringList{"max"});
    EXPECT_EQ(group.editableUserIds, (QSet<QString>{"max", "lev"}));

    // The department path and the extension are searched too.
    controller->setIncludedSearch("101");
    ASSERT_EQ(state().includedGroups.size(), 1);
    EXPECT_EQ(idsOf(state().includedGroups[0].rows), QStringList{"ivan"});
    controller->setAvailableSearch("юг");
    ASSERT_EQ(state().availableGroups.size(), 1);
    EXPECT_EQ(idsOf(state().availableGroups[0].rows), QStringList{"petr"});
}

TEST_F(CallLimitsTest, OverviewSortFallsBackToTheDefaultOrderInBothDirections) {
    make(false);
    controller->start().ignore();
    answerLoad(managed, {{"ivan", 3, 1}, {"anna", 3, 2}, {"ghost", 1, 3}, {"zoe", 0, 0}, {"max", 3, 0}});
    controller->sort(QString("calls"), true);
    EXPECT_EQ(idsOf(state().rows), (QStringList{"zoe", "ghost", "anna", "ivan", "max"}));
    controller->sort(QString("calls"), false);
    EXPECT_EQ(idsOf(state().rows), (QStringList{"anna", "ivan", "max", "ghost", "zoe"}));
    EXPECT_EQ(state().sortColumn, "calls");
    EXPECT_FALSE(state().sortAscending);
    controller->sort(QString("limit"), false);
    EXPECT_EQ(idsOf(state().rows), (QStringList{"ghost", "anna", "ivan", "max", "zoe"}));
    controller->sort(QString("bogus"), true);
    EXPECT_EQ(state().sortColumn, std::nullopt);
    EXPECT_EQ(idsOf(state().rows), (QStringList{"anna", "ivan", "max", "zoe", "ghost"}));
}

TEST_F(CallLimitsTest, DirectoryChangesApplyWhileEditing) {
    startLoaded();
    // ivan moves to an unmanaged department; petr leaves the directory after being included.
    controller->setOperatorsIncluded({"petr"}, true);
    QList<DirectoryUser> moved = users();
    moved[1].departmentId = "d-admin";
    moved.removeAt(3);
    fixture.directory->publish(directory(5, moved));
    EXPECT_FALSE(rowOf(state().rows, "ivan")->editable);
    EXPECT_EQ(rowOf(state().rows, "ivan")->departmentTitle, "Админ");
    EXPECT_EQ(rowOf(state().rows, "petr")->departmentTitle, "Нет в справочнике");
    EXPECT_FALSE(rowOf(state().rows, "petr")->editable);
    // An older revision is ignored.
    fixture.directory->publish(directory(4));
    EXPECT_FALSE(rowOf(state().rows, "ivan")->editable);
}

TEST_F(CallLimitsTest, LoadResultAfterDisposeChangesNothing) {
    make();
    controller->start().ignore();
    scheduler.flushMicrotasks();
    controller->dispose();
    const int published = publications;
    const ClientSupervisorCallLimitsState before = state();
    fixture.departments->departmentLoads.back().complete(VexoClientFailureResult(failure("x.y")));
    limits->limitLoads.back().complete(VexoClientSuccess(callLimitsSnapshotOf(serverLimits())));
    scheduler.runUntilIdle();
    EXPECT_EQ(publications, published);
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_TRUE(state().loading);
    EXPECT_EQ(state().loaded, before.loaded);
    EXPECT_TRUE(state().rows.isEmpty());
}

}  // namespace
}  // namespace vexo
