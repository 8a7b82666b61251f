#include "client_supervisor/departments/client_supervisor_departments_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Selection = std::pair<std::optional<QString>, std::optional<QString>>;

VexoClientFailure failure(const QString &code) {
    return VexoClientFailure(code, "Не удалось.", "supervisor.departments.test", "supervisor_departments");
}

// Two departments: "Продажи" (d-sales: u1, u2) and "Поддержка" (d-help: u3), listed help first.
DirectorySnapshot sampleDirectory(qint64 revision = 1) {
    return DirectorySnapshot::build(
        {.users = {{.id = "u1", .name = "Анна", .extension = "101", .departmentId = "d-sales"},
                   {.id = "u2", .name = "Борис", .departmentId = "d-sales"},
                   {.id = "u3", .name = "Вера", .departmentId = "d-help"},
                   {.id = "u9", .name = "Глеб", .departmentId = "d-other"}},
         .departments = {{.id = "d-sales", .title = "Продажи"}, {.id = "d-help", .title = "Поддержка"}},
         .queues = {{.id = "q1", .title = "Линия"}}},
        revision);
}

class DepartmentsTest : public ::testing::Test {
protected:
    DepartmentsTest() { fixture.directory->publish(sampleDirectory()); }
    ~DepartmentsTest() override { controller.reset(); }

    void make(std::optional<QString> department = {}, std::optional<QString> user = {}) {
        controller = std::make_unique<ClientSupervisorDepartmentsController>(
            fixture.dependencies(), pageState, cache, department, user,
            ClientSupervisorDepartmentsCallbacks{
                .onSelectionChanged =
                    [this](const auto &d, const auto &u) {
                        selections.append({d, u});
                    },
                .onChangeUserStatus =
                    [this](const SupervisorUserStatusCommand &command) {
                        return fixture.departments->setUserStatus(command);
                    },
                .onFailure = [this](const VexoClientFailure &f) { failures.append(f); },
            });
        subscription = controller->states().listen([this](const auto &) { ++publications; });
    }

    // Starts and answers the permitted departments.
    void load(QStringList permitted = {"d-sales", "d-help"}) {
        controller->start().ignore();
        scheduler.flushMicrotasks();
        answerPermitted(std::move(permitted));
    }

    void answerPermitted(QStringList permitted) {
        ASSERT_FALSE(fixture.departments->departmentLoads.empty());
        fixture.departments->departmentLoads.back().complete(VexoClientSuccess(std::move(permitted)));
        scheduler.runUntilIdle();
    }

    FakeClientCallsMonitorLease &lease() { return *fixture.clientCalls->current(); }

    // The health snapshot of a new stream for the lease's current selection.
    void goLive(qint64 epoch) {
        lease().publish({.selection = lease().selections.back(), .live = true, .streamEpoch = epoch});
    }

    void presence(const QString &user, VexoPresenceValue value, qint64 epoch = 1) {
        lease().send(
            ClientCallsMonitorPresenceEvent{.userId = user, .streamEpoch = epoch, .presence = value});
    }

    void activeCall(const QString &user, const QString &callId, qint64 epoch = 1) {
        lease().send(ClientCallsMonitorActiveCallEvent{
            .userId = user,
            .streamEpoch = epoch,
            .call = ClientMonitoredCall({.callId = callId, .party = ClientMonitoredParty::phone("+7900")})});
    }

    const ClientSupervisorDepartmentsState &state() const { return controller->state(); }
    QString selectedDepartment() const {
        return state().selectedDepartment ? state().selectedDepartment->id : "";
    }
    QString selectedUser() const { return state().selectedUser ? state().selectedUser->id : ""; }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture;
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    QList<Selection> selections;
    QList<VexoClientFailure> failures;
    int publications = 0;
    std::unique_ptr<ClientSupervisorDepartmentsController> controller;
    async::StreamSubscription subscription;
};

TEST_F(DepartmentsTest, LoadsThePermittedDepartmentsAndWatchesTheFirstOnesOperators) {
    make();
    controller->start().ignore();
    scheduler.flushMicrotasks();
    EXPECT_TRUE(state().loading);
    answerPermitted({" D-SALES ", "d-help"});

    EXPECT_FALSE(state().loading);
    EXPECT_TRUE(state().hasSnapshot);
    ASSERT_EQ(state().departments.size(), 2);
    EXPECT_EQ(state().departments[0].id, "d-help");
    EXPECT_EQ(selectedDepartment(), "d-help");
    ASSERT_EQ(lease().selections.size(), 1);
    EXPECT_EQ(lease().selections.back().userIds(), QStringList{"u3"});
    EXPECT_EQ(selections, (QList<Selection>{{QString("d-help"), std::nullopt}}));
    EXPECT_TRUE(failures.isEmpty());
    // The projection is kept for the next visit of this session.
    const auto cached =
        cache.read<ClientSupervisorDepartmentsCacheSnapshot>(clientSupervisorDepartmentsSnapshotKey(1));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->value().permittedDepartmentIds, (QStringList{" D-SALES ", "d-help"}));
    EXPECT_EQ(cached->estimatedWeight(), cached->value().projection.estimatedWeight());
    EXPECT_EQ(cached->expiresAt(), scheduler.now().add(300s));
}

