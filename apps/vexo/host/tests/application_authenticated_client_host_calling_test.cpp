// The host over the application's real calling session controller and calling sessions on the
// calling harness: the factory start-up hands the root (each host gets its sign-in's profile,
// resolution and idle action, and calling's logout), the directory actions, and what the host builds
// on each calling session.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QLabel>
#include <QTest>

#include "apps/vexo/calling_session/application_calling_session_controller.h"
#include "apps/vexo/calling_session/testing/fake_calling_session_parts.h"
#include "apps/vexo/host/application_authenticated_client_host_factory.h"
#include "apps/vexo/host/application_supervisor_workspace.h"
#include "apps/vexo/host/tests/workspace_host_test_sessions.h"
#include "apps/vexo/host/workspace_host_close_guard.h"
#include "apps/vexo/host/workspace_host_screen.h"
#include "apps/vexo/presentation/testing/presentation_fakes.h"
#include "apps/vexo/supervisor/application_supervisor_status_coordinator.h"
#include "client_operator/sos/client_operator_sos_controller.h"
#include "client_operator/spy/client_operator_spy_controller.h"
#include "client_operator/spy/ui/client_operator_spy_preview_overlay.h"
#include "client_operator/status/client_operator_call_workflow.h"
#include "platform/errors/errors.h"
#include "vexo_calling_overlay/vexo_call_overlay_controller.h"
#include "vexo_calling_overlay/vexo_calling_call_overlay_data.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using testing::FakeCallingSessionParts;

// Every status change is taken at once.
class AcceptingDepartments final : public SupervisorDepartmentsRepository {
public:
    async::Future<VexoClientResult<QStringList>> loadDepartments() override {
        return async::Future<VexoClientResult<QStringList>>::completed(VexoClientSuccess<QStringList>({}));
    }
    async::Future<VexoClientResult<void>> setUserStatus(SupervisorUserStatusCommand command) override {
        asked.push_back(command.userId());
        return async::Future<VexoClientResult<void>>::completed(vexoClientSuccessWithoutValue);
    }
    async::Future<void> close() override { return async::Future<void>::completed(); }
    QStringList asked;
};

// Global hotkeys that never register: only the runtime lending is looked at.
class NoGlobalCapture final : public OperatorHotkeyPlatformBridge {
public:
    async::Future<bool> isSupported() override { return async::Future<bool>::completed(false); }
    async::Future<OperatorHotkeyRegistrationResult> start(OperatorHotkeyPlatformProfile) override {
        return async::Future<OperatorHotkeyRegistrationResult>::completed(OperatorHotkeyRegistrationResult{});
    }
    async::Future<void> stop() override { return async::Future<void>::completed(); }
    async::Stream<OperatorHotkeyEvent> hotkeyEvents() const override { return hotkeys_.stream(); }
    async::Stream<OperatorHotkeyNativeStatusEvent> nativeStatusEvents() const override {
        return statuses_.stream();
    }
    async::Future<void> dispose() override { return async::Future<void>::completed(); }

private:
    async::StreamController<OperatorHotkeyEvent> hotkeys_{async::Delivery::synchronous};
    async::StreamController<OperatorHotkeyNativeStatusEvent> statuses_{async::Delivery::synchronous};
};

// The host program's window: each close it is asked for starts the program's shutdown, which ends
// the calls; the window itself stays until the program ends.
class ProgramWindow final : public QWidget {
public:
    int shutdowns = 0;

protected:
    void closeEvent(QCloseEvent *event) override {
        ++shutdowns;
        event->ignore();
    }
};

struct Fixture {
    Fixture() {
        calling = std::make_shared<ApplicationCallingSessionController>(
            ApplicationCallingSessionControllerOptions{.displayVersion = u"2.0.0"_s,
                                                       .agentId = u"agent-7"_s,
                                                       .settingsPath = {},
                                                       .parts = parts.parts()});
    }
    ~Fixture() {
        host.reset();
        calling->close().ignore();
        parts.harness.flush();
    }

