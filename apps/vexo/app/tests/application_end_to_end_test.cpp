// The application as the program runs it, in this process on the offscreen platform: the real
// start-up with its real services, the real audio plugin and engine, a local Kamailio and the demo
// call centre. Alice signs in through the sign-in view, is registered at Kamailio, and signs out
// again to the sign-in view; bob calls her, she answers in the incoming call's overlay and the two
// hear each other.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "apps/vexo/app/application_root.h"
#include "apps/vexo/app/start_application.h"
#include "apps/vexo/calling_session/application_calling_session_controller.h"
#include "apps/vexo/host/workspace_host_screen.h"
#include "apps/vexo/settings/client_microphone_test_panel.h"
#include "apps/vexo/settings/client_settings_dialog.h"
#include "platform/async/qt_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "plugins/vexo_webrtc/vexo_webrtc_plugin_c_api.h"
#include "runner/host_window_channel.h"
#include "testing/connect-server/connect_test_server.h"
#include "testing/kamailio/kamailio_server.h"
#include "testing/local_peers/local_peers.h"
#include "testing/pulseaudio/pulse_audio_server.h"
#include "testing/sipp/sipp_process.h"
#include "testing/support/event_loop_wait.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_webrtc/vexo_webrtc_native.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound = 30s) {
    return vexo::testing::runUntil(condition, bound);
}

template <class T>
std::string outcome(const async::Future<T> &future) {
    return async::testing::outcomeText(future).toStdString();
}

// The visible control of that key: a screen being replaced may still hold a hidden one of the same
// key until its deferred deletion, and it can come first.
QWidget *shown(QWidget *window, const QString &key) {
    for (auto *widget : window->findChildren<QWidget *>(key))
        if (widget->isVisible()) return widget;
    return nullptr;
}

void saveScreenshot(QWidget *window, const QString &name) {
    QDir().mkpath(QStringLiteral(VEXO_SCREENSHOTS_DIR));
    window->grab().save(QStringLiteral(VEXO_SCREENSHOTS_DIR) + u'/' + name);
}

std::optional<RegistrationState> registration(StartedApplication &app) {
    auto controller = std::dynamic_pointer_cast<ApplicationCallingSessionController>(
        app.sessionResources->callingSessionController());
    if (!controller || !controller->snapshot().session) return std::nullopt;
    const auto &client = controller->snapshot().session->callingClient();
    if (!client) return std::nullopt;
    return client->snapshot().registration().state;
}

// The last half second of the newest call's playout in `folder` is mostly the tone.
bool hearsTone(const QString &folder, double frequency) {
    const auto files = QDir(folder).entryInfoList({u"call-*.s16"_s}, QDir::Files, QDir::Time);
    if (files.isEmpty()) return false;
    const auto sound = testing::RecordedSound::lastOfRawFile(files.front().absoluteFilePath(), 500ms);
    return sound.length() >= 500ms && sound.toneBlockRatio(frequency) >= 0.9;
}

// The bindings of alice's address of record that a query REGISTER finds at Kamailio, as SIPp logged them.
QString bindingsOfAlice(const testing::KamailioServer &kamailio) {
    testing::SippProcess query;
    const auto exit = query.run({.scenario = "query_register.xml",
                                 .remote = testing::SippProcess::addressOf(kamailio),
                                 .user = "alice"});
    EXPECT_EQ(exit, 0) << query.report().toStdString();
    const QString prefix = u"bindings of alice:"_s;
    const QString log = query.traceLog();
    const qsizetype at = log.indexOf(prefix);
    return at < 0 ? u"<not logged>"_s : log.mid(at + prefix.size()).section(u'\n', 0, 0).trimmed();
}

// How often the centre holds the notice with `code`: its notifications' occurrences added up.
int occurrencesOf(const VexoNotificationCenter &center, const QString &code) {
    int count = 0;
    for (const auto &notification : center.snapshot().notifications())
        if (notification.code() == code) count += notification.occurrenceCount();
    return count;
}