TEST_F(DepartmentsTest, RoutesSelectTheirDepartmentAndOperatorOrFallBack) {
    struct Case {
        const char *name;
        std::optional<QString> department;
        std::optional<QString> user;
        QString selectedDepartment;
        QString selectedUser;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"no department", std::nullopt, std::nullopt, "d-help", ""},
             {"unknown department", QString("d-gone"), QString("u1"), "d-help", ""},
             {"department and operator", QString(" D-SALES "), QString("U2"), "d-sales", "u2"},
             {"operator of another department", QString("d-sales"), QString("u3"), "d-sales", ""},
         }) {
        SCOPED_TRACE(c.name);
        controller.reset();
        selections.clear();
        pageState = MemoryClientPageStateStore();
        make(c.department, c.user);
        load();
        EXPECT_EQ(selectedDepartment(), c.selectedDepartment);
        EXPECT_EQ(selectedUser(), c.selectedUser);
        const Selection reported{c.selectedDepartment,
                                 c.selectedUser.isEmpty() ? std::nullopt : std::optional(c.selectedUser)};
        EXPECT_EQ(selections, QList<Selection>{reported});
    }
}

TEST_F(DepartmentsTest, ReturningRestoresTheRememberedSelectionSearchAndOffsets) {
    make(QString("d-sales"), QString("u1"));
    load();
    controller->setSearch("Прод");
    controller->saveScrollOffsets(120, 15);
    controller.reset();

    struct Case {
        const char *name;
        std::optional<QString> department;
        QString selectedDepartment;
        QString selectedUser;
        double vertical;
        double horizontal;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"no department in the route", std::nullopt, "d-sales", "u1", 120, 15},
             {"the remembered department", QString(" D-Sales"), "d-sales", "", 120, 15},
             {"another department", QString("d-help"), "d-help", "", 0, 0},
         }) {
        SCOPED_TRACE(c.name);
        make(c.department);
        EXPECT_EQ(controller->verticalOffset(), c.vertical);
        EXPECT_EQ(controller->horizontalOffset(), c.horizontal);
        EXPECT_EQ(state().search, "Прод");
        load();
        EXPECT_EQ(selectedDepartment(), c.selectedDepartment);
        EXPECT_EQ(selectedUser(), c.selectedUser);
        // Disposing writes the memento again: keep the first one for the next case.
        controller->saveScrollOffsets(120, 15);
        controller->syncRoute(QString("d-sales"), QString("u1")).ignore();
        scheduler.runUntilIdle();
        controller.reset();
    }
}