    void startCalling(bool withLogoutAction) {
        calling
            ->startApplicationScope({}, FakeCallingSessionParts::runtimeConfiguration(), {}, center, {},
                                    withLogoutAction ? parts.logoutAction() : ManagerAgentStopRegistration())
            .ignore();
        parts.harness.flush();
    }
    // The operator signed into calling and registered.
    void signIntoCalling() {
        startCalling(true);
        calling
            ->activate({}, FakeCallingSessionParts::runtimeConfiguration(),
                       {.login = u"anna"_s, .password = u"pw"_s}, {.agentId = u"agent-9"_s}, center, *profile)
            .ignore();
        parts.harness.flush();
    }
    ApplicationCallingSession &session() { return *calling->snapshot().session; }
    void flush() { parts.harness.flush(); }
    QStringList codes() const {
        QStringList codes;
        for (const auto &notification : center.snapshot().notifications()) codes << notification.code();
        return codes;
    }
    QString lastMessage() const {
        const auto &notifications = center.snapshot().notifications();
        return notifications.empty() ? QString() : notifications.front().message();
    }

    AuthenticatedClientHostFactory factory() {
        return makeApplicationAuthenticatedClientHostFactory(
            {.clock = parts.harness.scheduler,
             .signIn = {.profile = [this] { return profile; },
                        .configurationResolution = [] { return testing::resolution(); },
                        .inactivityAction = [] { return ClientDesktopInactivityAction::closeApp; }},
             .closeApplicationWindow =
                 [this] {
                     ++windowCloses;
                     return async::Future<void>::completed();
                 },
             .applicationWindow = &window,
             .supervisor = supervisor,
             .openApiSession =
                 [this](WorkspaceApiSessionRequest request) {
                     return testing::inMemorySession(parts.harness.scheduler, request.generation,
                                                     std::make_shared<FakeOperatorStatusRepository>(),
                                                     monitorCalls, departments);
                 },
             .overlay = &overlay,
             .acquireHotkeyLease = [this](OperatorHotkeyControllerPort &)
                 -> std::optional<OperatorHotkeyRuntimeLease> { return hotkeys->acquireRuntimeLease(); }});
    }

    AuthenticatedClientHostInputs inputs(Duration idleTimeout = 600s) {
        return {.session = {.principal = {u"u-1"_s, u"anna"_s},
                            .providerId = u"vexo-basic"_s,
                            .authenticatedAt = DateTime::utc(2026, 1, 1, 9, 0, 0),
                            .idleTimeout = idleTimeout},
                .accessPolicy = access,
                .grantedAccessPolicy = access,
                .callingSessionController = calling,
                .route = ClientApplicationRoute(u"operator"_s, u"contacts"_s),
                .hotkeyController = &hotkeyPort,
                .setHotkeyRuntimeAvailability =
                    [this](OperatorHotkeyHostToken token, bool available) {
                        availability.emplace_back(token, available);
                    },
                .notificationCenter = &center};
    }

    void make(Duration idleTimeout = 600s) {
        host.reset(dynamic_cast<ApplicationAuthenticatedClientHost *>(factory()(inputs(idleTimeout))));
        ASSERT_TRUE(host);
        parts.harness.flush();
    }

    FakeCallingSessionParts parts;
    VexoNotificationCenter center{parts.harness.scheduler};
    std::shared_ptr<ApplicationCallingSessionController> calling;
    std::optional<OperatorProfile> profile = OperatorProfile(
        {.userId = u"u-1"_s, .managerId = u"m-1"_s, .spyDepartmentIds = {u"Sales"_s}, .queueAdmin = true});
    std::shared_ptr<FakeMonitorCallsRepository> monitorCalls = std::make_shared<FakeMonitorCallsRepository>();
    std::shared_ptr<AcceptingDepartments> departments = std::make_shared<AcceptingDepartments>();
    ApplicationAccessPolicy access{true, false, false};
    VexoCallOverlayController overlay;
    std::shared_ptr<OperatorHotkeyController> hotkeys =
        OperatorHotkeyController::create(nullptr, std::make_shared<NoGlobalCapture>(), nullptr);
    testing::FakeOperatorHotkeyController hotkeyPort;
    std::vector<std::pair<OperatorHotkeyHostToken, bool>> availability;
    int windowCloses = 0;
    std::shared_ptr<WorkspaceSupervisorWorkspace> supervisor =
        std::make_shared<ApplicationSupervisorWorkspace>();
    ProgramWindow window;
    std::unique_ptr<ApplicationAuthenticatedClientHost> host;
};

