// The calling session as the application runs it (the SIP worker on a thread of its own, the client
// on the Qt loop) at a real Kamailio over ws; only the media engine is a fake, one that writes SDP
// real peers accept.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "apps/vexo/calling_session/application_calling_session_controller.h"
#include "apps/vexo/calling_session/application_operator_sip_recovery_coordinator.h"
#include "apps/vexo/session/application_microphone_test_controller.h"
#include "apps/vexo/session/vexo_microphone_test_backend.h"
#include "client_operator/status/client_operator_status_controller.h"
#include "client_operator/testing/fake_operator_status_repository.h"
#include "platform/async/qt_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "testing/kamailio/kamailio_test.h"
#include "testing/sipp/sipp_process.h"
#include "testing/support/event_loop_wait.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/testing/fake_incoming_call_ringer.h"
#include "vexo_calling/contracts/testing/fake_peer_rtc_media_engine.h"
#include "vexo_calling/runtime/isolate_calling_runtime.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_webrtc/testing/scripted_webrtc_plugin.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using vexo::testing::KamailioServer;

bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound = 20s) {
    return vexo::testing::runUntil(condition, bound);
}

template <class T>
std::string outcome(const async::Future<T> &future) {
    return async::testing::outcomeText(future).toStdString();
}

// Plays nothing: the check under test is stopped before anything would play.
class SilentRecordingPlayer final : public ApplicationMicrophoneRecordingPlayer {
public:
    async::Future<void> play(QByteArray) override { return async::Future<void>::completed(); }
    async::Future<void> stop() override { return async::Future<void>::completed(); }
    async::Future<void> dispose() override {
        completions_.close().ignore();
        positions_.close().ignore();
        return async::Future<void>::completed();
    }
    async::Stream<audio::PlaybackCompleted> completions() const override { return completions_.stream(); }
    async::Stream<std::optional<async::Duration>> positions() const override { return positions_.stream(); }

private:
    async::StreamController<audio::PlaybackCompleted> completions_;
    async::StreamController<std::optional<async::Duration>> positions_;
};