TEST_F(DepartmentsTest, MementoOffsetsThatAreNotFiniteOrNegativeBecomeZero) {
    for (const double bad : {-1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        pageState.write(
            clientSupervisorDepartmentsMementoKey(),
            std::optional(ClientSupervisorDepartmentsMemento{QString("d-sales"), {}, "", bad, 7}));
        make();
        EXPECT_EQ(controller->verticalOffset(), 0);
        EXPECT_EQ(controller->horizontalOffset(), 7);
        controller->saveScrollOffsets(bad, bad);
        EXPECT_EQ(controller->verticalOffset(), 0);
        EXPECT_EQ(controller->horizontalOffset(), 0);
        controller.reset();
    }
}

TEST_F(DepartmentsTest, ChoosingADepartmentClearsSearchOperatorAndOffsets) {
    make(QString("d-sales"), QString("u1"));
    load();
    controller->setSearch("под");
    ASSERT_EQ(state().filteredDepartments.size(), 1);
    controller->saveScrollOffsets(50, 5);

    controller->selectDepartment(" D-HELP ").ignore();
    scheduler.runUntilIdle();
    EXPECT_EQ(selectedDepartment(), "d-help");
    EXPECT_EQ(selectedUser(), "");
    EXPECT_EQ(state().search, "");
    EXPECT_EQ(state().filteredDepartments.size(), 2);
    EXPECT_EQ(controller->verticalOffset(), 0);
    EXPECT_EQ(controller->horizontalOffset(), 0);
    EXPECT_EQ(lease().selections.back().userIds(), QStringList{"u3"});
    const auto memento = pageState.read(clientSupervisorDepartmentsMementoKey());
    ASSERT_TRUE(memento);
    EXPECT_EQ(memento->departmentId, QString("d-help"));
    EXPECT_EQ(memento->userId, std::nullopt);

    // An unlisted department changes nothing.
    controller->selectDepartment("d-other").ignore();
    scheduler.runUntilIdle();
    EXPECT_EQ(selectedDepartment(), "d-help");
}

TEST_F(DepartmentsTest, PresenceEventsPublishOnlyWhatChangedAndNeverTheState) {
    make(QString("d-sales"));
    load();
    goLive(1);
    const auto anna = controller->liveStateFor(" U1 ");
    const int statePublications = publications;

    presence("u1", VexoPresenceValue::available);
    EXPECT_EQ(anna->value().presence, VexoPresenceValue::available);
    EXPECT_TRUE(anna->value().hasPresence);
    EXPECT_EQ(anna->value().revision, 1);
    presence("U1", VexoPresenceValue::available);
    EXPECT_EQ(anna->value().revision, 1);
    presence("u1", VexoPresenceValue::away);
    EXPECT_EQ(anna->value().revision, 2);
    EXPECT_EQ(publications, statePublications);
    // An operator not shown has only the fallback, which never changes.
    presence("u3", VexoPresenceValue::away);
    EXPECT_EQ(controller->liveStateFor("u3")->value(), clientSupervisorInitialLiveState());
    // A notifier asked for after its operator's events holds what they brought.
    presence("u2", VexoPresenceValue::offline);
    const auto boris = controller->liveStateFor("U2");
    EXPECT_EQ(boris->value().presence, VexoPresenceValue::offline);
    EXPECT_EQ(controller->liveStateFor("u2"), boris);

    // A new stream starts from the initial state, and its first presence is always shown.
    goLive(2);
    EXPECT_EQ(anna->value().presence, VexoPresenceValue::unspecified);
    EXPECT_FALSE(anna->value().hasPresence);
    presence("u1", VexoPresenceValue::unspecified, 2);
    EXPECT_TRUE(anna->value().hasPresence);
}

TEST_F(DepartmentsTest, CallEventsKeepTheOperatorsCallsInTheirFirstOrder) {
    make(QString("d-sales"));
    load();
    goLive(1);
    const auto boris = controller->liveStateFor("u2");

    activeCall("u2", "c1");
    activeCall(" U2 ", "c2");
    lease().send(ClientCallsMonitorActiveCallEvent{
        .userId = "u2",
        .streamEpoch = 1,
        .call = ClientMonitoredCall(
            {.callId = "c1", .party = ClientMonitoredParty::user("u1"), .queueId = "q1"})});
    ASSERT_EQ(boris->value().calls.size(), 2);
    EXPECT_EQ(boris->value().calls[0].title, "Анна");
    EXPECT_EQ(boris->value().calls[0].details, "101 · Линия");
    EXPECT_EQ(boris->value().calls[1].call.callId(), "c2");
    const qint64 revision = boris->value().revision;

    lease().send(ClientCallsMonitorEndedCallEvent{.userId = "u2", .streamEpoch = 1, .callId = "c-unknown"});
    EXPECT_EQ(boris->value().revision, revision);
    lease().send(ClientCallsMonitorEndedCallEvent{.userId = "u2", .streamEpoch = 1, .callId = "c1"});
    ASSERT_EQ(boris->value().calls.size(), 1);
    EXPECT_EQ(boris->value().calls[0].call.callId(), "c2");
}

TEST_F(DepartmentsTest, DropsEventsOfAnotherStream) {
    make(QString("d-sales"));
    load();
    goLive(3);
    const auto anna = controller->liveStateFor("u1");
    presence("u1", VexoPresenceValue::busy, 2);
    activeCall("u1", "c1", 2);
    EXPECT_EQ(anna->value(), clientSupervisorInitialLiveState());

    // After the watched operators change, nothing is taken before the new stream's first health.
    controller->selectDepartment("d-help").ignore();
    scheduler.runUntilIdle();
    controller->selectDepartment("d-sales").ignore();
    scheduler.runUntilIdle();
    const auto again = controller->liveStateFor("u1");
    presence("u1", VexoPresenceValue::busy, 3);
    EXPECT_EQ(again->value(), clientSupervisorInitialLiveState());
    goLive(5);
    presence("u1", VexoPresenceValue::busy, 5);
    EXPECT_EQ(again->value().presence, VexoPresenceValue::busy);
}

TEST_F(DepartmentsTest, TheSelectedOperatorsPresenceOffersItsStatus) {
    make(QString("d-sales"), QString("u1"));
    load();
    goLive(1);
    presence("u1", VexoPresenceValue::away);
    EXPECT_EQ(state().statusDraft, SupervisorUserStatus::onBreak);
    EXPECT_EQ(controller->selectedUserLiveState()->value().presence, VexoPresenceValue::away);
    presence("u1", VexoPresenceValue::busy);
    EXPECT_EQ(state().statusDraft, std::nullopt);
}

TEST_F(DepartmentsTest, AnAppliedStatusStaysOfferedUntilThePresenceContradictsIt) {
    make(QString("d-sales"), QString("u1"));
    load();
    goLive(1);
    presence("u1", VexoPresenceValue::available);
    controller->setStatusDraft(SupervisorUserStatus::blocked);
    auto submitted = controller->submitStatus();
    scheduler.flushMicrotasks();
    EXPECT_TRUE(state().statusSubmitting);
    // A second submission shares the running one.
    auto again = controller->submitStatus();
    ASSERT_EQ(fixture.departments->statusChanges.size(), 1);
    EXPECT_EQ(fixture.departments->statusChanges.back().request.status(), SupervisorUserStatus::blocked);
    fixture.departments->statusChanges.back().answer.complete(
        VexoClientResult<void>(vexoClientSuccessWithoutValue));
    scheduler.runUntilIdle();
    ASSERT_TRUE(submitted.isCompleted());
    ASSERT_TRUE(again.isCompleted());
    ASSERT_TRUE(again.value());
    EXPECT_EQ(again.value()->status(), SupervisorUserStatus::blocked);
    EXPECT_FALSE(state().statusSubmitting);

    presence("u1", VexoPresenceValue::unavailable);
    EXPECT_EQ(state().statusDraft, SupervisorUserStatus::blocked);
    presence("u1", VexoPresenceValue::available);
    EXPECT_EQ(state().statusDraft, SupervisorUserStatus::available);
}

TEST_F(DepartmentsTest, AStatusChangeEndingAfterTheSelectionMovedLeavesTheNewOperatorAlone) {
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "success" : "failure");
        controller.reset();
        failures.clear();
        fixture.departments->statusChanges.clear();
        make(QString("d-sales"), QString("u1"));
        load();
        goLive(1);
        controller->setStatusDraft(SupervisorUserStatus::onBreak);
        controller->submitStatus().ignore();
        scheduler.flushMicrotasks();

        controller->selectUser("u2");
        presence("u2", VexoPresenceValue::offline);
        EXPECT_EQ(state().statusDraft, SupervisorUserStatus::offline);
        auto &change = fixture.departments->statusChanges.back();
        if (succeeds) {
            change.answer.complete(VexoClientResult<void>(vexoClientSuccessWithoutValue));
        } else {
            change.answer.complete(
                VexoClientResult<void>(VexoClientFailureResult(failure("supervisor.status_x"))));
        }
        scheduler.runUntilIdle();
        EXPECT_EQ(selectedUser(), "u2");
        EXPECT_EQ(state().statusDraft, SupervisorUserStatus::offline);
        EXPECT_EQ(state().statusFailure, std::nullopt);
        EXPECT_EQ(failures.size(), succeeds ? 0 : 1);

        // The applied status belongs to the first operator.
        controller->selectUser("u1");
        presence("u1", VexoPresenceValue::away);
        EXPECT_EQ(state().statusDraft, SupervisorUserStatus::onBreak);
    }
}