TEST(ApplicationAuthenticatedClientHostFactory, BuildsTheHostOfTheSignInItServes) {
    Fixture f;
    f.startCalling(true);
    f.make(60s);
    EXPECT_EQ(f.host->operatorDestinations().size(), 7u) << "the signed-in profile is a queue admin";
    ASSERT_TRUE(f.host->apiSession());
    EXPECT_EQ(f.host->apiSession()->generation(), 1) << "opened with the sign-in's resolution";
    EXPECT_EQ(f.host->applicationCallingSessionController(), f.calling);
    EXPECT_EQ(f.host->parent(), nullptr);
    EXPECT_EQ(f.host->screen()->services().supervisor, f.supervisor)
        << "the screen shows the supervisor's shell";

    f.parts.harness.scheduler.advance(61s);
    f.parts.harness.flush();
    EXPECT_EQ(f.windowCloses, 1) << "the sign-in's idle action closes the window";
}

TEST(ApplicationAuthenticatedClientHostFactory, ALogoutTheHostAsksForReachesTheCallingSession) {
    Fixture f;
    f.startCalling(true);
    f.make();
    f.host->handlePresenceExhausted();
    f.parts.harness.flush();
    EXPECT_EQ(f.parts.logouts.size(), 1u) << "the manager agent's registration stop ran";
}

TEST(ApplicationAuthenticatedClientHostFactory, AMandatoryStatusFailureDuringACallSignsOutAfterTheLastCall) {
    Fixture f;
    f.signIntoCalling();
    f.make();
    const CallId call = f.parts.harness.incomingCall(u"c1"_s);
    f.flush();
    ASSERT_FALSE(f.session().callingController().viewState().calls.empty());

    f.host->handleMandatoryOperatorStatusFailure(u"postCall"_s, u"operator.status_failed"_s);
    f.flush();
    EXPECT_TRUE(f.parts.logouts.empty()) << "not while the call is live";

    f.parts.harness.farEndHangsUp(call);
    f.flush();
    EXPECT_EQ(f.parts.logouts.size(), 1u);
}

VexoContentDialog *closeQuestion(Fixture &f) {
    return f.window.findChild<VexoContentDialog *>(WorkspaceHostCloseGuard::dialogKey);
}

TEST(ApplicationAuthenticatedClientHostFactory, ClosingTheWindowDuringACallAsksFirstAndKeepsTheCallOnNo) {
    Fixture f;
    f.signIntoCalling();
    f.make();
    f.window.show();
    f.window.close();
    f.flush();
    EXPECT_EQ(f.window.shutdowns, 1) << "without a call the window closes at once";
    EXPECT_FALSE(closeQuestion(f));

    f.parts.harness.incomingCall(u"c1"_s);
    f.parts.harness.incomingCall(u"c2"_s);
    f.flush();
    f.window.close();
    f.flush();
    EXPECT_EQ(f.window.shutdowns, 1) << "held back while calls are live";
    VexoContentDialog *question = closeQuestion(f);
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->isVisible());
    EXPECT_EQ(question->titleLabel()->text(), u"Закрыть приложение?"_s);
    auto *message = question->findChild<QLabel *>(u"vexo-close-during-call-message"_s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), u"Идут звонки: 2. Если закрыть окно, все они будут завершены."_s);
    EXPECT_EQ(question->cancelButton()->accessibleName(), u"Остаться"_s);
    EXPECT_EQ(question->confirmButton()->accessibleName(), u"Закрыть"_s);
    EXPECT_EQ(question->focusWidget(), question->cancelButton()) << "Enter keeps the calls";

    f.window.close();
    f.flush();
    EXPECT_EQ(f.window.findChildren<VexoContentDialog *>().size(), 1) << "one question at a time";

    QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
    f.flush();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.window.shutdowns, 1) << "\"Остаться\" keeps the window";
    EXPECT_FALSE(closeQuestion(f));
    EXPECT_EQ(f.session().callingController().viewState().calls.size(), 2u) << "and the calls";

    for (const bool escape : {true, false}) {
        f.window.close();
        f.flush();
        question = closeQuestion(f);
        ASSERT_TRUE(question);
        if (escape) {
            QTest::keyClick(question, Qt::Key_Escape);
        } else {
            QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
        }
        f.flush();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(f.window.shutdowns, escape ? 1 : 2) << (escape ? "Esc keeps it" : "\"Закрыть\" closes it");
        EXPECT_FALSE(closeQuestion(f));
    }
}