class CallingSessionAtKamailioTest : public vexo::testing::KamailioTest {
protected:
    ~CallingSessionAtKamailioTest() override {
        coordinator_.reset();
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

    ClientRuntimeConfiguration configuration(int maxAttempts = 5, std::chrono::seconds expires = 600s) {
        return ClientRuntimeConfiguration({.apiUri = QUrl(QStringLiteral("http://127.0.0.1:9")),
                                           .sipUri = QUrl(kamailio().wsUri()),
                                           .domain = KamailioServer::domain(),
                                           .registrationExpires = expires,
                                           .recovery = {.sipRecoveryMaxAttempts = maxAttempts,
                                                        .initialDelay = 100ms,
                                                        .maxDelay = 100ms,
                                                        .jitterRatio = 0}});
    }

    // The application scope with a recording logout action, then the user activated on it.
    ApplicationCallingSession &start(const QString &user, int maxAttempts = 5,
                                     std::chrono::seconds expires = 600s) {
        controller_ = std::make_shared<ApplicationCallingSessionController>(
            ApplicationCallingSessionControllerOptions{.debugMode = false,
                                                       .displayVersion = QStringLiteral("2.0.0"),
                                                       .agentId = QStringLiteral("agent-7"),
                                                       .settingsPath = {},
                                                       .parts = parts()});
        auto started = controller_->startApplicationScope(
            {}, configuration(maxAttempts, expires), {}, center_, {}, [this]() -> async::Future<void> {
                logouts_.push_back(
                    controller_->snapshot().session->callingClient()->snapshot().registration().state);
                if (failLogout_)
                    return async::Future<void>::failed(StateError(QStringLiteral("still signed in")));
                return async::Future<void>::completed();
            });
        EXPECT_TRUE(runUntil([&] { return started.isCompleted(); })) << "application scope";
        EXPECT_TRUE(started.hasValue()) << outcome(started);
        auto &session = *controller_->snapshot().session;
        confirmations_ = session.confirmations().listen(
            [this](const ApplicationSipRegistrationConfirmed &c) { revisions_.push_back(c.revision); });
        registeredRevisions_ = session.callingClient()->events().listen([this](const CallingEvent &event) {
            if (const auto *r = std::get_if<RegistrationChangedEvent>(&event);
                r && r->current.state == RegistrationState::registered)
                eventRevisions_.push_back(r->revision);
        });
        activated_ =
            controller_->activate({}, configuration(maxAttempts, expires),
                                  {.login = user, .password = KamailioServer::user(user).password}, {},
                                  center_, OperatorProfile({.userId = QStringLiteral("user-") + user}));
        EXPECT_TRUE(runUntil([&] { return activated_.isCompleted(); }, 30s)) << "activation";
        return session;
    }

    std::vector<VexoNotification> notifications() const {
        auto list = center_.snapshot().notifications();
        std::reverse(list.begin(), list.end());  // oldest first
        return list;
    }
    QStringList codes() const {
        QStringList found;
        for (const auto &n : notifications()) found << n.code();
        return found;
    }
    QStringList diagnostics() const {
        QStringList found;
        for (const auto &d : controller_->snapshot().session->diagnosticsController().value().diagnostics)
            found << d.message;
        return found;
    }

    // The operator's status controller over the fake repository, and a coordinator made paused.
    void coordinate() {
        statusRepository_ = std::make_shared<FakeOperatorStatusRepository>();
        statusController_ =
            std::make_unique<ClientOperatorStatusController>(scheduler_, ClientOperatorStatusCallbacks{});
        auto attached =
            statusController_->attachRepository(statusRepository_, ClientOperatorStatusRetryPolicy());
        ASSERT_TRUE(runUntil([&] { return attached.isCompleted(); }));
        coordinator_ = std::make_unique<ApplicationOperatorSipRecoveryCoordinator>(
            *controller_->snapshot().session, true, *statusController_);
    }
    int statusLoads() const {
        return statusRepository_->count(FakeOperatorStatusRepository::Operation::loadStatus);
    }

    async::QtScheduler scheduler_;
    VexoNotificationCenter center_{scheduler_};
    std::shared_ptr<ApplicationCallingSessionController> controller_;
    async::Future<void> activated_;
    async::StreamSubscription confirmations_;
    async::StreamSubscription registeredRevisions_;
    std::vector<qint64> revisions_;
    std::vector<qint64> eventRevisions_;
    std::vector<RegistrationState> logouts_;
    bool failLogout_ = false;
    std::shared_ptr<FakeOperatorStatusRepository> statusRepository_;
    std::unique_ptr<ClientOperatorStatusController> statusController_;
    std::unique_ptr<ApplicationOperatorSipRecoveryCoordinator> coordinator_;
};

TEST_F(CallingSessionAtKamailioTest, ActivationRegistersAndTheConfirmationIsReconciledOnceAtResume) {
    auto &session = start(QStringLiteral("alice"));
    ASSERT_TRUE(activated_.hasValue()) << outcome(activated_);
    ASSERT_TRUE(runUntil([&] { return !revisions_.empty(); }));
    EXPECT_EQ(revisions_, eventRevisions_);
    EXPECT_EQ(revisions_.size(), 1u);
    EXPECT_EQ(session.callingController().accountLabel(), QStringLiteral("user-alice"));

    // A heartbeat through the SIP worker lands in the diagnostics panel.
    auto pinged = session.pingRuntime();
    ASSERT_TRUE(runUntil([&] { return pinged.isCompleted(); }));
    EXPECT_TRUE(
        runUntil([&] { return session.diagnosticsController().value().runtime.lastPing.has_value(); }, 2s));
    EXPECT_FALSE(session.diagnosticsController().value().runtime.commandInProgress);

    coordinate();
    const int before = statusLoads();
    auto resumed = coordinator_->resume();
    ASSERT_TRUE(runUntil([&] { return resumed.isCompleted(); }));
    EXPECT_EQ(statusLoads() - before, 1);
}

TEST_F(CallingSessionAtKamailioTest, AKamailioRestartIsRecoveredAnnouncedAndReconciledAgain) {
    start(QStringLiteral("alice"));
    ASSERT_TRUE(activated_.hasValue()) << outcome(activated_);
    coordinate();
    auto resumed = coordinator_->resume();
    ASSERT_TRUE(runUntil([&] { return resumed.isCompleted(); }));
    const int before = statusLoads();

    kamailio().stop();
    ASSERT_TRUE(runUntil([&] { return codes().contains(QStringLiteral("signaling.recovery_started")); }));
    kamailio().start();
    ASSERT_TRUE(runUntil([&] { return codes().contains(QStringLiteral("signaling.recovered")); }, 30s))
        << codes().join(u',').toStdString();
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("signaling.recovery_started"),
                                    QStringLiteral("signaling.recovered")}));
    const auto recovered = notifications().back();
    EXPECT_EQ(recovered.correlationId(), QStringLiteral("sip-recovery-1"));
    EXPECT_TRUE(recovered.details().value(QStringLiteral("attempt")).has_value());
    EXPECT_TRUE(recovered.details().value(QStringLiteral("duration_seconds")).has_value());
    ASSERT_TRUE(runUntil([&] { return revisions_.size() == 2; }));
    EXPECT_EQ(revisions_, eventRevisions_);
    EXPECT_TRUE(runUntil([&] { return statusLoads() - before == 1; })) << statusLoads() - before;
    EXPECT_TRUE(logouts_.empty());
}