TEST_F(DepartmentsTest, SeveralSelectionChangesInOneTurnAreReportedOnce) {
    make(QString("d-sales"));
    load();
    selections.clear();
    controller->selectUser("u1");
    controller->selectUser("u2");
    controller->selectUser("U1");
    EXPECT_TRUE(selections.isEmpty());
    scheduler.flushMicrotasks();
    EXPECT_EQ(selections, (QList<Selection>{{QString("d-sales"), QString("u1")}}));

    // Back to what was reported last: the text changed twice, so one call with it.
    controller->selectUser("u2");
    controller->selectUser("u1");
    scheduler.flushMicrotasks();
    EXPECT_EQ(selections.size(), 2);
}

TEST_F(DepartmentsTest, DisposalDuringALoadPublishesNothing) {
    make();
    controller->start().ignore();
    scheduler.flushMicrotasks();
    const int before = publications;
    controller->dispose();
    fixture.departments->departmentLoads.back().complete(VexoClientSuccess(QStringList{"d-sales"}));
    scheduler.runUntilIdle();
    EXPECT_EQ(publications, before);
    EXPECT_FALSE(state().hasSnapshot);
    EXPECT_TRUE(selections.isEmpty());
    EXPECT_TRUE(lease().closed);
    EXPECT_FALSE(
        cache.read<ClientSupervisorDepartmentsCacheSnapshot>(clientSupervisorDepartmentsSnapshotKey(1)));
}