TEST(ApplicationAuthenticatedClientHostFactory, AHostThatIsGoneWithdrawsItsCloseQuestion) {
    Fixture f;
    f.signIntoCalling();
    f.make();
    f.parts.harness.incomingCall(u"c1"_s);
    f.flush();
    f.window.close();
    f.flush();
    QPointer<VexoContentDialog> question = closeQuestion(f);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->findChild<QLabel *>(u"vexo-close-during-call-message"_s)->text(),
              u"Идёт звонок. Если закрыть окно, звонок будет завершён."_s);

    f.host.reset();
    f.flush();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(question) << "signed out, nothing is left to ask about";
    f.window.close();
    EXPECT_EQ(f.window.shutdowns, 1) << "and the close goes on at once";
}

TEST(ApplicationAuthenticatedClientHostFactory, RefusesASignInWithoutAProfile) {
    Fixture f;
    f.profile.reset();
    EXPECT_THROW(f.factory()(f.inputs()), StateError);
}

const ClientOperatorDirectoryTarget withoutNumber{.id = u"f1"_s, .title = u"Склад"_s};
const ClientOperatorDirectoryTarget bob{.id = u"u-2"_s, .title = u"Боб"_s, .number = u" 2002 "_s};
const ClientOperatorDirectoryTarget colleague{
    .id = u"op_7"_s, .title = u"Анна Смирнова"_s, .number = u"2007"_s, .departmentId = u" sales "_s};
const ClientOperatorDirectoryTarget groupNumber{.kind = ClientOperatorDirectoryTargetKind::groupNumber,
                                                .id = u"g1"_s,
                                                .title = u"Поддержка"_s,
                                                .number = u"500"_s,
                                                .departmentId = u"sales"_s};

CallingFailure refusal() {
    return CallingFailure(u"call.start_failed"_s, CallingFailureKind::rejected, u"Refused by the test."_s,
                          true);
}

TEST(ApplicationAuthenticatedClientHostCalling, TheCallActionDialsTheTrimmedNumberOrSaysWhyNot) {
    Fixture f;
    f.signIntoCalling();
    f.make();

    f.host->directoryActions().call(withoutNumber).ignore();
    f.flush();
    EXPECT_EQ(f.codes(), QStringList{u"operator.directory.call_unavailable"_s});
    EXPECT_EQ(f.lastMessage(), u"Для выбранной записи не указан номер телефона."_s);

    f.host->directoryActions().call(bob).ignore();
    f.flush();
    const QStringList dialled = f.parts.harness.commands(u"startOutgoingCall"_s);
    ASSERT_EQ(dialled.size(), 1);
    EXPECT_TRUE(dialled[0].contains(u"2002"_s)) << dialled[0].toStdString();
    EXPECT_FALSE(dialled[0].contains(u" 2002"_s));
    EXPECT_EQ(f.codes().size(), 1);
}

TEST(ApplicationAuthenticatedClientHostCalling, ThePreviewOffersCallingOnlyWithANumber) {
    Fixture f;
    f.signIntoCalling();
    f.make();

    f.host->directoryActions().preview(withoutNumber);
    ASSERT_TRUE(f.overlay.snapshot().visible);
    EXPECT_EQ(f.overlay.snapshot().title, u"Новый вызов"_s);
    EXPECT_EQ(f.overlay.snapshot().size, QSizeF(360, 250));
    EXPECT_EQ(f.overlay.snapshot().tone, VexoCallOverlayTone::accent);
    auto empty = std::dynamic_pointer_cast<const VexoCallPreviewOverlayData>(f.overlay.snapshot().data);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->canCall);

    f.host->directoryActions().preview(bob);
    auto offered = std::dynamic_pointer_cast<const VexoCallPreviewOverlayData>(f.overlay.snapshot().data);
    ASSERT_TRUE(offered);
    EXPECT_TRUE(offered->canCall);
    EXPECT_EQ(offered->subtitle, u"2002"_s);
    offered->onCall();
    f.flush();
    EXPECT_FALSE(f.overlay.snapshot().visible);
    EXPECT_EQ(f.parts.harness.commands(u"startOutgoingCall"_s).size(), 1);
}

TEST(ApplicationAuthenticatedClientHostCalling, ThePreviewGoesWithTheHostButAnotherOverlayStays) {
    Fixture f;
    f.signIntoCalling();
    f.make();
    f.host->directoryActions().preview(bob);
    ASSERT_TRUE(f.overlay.snapshot().visible);
    f.host->dispose();
    EXPECT_FALSE(f.overlay.snapshot().visible) << "no colleague of the last user over the sign-in view";

    f.make();
    f.host->directoryActions().preview(bob);
    const auto other = std::make_shared<VexoCallPreviewOverlayData>();
    f.overlay.show({.data = other, .title = u"Входящий вызов"_s});
    f.host->dispose();
    EXPECT_TRUE(f.overlay.snapshot().visible) << "what the host did not show is not its to hide";
    EXPECT_EQ(f.overlay.snapshot().data, other);
}

