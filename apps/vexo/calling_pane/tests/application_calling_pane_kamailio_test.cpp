// The calling pane and the SIP segment as the workspace shows them, over the application calling
// session at a real Kamailio over ws (the SIP worker on a thread of its own, the client on the Qt
// loop) with SIPp as the far end; only the media engine is a fake, one that writes SDP real peers
// accept. Each case also writes what the window showed into the build tree's screenshots folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QVBoxLayout>

#include "apps/vexo/calling_pane/application_calling_pane.h"
#include "apps/vexo/calling_pane/application_sip_status_segment.h"
#include "apps/vexo/calling_session/application_calling_session.h"
#include "apps/vexo/calling_session/application_calling_session_controller.h"
#include "client_operator/status/client_operator_call_workflow.h"
#include "client_operator/status/client_operator_status_controller.h"
#include "client_operator/status/ui/client_operator_post_processing_view.h"
#include "client_operator/testing/fake_operator_status_repository.h"
#include "platform/async/qt_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/kamailio/kamailio_test.h"
#include "testing/sipp/sipp_process.h"
#include "testing/support/event_loop_wait.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/testing/fake_incoming_call_ringer.h"
#include "vexo_calling/contracts/testing/fake_peer_rtc_media_engine.h"
#include "vexo_calling/runtime/isolate_calling_runtime.h"
#include "vexo_calling_overlay/vexo_call_overlay_controller.h"
#include "vexo_calling_overlay/vexo_calling_call_overlay_data.h"
#include "vexo_calling_widget/call_area.h"
#include "vexo_calling_widget/vexo_calling_widget.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using vexo::testing::KamailioServer;
using vexo::testing::SippProcess;

const QString registeredText = QStringLiteral("WSS: connected; SIP: registered");

bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound = 20s) {
    return vexo::testing::runUntil(condition, bound);
}

class CallingPaneAtKamailioTest : public vexo::testing::KamailioTest {
protected:
    ~CallingPaneAtKamailioTest() override {
        delete window_;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (workflow_) workflow_->dispose();
        if (controller_) {
            auto closed = controller_->close();
            EXPECT_TRUE(runUntil([&] { return closed.isCompleted(); }, 30s)) << "controller close";
        }
        if (!kamailio().isRunning()) kamailio().start();  // for the next test of this process
    }

    ApplicationCallingSessionParts parts() {
        return {
            .createRuntime = [] { return std::make_shared<IsolateCallingRuntime>(); },
            .createClient =
                [](VexoCallingAudioSignalsConfiguration,
                   RuntimeCallingClient::DiagnosticCallback onDiagnostic, CallingRuntime &runtime) {
                    return ApplicationCallingClientParts{
                        .client = RuntimeCallingClient::create(
                            [](const RtcMediaEngineConfiguration &) {
                                return std::make_unique<FakePeerRtcMediaEngine>();
                            },
                            std::move(onDiagnostic), std::make_unique<FakeIncomingCallRinger>(), runtime),
                        .updateAudioSignals =
                            [](VexoCallingAudioSignalsConfiguration) {
                                return async::Future<void>::completed();
                            },
                        .attachController = {},
                    };
                },
        };
    }

    ClientRuntimeConfiguration configuration() {
        return ClientRuntimeConfiguration(
            {.apiUri = QUrl(QStringLiteral("http://127.0.0.1:9")),
             .sipUri = QUrl(kamailio().wsUri()),
             .domain = KamailioServer::domain(),
             .registrationExpires = 600s,
             .recovery = {
                 .sipRecoveryMaxAttempts = 20, .initialDelay = 200ms, .maxDelay = 200ms, .jitterRatio = 0}});
    }

    void makeController() {
        controller_ = std::make_shared<ApplicationCallingSessionController>(
            ApplicationCallingSessionControllerOptions{.debugMode = false,
                                                       .displayVersion = QStringLiteral("2.0.0"),
                                                       .agentId = QStringLiteral("agent-7"),
                                                       .settingsPath = {},
                                                       .parts = parts()});
    }

    // The application scope, then alice activated on it.
    void start() {
        auto started = controller_->startApplicationScope({}, configuration(), {}, center_, {},
                                                          [] { return async::Future<void>::completed(); });
        ASSERT_TRUE(runUntil([&] { return started.isCompleted(); })) << "application scope";
        ASSERT_TRUE(started.hasValue()) << async::testing::outcomeText(started).toStdString();
        activateAlice();
    }
    // Alice signed into calling: the session she got.
    std::shared_ptr<ApplicationCallingSession> activateAlice() {
        auto activated =
            controller_->activate({}, configuration(),
                                  {.login = QStringLiteral("alice"),
                                   .password = KamailioServer::user(QStringLiteral("alice")).password},
                                  {}, center_, OperatorProfile({.userId = QStringLiteral("user-alice")}));
        EXPECT_TRUE(runUntil([&] { return activated.isCompleted(); }, 30s)) << "activation";
        EXPECT_TRUE(activated.hasValue()) << async::testing::outcomeText(activated).toStdString();
        return controller_->snapshot().session;
    }