TEST_F(DepartmentsTest, APermissionFailureKeepsTheDataShown) {
    make();
    load();
    controller->refresh().ignore();
    scheduler.flushMicrotasks();
    EXPECT_TRUE(state().refreshing);
    fixture.departments->departmentLoads.back().complete(VexoClientResult<QStringList>(
        VexoClientFailureResult(failure("supervisor.departments.unavailable"))));
    scheduler.runUntilIdle();
    EXPECT_FALSE(state().refreshing);
    ASSERT_TRUE(state().failure);
    EXPECT_EQ(state().failure->code(), "supervisor.departments.unavailable");
    EXPECT_EQ(state().departments.size(), 2);
    EXPECT_EQ(failures.size(), 1);
}

TEST_F(DepartmentsTest, ANewDirectoryRevisionRebuildsTheProjectionAndRelabelsCalls) {
    make(QString("d-sales"));
    load();
    goLive(1);
    const auto boris = controller->liveStateFor("u2");
    lease().send(ClientCallsMonitorActiveCallEvent{
        .userId = "u2", .streamEpoch = 1, .call = ClientMonitoredCall({.callId = "c1", .queueId = "q1"})});
    EXPECT_EQ(boris->value().calls[0].title, "Линия");

    const auto sample = sampleDirectory(2);
    fixture.directory->publish(DirectorySnapshot::build({.users = sample.users().values(),
                                                         .departments = sample.departments().values(),
                                                         .queues = {{.id = "q1", .title = "Очередь"}}},
                                                        2));
    scheduler.runUntilIdle();
    EXPECT_EQ(boris->value().calls[0].title, "Очередь");
    EXPECT_EQ(cache.read<ClientSupervisorDepartmentsCacheSnapshot>(clientSupervisorDepartmentsSnapshotKey(1))
                  ->value()
                  .projection.directoryRevision(),
              2);
}

TEST_F(DepartmentsTest, ACachedProjectionServesTheFirstLoadOfTheSameRevisionAndPermissions) {
    make();
    load({"d-sales"});
    controller.reset();
    make();
    load({"D-SALES "});
    EXPECT_EQ(state().departments.size(), 1);
    controller.reset();
    // Other permissions: built again.
    make();
    load({"d-sales", "d-help"});
    EXPECT_EQ(state().departments.size(), 2);
}

TEST_F(DepartmentsTest, AProjectionTooHeavyForTheCacheIsShownWithoutBeingCached) {
    ClientPageSnapshotCache small(scheduler, 32, 3);
    controller = std::make_unique<ClientSupervisorDepartmentsController>(
        fixture.dependencies(), pageState, small, std::nullopt, std::nullopt,
        ClientSupervisorDepartmentsCallbacks{});
    load();
    EXPECT_EQ(state().departments.size(), 2);
    EXPECT_TRUE(state().hasSnapshot);
    EXPECT_EQ(small.length(), 0u);
    controller.reset();
}

TEST_F(DepartmentsTest, AClosedMonitorStillLoadsAndShowsTheWatchAsFailed) {
    fixture.clientCalls->close().ignore();
    make();
    load();
    EXPECT_TRUE(state().hasSnapshot);
    EXPECT_EQ(state().departments.size(), 2);
    EXPECT_EQ(selectedDepartment(), "d-help");
    const auto &watch = state().monitorSnapshot;
    EXPECT_FALSE(watch.connecting());
    EXPECT_FALSE(watch.live());
    ASSERT_TRUE(watch.failure());
    EXPECT_EQ(watch.failure()->code(), "monitor.calls_closed");
    EXPECT_EQ(watch.failure()->message(), "Client calls monitor is closed.");
    EXPECT_EQ(watch.failure()->operation(), "supervisor.departments.watch");
    EXPECT_EQ(watch.failure()->source(), "supervisor_departments");
    EXPECT_EQ(watch.failure()->retryability(), VexoClientFailureRetryability::afterReconnect);
    // Shown, not reported.
    EXPECT_TRUE(failures.isEmpty());
}

}  // namespace
}  // namespace vexo