TEST(ApplicationAuthenticatedClientHostCalling, ListeningInOpensThePreviewForAColleagueOfASpyDepartmentOnly) {
    Fixture f;
    f.signIntoCalling();
    f.make();
    ASSERT_TRUE(f.host->spyController());

    f.host->directoryActions().listenIn(groupNumber).ignore();
    EXPECT_EQ(f.lastMessage(), u"Для выбранного пользователя прослушивание недоступно."_s);
    EXPECT_FALSE(f.overlay.snapshot().visible);

    f.host->directoryActions().listenIn(colleague).ignore();
    f.flush();
    ASSERT_TRUE(f.overlay.snapshot().visible);
    EXPECT_EQ(f.overlay.snapshot().title, u"Суфлирование"_s);
    EXPECT_EQ(f.overlay.snapshot().size, QSizeF(460, 430));
    auto preview =
        std::dynamic_pointer_cast<const ClientOperatorSpyPreviewOverlayData>(f.overlay.snapshot().data);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->controller, f.host->spyController());
    EXPECT_EQ(f.host->spyController()->state().phase(), ClientOperatorSpyPhase::preview);

    f.overlay.requestClose();
    EXPECT_EQ(f.host->spyController()->state().phase(), ClientOperatorSpyPhase::idle);
    EXPECT_FALSE(f.overlay.snapshot().visible);
    EXPECT_EQ(f.codes().size(), 1);
}

TEST(ApplicationAuthenticatedClientHostCalling, ASecondListenInWhileConnectingIsRefused) {
    Fixture f;
    f.signIntoCalling();
    f.make();
    f.host->directoryActions().listenIn(colleague).ignore();
    f.flush();
    f.parts.harness.runtime.holdNext(u"startOutgoingCall"_s);
    f.host->spyController()->start().ignore();
    f.flush();
    ASSERT_EQ(f.host->spyController()->state().phase(), ClientOperatorSpyPhase::connecting);
    EXPECT_FALSE(f.overlay.snapshot().visible) << "the preview makes way for the call";

    f.host->directoryActions().listenIn(colleague).ignore();
    EXPECT_EQ(f.codes(), QStringList{u"operator.directory.spy_unavailable"_s});
    EXPECT_EQ(f.lastMessage(), u"Прослушивание уже запускается или активно."_s);
    f.parts.harness.runtime.release(u"startOutgoingCall"_s);
    f.flush();
}

TEST(ApplicationAuthenticatedClientHostCalling, AFailedListenInStartDoesNotKeepPollingUnseen) {
    Fixture f;
    f.signIntoCalling();
    f.make();
    f.host->directoryActions().listenIn(colleague).ignore();
    f.flush();
    const auto requestsBefore = f.monitorCalls->requests().size();

    f.parts.harness.runtime.failNext(u"startOutgoingCall"_s, refusal());
    f.host->spyController()->start().ignore();
    f.flush();
    EXPECT_FALSE(f.overlay.snapshot().visible);
    EXPECT_EQ(f.host->spyController()->state().phase(), ClientOperatorSpyPhase::idle)
        << "a preview nobody sees is closed";
    f.parts.harness.scheduler.advance(ClientOperatorSpyController::refreshInterval * 3);
    f.flush();
    EXPECT_EQ(f.monitorCalls->requests().size(), requestsBefore);
    EXPECT_EQ(f.codes(), QStringList{u"operator.spy.start_failed"_s});
}

TEST(ApplicationAuthenticatedClientHostCalling, ACallingSessionThatStartsAfterTheHostGetsItsWorkflowAndSos) {
    Fixture f;
    f.make();
    EXPECT_FALSE(f.host->callWorkflow());
    f.signIntoCalling();
    EXPECT_TRUE(f.host->callWorkflow());
    EXPECT_TRUE(f.host->sosController());
    EXPECT_TRUE(f.host->hotkeyRuntime());
}