TEST_F(CallingSessionAtKamailioTest, ExhaustedRecoveryStopsSipAndLogsOutOnce) {
    start(QStringLiteral("alice"), 2);
    ASSERT_TRUE(activated_.hasValue()) << outcome(activated_);
    kamailio().stop();
    ASSERT_TRUE(runUntil([&] { return !logouts_.empty(); }, 30s)) << codes().join(u',').toStdString();
    EXPECT_TRUE(codes().contains(QStringLiteral("signaling.recovery_exhausted")));
    EXPECT_EQ(logouts_, std::vector<RegistrationState>{RegistrationState::stopped});
    runUntil([] { return false; }, 500ms);
    EXPECT_EQ(logouts_.size(), 1u);
}

TEST_F(CallingSessionAtKamailioTest, ARegistrarRefusalIsForbiddenAndLogsOutWithItsReason) {
    failLogout_ = true;  // its failure names the reason in the diagnostics
    start(QStringLiteral("dave"), 5, 2s);
    ASSERT_TRUE(activated_.hasValue()) << outcome(activated_);
    ASSERT_TRUE(runUntil([&] { return !logouts_.empty(); }, 30s)) << diagnostics().join(u'\n').toStdString();
    EXPECT_TRUE(runUntil(
        [&] {
            return diagnostics().contains(QStringLiteral("Application logout after REGISTER 403 failed."));
        },
        2s))
        << diagnostics().join(u'\n').toStdString();
    const QStringList recorded = diagnostics();
    EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(), [](const QString &d) {
        return d.startsWith(u"SIP recovery policy decision=forbidden");
    }));
}

TEST_F(CallingSessionAtKamailioTest, ACallReachingAliceStopsTheMicrophoneCheck) {
    start(QStringLiteral("alice"));
    ASSERT_TRUE(activated_.hasValue()) << outcome(activated_);
    engine::Engine engine(scheduler_);
    ScriptedWebRtcPlugin plugin(engine);
    // The sample records until it is stopped.
    plugin.edit(QStringLiteral("microphoneRecording.v1.snapshot"),
                [](value::Value reply, const value::MethodCall &) {
                    return withEntry(reply, QStringLiteral("state"), QStringLiteral("recording"));
                });
    ApplicationMicrophoneTestController check(createVexoMicrophoneTestBackend(engine.messenger()),
                                              &controller_->microphoneTestSource(),
                                              std::make_unique<SilentRecordingPlayer>());
    auto started = check.startTest();
    ASSERT_TRUE(runUntil([&] { return check.state().status == ClientMicrophoneTestStatus::recording; }))
        << wireName(check.state().status).toStdString();
    // Without a call the recording goes on.
    runUntil([] { return false; }, 1500ms);
    ASSERT_EQ(check.state().status, ClientMicrophoneTestStatus::recording);

    vexo::testing::SippProcess sipp;
    sipp.start({.scenario = QStringLiteral("uac_cancel.xml"),
                .remote = vexo::testing::SippProcess::addressOf(kamailio()),
                .service = QStringLiteral("alice"),
                .pause = 2s});
    EXPECT_TRUE(runUntil([&] { return check.state().status != ClientMicrophoneTestStatus::recording; }))
        << wireName(check.state().status).toStdString();
    EXPECT_TRUE(controller_->microphoneTestSource().hasLiveCalls(
        *controller_->microphoneTestSource().snapshot().controller));
    EXPECT_FALSE(check.state().canStart);
    auto disposed = check.dispose();
    runUntil([&] { return disposed.isCompleted(); });
    runUntil([&] { return sipp.exitCode().has_value(); }, 10s);
}

}  // namespace
}  // namespace vexo
