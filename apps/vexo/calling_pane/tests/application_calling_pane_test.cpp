#include "apps/vexo/calling_pane/application_calling_pane.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "apps/vexo/calling_pane/application_sip_status_segment.h"
#include "apps/vexo/calling_session/application_calling_session_controller.h"
#include "apps/vexo/calling_session/testing/fake_calling_session_parts.h"
#include "client_operator/spy/client_operator_spy_controller.h"
#include "client_operator/spy/client_operator_spy_state.h"
#include "client_operator/spy/ui/client_operator_spy_calling_view.h"
#include "client_operator/status/client_operator_call_workflow.h"
#include "client_operator/status/client_operator_status_controller.h"
#include "client_operator/status/ui/client_operator_post_processing_view.h"
#include "client_operator/testing/fake_monitor_calls_repository.h"
#include "client_operator/testing/fake_operator_status_repository.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_widget/call_area.h"
#include "vexo_calling_widget/dial_pad.h"
#include "vexo_calling_widget/vexo_calling_widget.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using testing::FakeCallingSessionParts;

// Holds one snapshot; loads nothing.
class StillDirectory : public DirectoryRepository {
public:
    DirectorySnapshot snapshot() const override { return {}; }
    async::Stream<DirectorySnapshot> snapshots() const override { return snapshots_.stream(); }
    async::Future<VexoClientResult<DirectorySnapshot>> load(DirectoryLoadRequest) override {
        co_return VexoClientSuccess(DirectorySnapshot());
    }
    std::optional<DirectoryUser> findUser(const DirectoryLookup &) const override { return {}; }
    std::optional<DirectoryQueue> findQueue(const DirectoryLookup &) const override { return {}; }
    std::optional<DirectoryCustomer> findCustomer(const DirectoryCustomerKey &) const override { return {}; }
    async::Future<void> close() override { co_return; }

private:
    async::StreamController<DirectorySnapshot> snapshots_;
};
using Session = std::shared_ptr<ApplicationCallingSession>;

class ApplicationCallingPaneTest : public ::testing::Test {
protected:
    ApplicationCallingPaneTest() {
        ApplicationCallingSessionControllerOptions options{.displayVersion = QStringLiteral("2.0.0"),
                                                           .agentId = QStringLiteral("agent-7"),
                                                           .settingsPath = {},
                                                           .parts = parts.parts()};
        // Each start waits for the test to hand it a session or an error.
        options.applicationScopeFactory = [this](ApplicationScopeSessionRequest) {
            pendingStart.emplace(parts.harness.scheduler);
            return pendingStart->future();
        };
        controller = std::make_shared<ApplicationCallingSessionController>(std::move(options));
        parts.harness.flush();
        // Made before anything animates: making one runs the scheduler until idle.
        for (int i = 0; i < 2; ++i) sessions.push_back(parts.start(true));
        auto activated = parts.activate(*sessions[0], QStringLiteral("alice"));
        activated.ignore();
    }
    ~ApplicationCallingPaneTest() override {
        scope.reset();
        settle();
        controller->close().ignore();
        parts.harness.scheduler.runUntilIdle();
        for (auto &made : sessions) made->close().ignore();
        parts.harness.scheduler.runUntilIdle();
    }