int activeCallsOf(StartedApplication &app) {
    auto controller = std::dynamic_pointer_cast<ApplicationCallingSessionController>(
        app.sessionResources->callingSessionController());
    if (!controller || !controller->snapshot().session) return 0;
    int active = 0;
    for (const CallSnapshot &call : controller->snapshot().session->callingClient()->snapshot().calls())
        active += call.state() == CallState::active;
    return active;
}

TEST(ApplicationEndToEnd, AliceSignsInIsRegisteredAndSignsOutToTheSignInView) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    testing::LocalPeers peers(
        {.programPath = QCoreApplication::applicationFilePath(), .dataFolders = {data.path()}});
    ASSERT_NO_THROW(peers.start());

    async::QtScheduler scheduler;
    engine::Engine engine(scheduler);
    VexoWebRtcPluginCApiRegisterWithRegistrar(&engine.registrar());
    HostOperatorHotkeysStandIn hotkeys(engine.registrar().messenger());
    QWidget window;
    window.setWindowTitle(u"Kordel Call Center"_s);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(&window);
    layout->addWidget(content);
    window.resize(1280, 720);
    auto environment = std::make_unique<ApplicationRootEnvironment>(content, scheduler, engine.messenger());

    QElapsedTimer clock;
    clock.start();
    auto starting = startApplication(ApplicationBuildIdentity::of(u"0.1.0"_s, u"0"_s, u""_s, u"vexo"_s),
                                     environment->services());
    window.show();
    ASSERT_TRUE(runUntil([&] { return starting.isCompleted(); })) << "start-up";
    ASSERT_TRUE(starting.hasValue()) << outcome(starting);
    auto app = starting.value();

    ASSERT_TRUE(runUntil([&] { return shown(&window, u"client-operator-login"_s) != nullptr; }));
    const auto signInShown = clock.elapsed();
    saveScreenshot(&window, u"application-sign-in.png"_s);

    auto editor = [&](const QString &key) {
        auto *input = window.findChild<VexoTextInput *>(key);
        return input ? qobject_cast<QLineEdit *>(input->editor()) : nullptr;
    };
    ASSERT_NE(editor(u"client-operator-login"_s), nullptr);
    ASSERT_NE(editor(u"client-operator-password"_s), nullptr);
    const auto &alice = testing::KamailioServer::user(u"alice"_s);
    QTest::keyClicks(editor(u"client-operator-login"_s), alice.name);
    QTest::keyClicks(editor(u"client-operator-password"_s), alice.password);
    auto *signIn = shown(&window, u"client-operator-password-sign-in"_s);
    ASSERT_NE(signIn, nullptr);
    clock.restart();
    QTest::mouseClick(signIn, Qt::LeftButton);

    ASSERT_TRUE(runUntil([&] {
        return app->coordinator->snapshot().phase == ClientAuthPhase::authenticated;
    })) << "sign-in, phase "
        << static_cast<int>(app->coordinator->snapshot().phase) << " "
        << app->coordinator->snapshot().failureMessage.value_or(QString()).toStdString();
    ASSERT_TRUE(runUntil([&] { return registration(*app) == RegistrationState::registered; }))
        << "registration";
    const auto registered = clock.elapsed();
    EXPECT_THAT(bindingsOfAlice(peers.kamailio()).toStdString(), ::testing::HasSubstr("transport=ws"));
    // The program's hotkey channel can register no global hotkeys: the sign-in says so, once.
    const QString hotkeysUnavailable = u"operator.hotkeys.registration_unavailable"_s;
    EXPECT_TRUE(runUntil([&] { return occurrencesOf(*app->center, hotkeysUnavailable) > 0; }, 10s));
    runUntil([] { return false; }, 500ms);
    EXPECT_EQ(occurrencesOf(*app->center, hotkeysUnavailable), 1);
    saveScreenshot(&window, u"application-signed-in.png"_s);
    std::printf("start to the sign-in view: %lld ms; sign-in to registered: %lld ms\n",
                static_cast<long long>(signInShown), static_cast<long long>(registered));

    // The signed-in settings dialog has its microphone test below the sound rows, as signed out.
    auto *settings = shown(&window, WorkspaceHostScreen::settingsKey);
    ASSERT_NE(settings, nullptr);
    QTest::mouseClick(settings, Qt::LeftButton);
    ClientSettingsDialog *dialog = nullptr;
    ASSERT_TRUE(runUntil([&] {
        dialog = window.findChild<ClientSettingsDialog *>(QString::fromLatin1(ClientSettingsDialog::key));
        return dialog != nullptr && dialog->isVisible();
    })) << "settings dialog";
    EXPECT_TRUE(runUntil([&] {
        return shown(&window, QString::fromLatin1(ClientMicrophoneTestPanel::toggleKey)) != nullptr;
    })) << "no microphone test in the signed-in settings";
    saveScreenshot(&window, u"application-signed-in-settings.png"_s);
    const QPointer<ClientSettingsDialog> closing(dialog);
    dialog->cancel();
    ASSERT_TRUE(runUntil([&] { return closing.isNull() || !closing->isVisible(); }))
        << "settings dialog still open";

    auto signOut = app->coordinator->signOut();
    ASSERT_TRUE(runUntil([&] { return signOut.isCompleted(); })) << "sign-out";
    ASSERT_TRUE(runUntil([&] { return shown(&window, u"client-operator-login"_s) != nullptr; }));
    EXPECT_EQ(app->coordinator->snapshot().phase, ClientAuthPhase::signedOut);

    auto shutdown = app->shutdown();
    ASSERT_TRUE(runUntil([&] { return shutdown.isCompleted(); })) << "shutdown";
    EXPECT_TRUE(shutdown.hasValue()) << outcome(shutdown);
    app.reset();
    environment.reset();
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST(ApplicationEndToEnd, BobCallsAliceAndOnceSheAnswersTheyHearEachOther) {
    // The audio plugin's engine captures and plays through this process's private PulseAudio.
    ASSERT_NO_THROW(testing::sharedPulseAudio());
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // Test-audio engines, each reading its settings when it is made: alice's microphone is a 1000 Hz
    // tone, bob's a 700 Hz one, and each call's playout goes to a file of the side's folder.
    const QString alicePlayout = data.filePath(u"alice-playout"_s);
    const QString bobPlayout = data.filePath(u"bob-playout"_s);
    QDir().mkpath(alicePlayout);
    QDir().mkpath(bobPlayout);
    ::setenv("VEXO_WEBRTC_ICE_ADDRESSES", "127.0.0.1", 1);
    ::setenv("VEXO_WEBRTC_TEST_AUDIO", "1000", 1);
    ::setenv("VEXO_WEBRTC_TEST_PLAYOUT_DIR", alicePlayout.toUtf8().constData(), 1);
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    testing::LocalPeers peers(
        {.programPath = QCoreApplication::applicationFilePath(), .dataFolders = {data.path()}});
    ASSERT_NO_THROW(peers.start());

    async::QtScheduler scheduler;
    engine::Engine engine(scheduler);
    VexoWebRtcPluginCApiRegisterWithRegistrar(&engine.registrar());
    HostOperatorHotkeysStandIn hotkeys(engine.registrar().messenger());
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(&window);
    layout->addWidget(content);
    window.resize(1280, 720);
    auto environment = std::make_unique<ApplicationRootEnvironment>(content, scheduler, engine.messenger());
    auto starting = startApplication(ApplicationBuildIdentity::of(u"0.1.0"_s, u"0"_s, u""_s, u"vexo"_s),
                                     environment->services());
    window.show();
    ASSERT_TRUE(runUntil([&] { return starting.isCompleted(); })) << "start-up";
    ASSERT_TRUE(starting.hasValue()) << outcome(starting);
    auto app = starting.value();
    ASSERT_TRUE(runUntil([&] { return shown(&window, u"client-operator-login"_s) != nullptr; }));
    auto editor = [&](const QString &key) {
        return qobject_cast<QLineEdit *>(window.findChild<VexoTextInput *>(key)->editor());
    };
    const auto &alice = testing::KamailioServer::user(u"alice"_s);
    QTest::keyClicks(editor(u"client-operator-login"_s), alice.name);
    QTest::keyClicks(editor(u"client-operator-password"_s), alice.password);
    QTest::mouseClick(shown(&window, u"client-operator-password-sign-in"_s), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return registration(*app) == RegistrationState::registered; }))
        << "registration";
    // The plugin makes its engine on a thread of its own, which reads the test audio settings from
    // the environment: bob's may be set only once alice's engine is made. The plugin describes
    // itself after its start-up.
    VexoWebRtcNative aliceNative(engine.messenger());
    auto described = aliceNative.describeBackend();
    ASSERT_TRUE(runUntil([&] { return described.isCompleted(); })) << "alice's engine";

    // bob: a calling session of his own, as the program builds one, over an engine and plugin of its own.
    ::setenv("VEXO_WEBRTC_TEST_AUDIO", "700", 1);
    ::setenv("VEXO_WEBRTC_TEST_PLAYOUT_DIR", bobPlayout.toUtf8().constData(), 1);
    engine::Engine bobHost(scheduler);
    VexoWebRtcPluginCApiRegisterWithRegistrar(&bobHost.registrar());
    VexoNotificationCenter bobCenter(scheduler);
    auto bob = std::static_pointer_cast<ApplicationCallingSessionController>(
        applicationCallingSessionControllerFactory(bobHost.messenger())(false, u"0.1.0"_s, u"agent-bob"_s,
                                                                        QString()));
    auto activated =
        bob->activate({},
                      ClientRuntimeConfiguration(
                          ClientRuntimeConfiguration::Fields{.apiUri = QUrl(peers.server().h2cBaseUrl()),
                                                             .sipUri = QUrl(peers.kamailio().wsUri()),
                                                             .domain = testing::KamailioServer::domain()}),
                      {.login = u"bob"_s, .password = testing::KamailioServer::user(u"bob"_s).password}, {},
                      bobCenter, OperatorProfile({.userId = u"bob"_s}));
    ASSERT_TRUE(runUntil([&] { return activated.isCompleted(); })) << "bob's session";
    ASSERT_TRUE(activated.hasValue()) << outcome(activated);
    auto bobCalls = [&](CallState state) {
        std::vector<CallId> found;
        for (const CallSnapshot &call : bob->snapshot().session->callingClient()->snapshot().calls())
            if (call.state() == state) found.push_back(call.callId());
        return found;
    };
    auto intent = bob->buildOutgoingCallIntent(u"sip:alice@"_s + testing::KamailioServer::domain());
    ASSERT_TRUE(runUntil([&] { return intent.isCompleted(); }));
    ASSERT_TRUE(intent.hasValue()) << outcome(intent);
    auto calling = bob->snapshot().session->callingController().startOutgoingCall(intent.value());

    ASSERT_TRUE(runUntil([&] { return shown(&window, u"vexo-incoming-answer"_s) != nullptr; }))
        << "the incoming call's overlay";
    QTest::mouseClick(shown(&window, u"vexo-incoming-answer"_s), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !bobCalls(CallState::active).empty(); })) << outcome(calling);
    EXPECT_TRUE(runUntil([&] { return activeCallsOf(*app) == 1; }));
    // Sound both ways: each side's playout holds the other's tone.
    EXPECT_TRUE(runUntil([&] { return hearsTone(alicePlayout, 700.0); })) << "alice hears bob";
    EXPECT_TRUE(runUntil([&] { return hearsTone(bobPlayout, 1000.0); })) << "bob hears alice";
    saveScreenshot(&window, u"application-active-call.png"_s);

    auto hungUp = bob->snapshot().session->callingClient()->hangup(bobCalls(CallState::active).front());
    ASSERT_TRUE(runUntil([&] { return bobCalls(CallState::active).empty(); })) << outcome(hungUp);
    auto signOut = app->coordinator->signOut();
    ASSERT_TRUE(runUntil([&] { return signOut.isCompleted(); })) << "sign-out";
    ASSERT_TRUE(runUntil([&] { return shown(&window, u"client-operator-login"_s) != nullptr; }));
    auto bobClosed = bob->close();
    ASSERT_TRUE(runUntil([&] { return bobClosed.isCompleted(); })) << "bob's close";
    bob.reset();
    auto shutdown = app->shutdown();
    ASSERT_TRUE(runUntil([&] { return shutdown.isCompleted(); })) << "shutdown";
    app.reset();
    environment.reset();
}

}  // namespace
}  // namespace vexo