    // The segment on the status area's dark theme above the pane on the softphone's, as the operator
    // workspace lays them out.
    void show(std::shared_ptr<ClientOperatorCallWorkflow> workflow = {}) {
        window_ = new QWidget;
        auto *column = new QVBoxLayout(window_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        segment_ = new ApplicationSipStatusSegment(QStringLiteral("Алиса Петрова"), controller_);
        pane_ = new ApplicationCallingPane(
            {.sessionController = controller_, .callWorkflow = std::move(workflow)});
        // The status area lies on its theme's background, the segment itself draws none.
        auto *statusArea = new QWidget;
        statusArea->setAutoFillBackground(true);
        QPalette palette = statusArea->palette();
        palette.setColor(QPalette::Window, VexoThemeData::defaultDark().colorScheme().background);
        statusArea->setPalette(palette);
        auto *statusRow = new QVBoxLayout(statusArea);
        statusRow->setContentsMargins(8, 4, 8, 4);
        statusRow->addWidget(new VexoThemeScope(VexoThemeData::defaultDark(), segment_));
        column->addWidget(statusArea);
        column->addWidget(new VexoThemeScope(VexoThemeData::defaultSoftphoneDark(), pane_), 1);
        window_->resize(360, 640);
        window_->show();
        runUntil([] { return false; }, 100ms);
    }

    const VexoColorScheme &segmentColors() const { return VexoTheme::of(segment_).colorScheme(); }
    QColor segmentColor() const { return segment_->content()->props().statusColor; }
    VexoCallingStatusKind footerKind() const {
        return controller_->snapshot().session->callingController().viewState().footer.overall;
    }
    std::vector<CallId> displayedCalls() const {
        VexoCallingWidget *console = pane_->callingView();
        return console && console->callArea() ? console->callArea()->displayedCalls() : std::vector<CallId>{};
    }
    const VexoIncomingCallOverlayData *incomingOverlay() const {
        const VexoCallOverlaySnapshot &shown = VexoCallOverlayController::instance().snapshot();
        return shown.visible ? dynamic_cast<const VexoIncomingCallOverlayData *>(shown.data.get()) : nullptr;
    }

    void screenshot(const QString &name) const {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(window_->grab().save(folder + u'/' + name + QStringLiteral(".png")))
            << name.toStdString();
    }

    async::QtScheduler scheduler_;
    VexoNotificationCenter center_{scheduler_};
    std::shared_ptr<ApplicationCallingSessionController> controller_;
    std::shared_ptr<ClientOperatorCallWorkflow> workflow_;
    QWidget *window_ = nullptr;
    ApplicationSipStatusSegment *segment_ = nullptr;
    ApplicationCallingPane *pane_ = nullptr;
};

TEST_F(CallingPaneAtKamailioTest, BeforeTheStartSipIsNotConnectedAndOnceRegisteredTheSegmentIsReady) {
    makeController();
    show();
    ASSERT_NE(segment_->content(), nullptr);
    EXPECT_EQ(segment_->content()->toolTip(), QStringLiteral("SIP не подключён"));
    EXPECT_EQ(segmentColor(), segmentColors().danger);
    EXPECT_EQ(pane_->placeholderText(), QStringLiteral("Подключение телефонии"));
    screenshot(QStringLiteral("pane-placeholder"));

    start();
    ASSERT_TRUE(runUntil([&] { return segment_->content()->toolTip() == registeredText; }))
        << segment_->content()->toolTip().toStdString();
    EXPECT_EQ(segmentColor(), segmentColors().success);
    EXPECT_EQ(segment_->content()->shownLabel(), QStringLiteral("Алиса Петрова"));
    EXPECT_EQ(pane_->placeholder(), nullptr);
    ASSERT_NE(pane_->callingView(), nullptr);
    EXPECT_TRUE(pane_->callingView()->isVisible());
    screenshot(QStringLiteral("pane-registered"));
}

TEST_F(CallingPaneAtKamailioTest, ASignOutAndTheNextSignInKeepTheSessionAndItsConsole) {
    makeController();
    show();
    // Without the application scope the first sign-in makes a session for the user; a sign-out
    // detaches the user from it and the session stays for the next sign-in.
    const auto first = activateAlice();
    ASSERT_TRUE(first);
    ASSERT_TRUE(runUntil([&] { return segment_->content()->toolTip() == registeredText; }));
    const QPointer<VexoCallingWidget> console = pane_->callingView();
    ASSERT_FALSE(console.isNull());

    auto detached = controller_->detachUser();
    ASSERT_TRUE(runUntil([&] { return detached.isCompleted(); }, 30s));
    EXPECT_TRUE(detached.hasValue()) << async::testing::outcomeText(detached).toStdString();
    EXPECT_EQ(controller_->snapshot().session, first);
    EXPECT_TRUE(runUntil([&] { return segment_->content()->toolTip() != registeredText; }))
        << "the registration has stopped";

    EXPECT_EQ(activateAlice(), first);
    ASSERT_TRUE(runUntil([&] { return segment_->content()->toolTip() == registeredText; }));
    EXPECT_EQ(pane_->callingView(), console.data()) << "the same session keeps its console";
    EXPECT_TRUE(pane_->callingView()->isVisible());
}

TEST_F(CallingPaneAtKamailioTest, WhileKamailioIsDownTheSegmentIsInTheWarningColourUntilItRecovers) {
    makeController();
    start();
    show();
    ASSERT_TRUE(runUntil([&] { return segment_->content()->toolTip() == registeredText; }));

    kamailio().stop();
    ASSERT_TRUE(runUntil([&] { return footerKind() == VexoCallingStatusKind::recovering; }))
        << segment_->content()->toolTip().toStdString();
    EXPECT_EQ(segmentColor(), segmentColors().warning);
    EXPECT_NE(segment_->content()->toolTip(), registeredText);
    screenshot(QStringLiteral("segment-recovering"));

    kamailio().start();
    ASSERT_TRUE(runUntil([&] { return segment_->content()->toolTip() == registeredText; }, 30s))
        << segment_->content()->toolTip().toStdString();
    EXPECT_EQ(segmentColor(), segmentColors().success);
}

TEST_F(CallingPaneAtKamailioTest, ACallFromSippIsACardInThePaneAndItsEndIsPostProcessed) {
    makeController();
    start();
    auto repository = std::make_shared<FakeOperatorStatusRepository>();
    ClientOperatorStatusController status(scheduler_, {});
    auto attached = status.attachRepository(repository, ClientOperatorStatusRetryPolicy());
    ASSERT_TRUE(runUntil([&] { return attached.isCompleted(); }));
    auto loaded = status.reconcile(false, false);
    ASSERT_TRUE(runUntil([&] { return loaded.isCompleted(); }));
    workflow_ = std::make_shared<ClientOperatorCallWorkflow>(
        scheduler_, controller_->snapshot().session->callingController(), status,
        QStringLiteral("user-alice"), 75s, ClientOperatorCallWorkflowCallbacks{});
    show(workflow_);
    ASSERT_TRUE(runUntil([&] { return segment_->content()->toolTip() == registeredText; }));

    SippProcess sipp;
    sipp.start({.scenario = QStringLiteral("uac.xml"),
                .remote = SippProcess::addressOf(kamailio()),
                .service = QStringLiteral("alice"),
                .pause = 3s});
    ASSERT_TRUE(runUntil([&] { return incomingOverlay() != nullptr; })) << sipp.report().toStdString();
    incomingOverlay()->onAnswer();
    ASSERT_TRUE(runUntil([&] { return displayedCalls().size() == 1; })) << sipp.report().toStdString();
    VexoCallingWidget *console = pane_->callingView();
    const QString cardKey = QStringLiteral("vexo-call-card-action-") + displayedCalls().front().value();
    QWidget *card = console->findChild<QWidget *>(cardKey);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    runUntil([] { return false; }, 300ms);
    screenshot(QStringLiteral("pane-call"));

    // SIPp hangs up; the body of the same console becomes the post-processing view.
    ASSERT_TRUE(
        runUntil([&] { return workflow_->state().mode == ClientOperatorCallAreaMode::postProcessing; }, 30s))
        << sipp.report().toStdString();
    ASSERT_TRUE(runUntil([&] { return console->postProcessingView() != nullptr; }));
    EXPECT_EQ(pane_->callingView(), console);
    EXPECT_EQ(console->callArea(), nullptr);
    auto *view = dynamic_cast<ClientOperatorPostProcessingView *>(console->postProcessingView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->processingButton()->labelText().startsWith(QStringLiteral("Обработка  01:1")))
        << view->processingButton()->labelText().toStdString();
    runUntil([] { return false; }, 300ms);
    screenshot(QStringLiteral("pane-post-processing"));
    EXPECT_EQ(sipp.waitForExit(20s), 0) << sipp.report().toStdString();

    auto finished = workflow_->finishPostProcessing();
    ASSERT_TRUE(runUntil([&] { return console->callArea() != nullptr; }));
    EXPECT_EQ(console->postProcessingView(), nullptr);
    finished.ignore();
    delete window_;
    window_ = nullptr;
    workflow_->dispose();
    workflow_.reset();
}

}  // namespace
}  // namespace vexo