    void show(ApplicationCallingPane::Props props) {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        props.sessionController = controller;
        pane = new ApplicationCallingPane(std::move(props));
        segment = new ApplicationSipStatusSegment(QStringLiteral("Алиса Петрова"), controller);
        column->addWidget(segment);
        column->addWidget(pane, 1);
        scope = std::make_unique<VexoThemeScope>(VexoThemeData::defaultSoftphoneDark(), holder);
        scope->resize(420, 640);
        scope->show();
        settle();
    }
    void settle() {
        parts.harness.flush();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    async::Future<void> start() {
        auto started = controller->startApplicationScope({}, FakeCallingSessionParts::runtimeConfiguration(),
                                                         {}, center, {}, parts.logoutAction());
        settle();
        return started;
    }
    Session give(int which = 0) {
        const Session session = sessions[which];
        pendingStart->complete(session);
        settle();
        return session;
    }
    const VexoColorScheme &colors() const { return VexoTheme::of(segment).colorScheme(); }

    FakeCallingSessionParts parts;
    VexoNotificationCenter center{parts.harness.scheduler};
    std::shared_ptr<ApplicationCallingSessionController> controller;
    std::optional<async::Completer<Session>> pendingStart;
    std::vector<Session> sessions;
    std::unique_ptr<VexoThemeScope> scope;
    ApplicationCallingPane *pane = nullptr;
    ApplicationSipStatusSegment *segment = nullptr;
};

TEST_F(ApplicationCallingPaneTest, BeforeTheStartThePaneWaitsAndTheSegmentSaysSipIsNotConnected) {
    show({});
    ASSERT_NE(pane->placeholder(), nullptr);
    EXPECT_EQ(pane->callingView(), nullptr);
    EXPECT_EQ(pane->placeholderText(), QStringLiteral("Подключение телефонии"));
    EXPECT_FALSE(pane->placeholderRing()->isVisible());
    ASSERT_NE(segment->content(), nullptr);
    EXPECT_EQ(segment->content()->props().statusText, QStringLiteral("SIP не подключён"));
    EXPECT_EQ(segment->content()->props().statusColor, colors().danger);
    EXPECT_EQ(segment->content()->toolTip(), QStringLiteral("SIP не подключён"));
    EXPECT_EQ(segment->content()->shownLabel(), QStringLiteral("Алиса Петрова"));
}

TEST_F(ApplicationCallingPaneTest, AFailedStartSaysSoAndANewStartShowsTheRingAgain) {
    show({});
    auto first = start();
    EXPECT_TRUE(pane->placeholderRing()->isVisible());
    EXPECT_TRUE(pane->placeholderRing()->isAnimating());
    EXPECT_EQ(segment->content()->props().statusText, QStringLiteral("Подключение SIP"));
    EXPECT_EQ(segment->content()->props().statusColor, colors().warning);

    pendingStart->completeError(std::make_exception_ptr(StateError(QStringLiteral("no worker"))));
    settle();
    first.ignore();
    EXPECT_FALSE(pane->placeholderRing()->isVisible());
    EXPECT_EQ(pane->placeholderText(), QStringLiteral("Телефония не подключена"));
    EXPECT_EQ(segment->content()->props().statusText, QStringLiteral("SIP не подключён"));

    auto second = start();
    EXPECT_TRUE(pane->placeholderRing()->isVisible());
    EXPECT_EQ(pane->placeholderText(), QStringLiteral("Подключение телефонии"));
    give();
    EXPECT_EQ(pane->placeholder(), nullptr);
    ASSERT_NE(pane->callingView(), nullptr);
    EXPECT_TRUE(pane->callingView()->isVisible());
}

TEST_F(ApplicationCallingPaneTest, ARegisteredSessionIsReadyAndItsLinesAreTheTooltip) {
    show({});
    auto started = start();
    give();
    ASSERT_NE(segment->footerStatus(), nullptr);
    EXPECT_TRUE(segment->footerStatus()->isSubscribed());
    EXPECT_EQ(segment->content()->props().statusColor, colors().success);
    EXPECT_EQ(segment->content()->toolTip(), QStringLiteral("WSS: connected; SIP: registered"));
    EXPECT_EQ(segment->content()->shownLabel(), QStringLiteral("Алиса Петрова"));

    parts.harness.runtime.pushConnectionState(SignalingConnectionState::reconnecting);
    settle();
    EXPECT_EQ(segment->content()->props().statusColor, colors().warning);
}

TEST_F(ApplicationCallingPaneTest, TheFooterStatusMovesToAnotherSessionsControllerAndKeepsItsLabel) {
    auto scope = std::make_unique<VexoThemeScope>(
        VexoThemeData::defaultDark(), new CallingFooterStatus(QStringLiteral("Алиса Петрова"), sessions[0]));
    auto *footer = scope->findChild<CallingFooterStatus *>();
    scope->resize(240, 40);
    scope->show();
    settle();
    const VexoCallingViewState registered = sessions[0]->callingController().viewState();
    EXPECT_EQ(footer->content()->toolTip(), sipStatusText(registered.footer));

    footer->setSession(sessions[1]);
    settle();
    EXPECT_TRUE(footer->isSubscribed());
    const VexoCallingViewState other = sessions[1]->callingController().viewState();
    EXPECT_EQ(footer->content()->toolTip(), sipStatusText(other.footer));
    EXPECT_EQ(footer->content()->props().statusColor,
              sipStatusColor(other.footer.overall, VexoThemeData::defaultDark().colorScheme()));
    EXPECT_EQ(footer->content()->shownLabel(), QStringLiteral("Алиса Петрова"));

    footer->setSession(sessions[1]);
    EXPECT_TRUE(footer->isSubscribed());
}

TEST_F(ApplicationCallingPaneTest, ALongNameIsCutToTwoLines) {
    SipStatusContent content(
        {.label = QString(40, u'ж') + u' ' + QString(40, u'ш') + u' ' + QString(40, u'щ'),
         .statusColor = Qt::red,
         .statusText = QStringLiteral("WSS: connected; SIP: registered")});
    content.resize(160, 40);
    content.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QStringList lines = content.shownLabel().split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    EXPECT_EQ(content.toolTip(), QStringLiteral("WSS: connected; SIP: registered"));
}

TEST_F(ApplicationCallingPaneTest, FooterKindsHaveTheirColours) {
    const VexoColorScheme scheme = VexoThemeData::defaultDark().colorScheme();
    struct Case {
        VexoCallingStatusKind kind;
        QColor colour;
    };
    for (const Case &c :
         std::initializer_list<Case>{{VexoCallingStatusKind::ready, scheme.success},
                                     {VexoCallingStatusKind::connecting, scheme.warning},
                                     {VexoCallingStatusKind::recovering, scheme.warning},
                                     {VexoCallingStatusKind::failed, scheme.danger},
                                     {VexoCallingStatusKind::stopped, scheme.textSecondary}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(sipStatusColor(c.kind, scheme), c.colour);
    }
}

TEST_F(ApplicationCallingPaneTest, PostProcessingReplacesTheCallAreaAndDialPadAndFollowsTheCountdown) {
    using namespace std::chrono_literals;
    auto repository = std::make_shared<FakeOperatorStatusRepository>();
    ClientOperatorStatusController status(parts.harness.scheduler, {});
    auto attached = status.attachRepository(repository, ClientOperatorStatusRetryPolicy());
    settle();
    auto loaded = status.reconcile(false, false);
    settle();
    VexoCallingController &calling = sessions[0]->callingController();
    auto workflow = std::make_shared<ClientOperatorCallWorkflow>(parts.harness.scheduler, calling, status,
                                                                 QStringLiteral("user-alice"), 75s,
                                                                 ClientOperatorCallWorkflowCallbacks{});
    settle();
    show({.callWorkflow = workflow});
    auto started = start();
    give();
    VexoCallingWidget *console = pane->callingView();
    ASSERT_NE(console, nullptr);
    EXPECT_NE(console->callArea(), nullptr);
    EXPECT_NE(console->dialPad(), nullptr);

    auto calling2002 = calling.startOutgoingCall(VexoOutgoingCallIntent::manual(QStringLiteral("2002")));
    settle();
    parts.harness.confirmPendingHolds();
    ASSERT_TRUE(calling2002.hasValue());
    parts.harness.farEndAnswers(calling2002.value());
    settle();
    parts.harness.farEndHangsUp(calling2002.value());
    settle();
    ASSERT_EQ(workflow->state().mode, ClientOperatorCallAreaMode::postProcessing);
    ASSERT_EQ(pane->callingView(), console);
    EXPECT_EQ(console->callArea(), nullptr);
    EXPECT_EQ(console->dialPad(), nullptr);
    auto *view = dynamic_cast<ClientOperatorPostProcessingView *>(console->postProcessingView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->processingButton()->labelText(), QStringLiteral("Обработка  01:15"));
    parts.harness.scheduler.advance(1s);
    settle();
    view = dynamic_cast<ClientOperatorPostProcessingView *>(console->postProcessingView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->processingButton()->labelText(), QStringLiteral("Обработка  01:14"));

    auto finished = workflow->finishPostProcessing();
    settle();
    EXPECT_NE(workflow->state().mode, ClientOperatorCallAreaMode::postProcessing);
    EXPECT_EQ(console->postProcessingView(), nullptr);
    EXPECT_NE(console->callArea(), nullptr);
    EXPECT_NE(console->dialPad(), nullptr);
    scope.reset();
    settle();
    workflow->dispose();
    settle();
}

TEST_F(ApplicationCallingPaneTest, TheListenInViewReplacesTheConsoleOnlyWithADirectory) {
    auto spy = std::make_shared<ClientOperatorSpyController>(
        std::make_shared<VexoClientOperatorSpyCallingPort>(sessions[0]->callingController()),
        std::make_shared<FakeMonitorCallsRepository>(), [](const VexoClientFailure &) {});
    show({.spyController = spy, .directory = std::make_shared<StillDirectory>()});
    auto withoutDirectory = std::make_unique<ApplicationCallingPane>(
        ApplicationCallingPane::Props{.sessionController = controller, .spyController = spy});
    withoutDirectory->show();
    auto started = start();
    give();
    ASSERT_NE(pane->callingView(), nullptr);

    spy->openPreview(ClientOperatorSpyTarget(QStringLiteral("op_7"), QStringLiteral("Анна Смирнова")));
    settle();
    EXPECT_NE(pane->callingView(), nullptr);
    spy->start().ignore();
    settle();
    ASSERT_TRUE(spy->state().callId());
    parts.harness.farEndAnswers(*spy->state().callId());
    settle();
    ASSERT_EQ(spy->state().phase(), ClientOperatorSpyPhase::active);
    EXPECT_EQ(pane->callingView(), nullptr);
    ASSERT_NE(pane->listenInView(), nullptr);
    EXPECT_TRUE(pane->listenInView()->isVisible());
    EXPECT_NE(withoutDirectory->callingView(), nullptr);
    EXPECT_EQ(withoutDirectory->listenInView(), nullptr);

    withoutDirectory.reset();
    scope.reset();
    settle();
    spy->dispose();
    settle();
}

TEST_F(ApplicationCallingPaneTest, TheListenInViewStandsInOnceTheListenInCallIsKnownUntilItHasEnded) {
    using Phase = ClientOperatorSpyPhase;
    struct Case {
        Phase phase;
        bool withCallId;
        bool listenIn;
    };
    for (const Case &c : std::initializer_list<Case>{{Phase::idle, false, false},
                                                     {Phase::preview, false, false},
                                                     {Phase::connecting, false, false},
                                                     {Phase::connecting, true, true},
                                                     {Phase::active, true, true},
                                                     {Phase::ending, true, true},
                                                     {Phase::ending, false, true}}) {
        SCOPED_TRACE(static_cast<int>(c.phase) * 10 + int(c.withCallId));
        const ClientOperatorSpyState state(
            {.phase = c.phase,
             .callId = c.withCallId ? std::optional<CallId>(CallId(QStringLiteral("s1"))) : std::nullopt});
        EXPECT_EQ(showsListenInView(state), c.listenIn);
    }
}

}  // namespace
}  // namespace vexo