TEST(ApplicationAuthenticatedClientHostCalling,
     EachCallingSessionGetsItsWorkflowSosAndListenInWhileTheChatStays) {
    Fixture f;
    f.signIntoCalling();
    f.make();
    ASSERT_TRUE(f.host->callWorkflow());
    ASSERT_TRUE(f.host->sosController());
    EXPECT_EQ(f.host->sosController()->recipientId(), u"m-1"_s);
    const auto firstWorkflow = f.host->callWorkflow();
    const auto firstSpy = f.host->spyController();

    auto next = std::make_shared<ApplicationCallingSessionController>(
        ApplicationCallingSessionControllerOptions{.displayVersion = u"2.0.0"_s,
                                                   .agentId = u"agent-7"_s,
                                                   .settingsPath = {},
                                                   .parts = f.parts.parts()});
    next->startApplicationScope({}, FakeCallingSessionParts::runtimeConfiguration(), {}, f.center, {}, {})
        .ignore();
    f.flush();
    auto inputs = f.host->inputs();
    inputs.callingSessionController = next;
    f.host->updateInputs(inputs);
    f.flush();
    EXPECT_NE(f.host->callWorkflow(), firstWorkflow);
    EXPECT_NE(f.host->spyController(), firstSpy);
    EXPECT_TRUE(f.host->sosController());
    const auto token = f.host->hotkeyHostToken();
    EXPECT_EQ(f.availability, (std::vector<std::pair<OperatorHotkeyHostToken, bool>>{
                                  {token, true}, {token, false}, {token, true}}))
        << "the hotkeys get the new session's runtime, reported only on change";

    auto supervisorOnly = f.host->inputs();
    supervisorOnly.accessPolicy = {false, true, false};
    f.host->updateInputs(supervisorOnly);
    f.flush();
    EXPECT_FALSE(f.host->callWorkflow());
    EXPECT_FALSE(f.host->sosController());
    EXPECT_FALSE(f.host->hotkeyRuntime());
    EXPECT_EQ(f.availability.back(), std::pair(token, false));
    f.host.reset();
    next->close().ignore();
    f.flush();
}

TEST(ApplicationAuthenticatedClientHostCalling,
     ASupervisorsStatusChangeGoesThroughTheCurrentSessionAndItsAnswerIsTold) {
    Fixture f;
    f.access = {true, true, false};
    f.signIntoCalling();
    f.make();
    ASSERT_TRUE(f.host->supervisorStatus());
    const auto command = SupervisorUserStatusCommand::create(u"op_7"_s, SupervisorUserStatus::onBreak);

    auto stale = f.host->changeSupervisorUserStatus(7, command);
    f.flush();
    ASSERT_TRUE(stale.hasValue());
    ASSERT_TRUE(stale.value().isFailure());
    EXPECT_EQ(stale.value().failure().code(), u"supervisor.status_session_unavailable"_s);

    auto changing = f.host->changeSupervisorUserStatus(1, command);
    f.flush();
    ASSERT_TRUE(changing.hasValue());
    ASSERT_TRUE(changing.value().isSuccess());
    EXPECT_EQ(f.departments->asked, QStringList{u"op_7"_s});
    const auto pending = f.host->supervisorStatus()->pendingRequestIds();
    ASSERT_EQ(pending.size(), 1u);

    f.parts.harness.receiveMessage(
        uR"({"action":"AnsweredChangeStatus","message_id":"ack-1","body":" COMPLETED ","managerId":"u-1",)"
        uR"("operatorId":"op_7","requestId":"%1"})"_s.arg(pending[0]),
        testing::ReceivedMessage{.from = u"sip:op_7@pbx.example"_s});
    f.flush();
    EXPECT_EQ(f.codes(), QStringList{u"supervisor.status_change_acknowledged"_s});
    EXPECT_EQ(f.lastMessage(), u"Оператор «op_7» ответил на смену статуса: COMPLETED."_s);
}

TEST(ApplicationAuthenticatedClientHostCalling, NoStatusCoordinatorWithoutBothWorkspaces) {
    for (const ApplicationAccessPolicy access :
         {ApplicationAccessPolicy{true, false, false}, ApplicationAccessPolicy{false, true, false}}) {
        Fixture f;
        f.access = access;
        f.signIntoCalling();
        f.make();
        EXPECT_FALSE(f.host->supervisorStatus());
        EXPECT_EQ(static_cast<bool>(f.host->callWorkflow()), access.operator_());
        EXPECT_EQ(static_cast<bool>(f.host->spyController()), access.operator_());
        EXPECT_EQ(f.host->sipRecovery() != nullptr, access.operator_());
    }
}

}  // namespace
}  // namespace vexo
