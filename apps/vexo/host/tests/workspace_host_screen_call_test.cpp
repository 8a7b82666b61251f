// The signed-in screen end to end: alice's host over the demo call centre and her calling session at
// one Kamailio, with the shipped audio plugin and the real media engine (alice's microphone a 1000 Hz
// tone, bob's a 700 Hz one; the call sounds ring into a private PulseAudio). Bob is a second calling
// session. Alice double-clicks bob among her contacts, bob answers, alice hangs up and post-processes; then
// bob calls alice, who answers on her pane.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <filesystem>

#include "apps/vexo/calling_pane/application_calling_pane.h"
#include "apps/vexo/calling_session/application_calling_session_controller.h"
#include "apps/vexo/host/application_authenticated_client_host.h"
#include "apps/vexo/host/workspace_host_screen.h"
#include "apps/vexo/workspace_pages/api_session_page.h"
#include "client_application/session/client_access_token.h"
#include "client_operator/directory/ui/client_operator_contacts_page.h"
#include "client_operator/directory/ui/client_operator_directory_entry_row.h"
#include "client_operator/shell/client_operator_shell.h"
#include "client_operator/status/client_operator_call_workflow.h"
#include "client_operator/status/ui/client_operator_post_processing_view.h"
#include "platform/async/qt_scheduler.h"
#include "platform/engine/engine.h"
#include "testing/connect-server/connect_test_server.h"
#include "testing/kamailio/kamailio_test.h"
#include "testing/pulseaudio/pulse_audio_server.h"
#include "testing/support/event_loop_wait.h"
#include "vexo_calling_overlay/vexo_call_overlay_controller.h"
#include "vexo_calling_overlay/vexo_calling_call_overlay_data.h"
#include "vexo_calling_widget/vexo_calling_widget.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_webrtc/vexo_webrtc_native.h"

extern "C" void VexoWebRtcPluginCApiRegisterWithRegistrar(void *registrar);

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using vexo::testing::ConnectTestServer;
using vexo::testing::KamailioServer;

bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound = 20s) {
    return vexo::testing::runUntil(condition, bound);
}

class AliceTokens final : public ClientAccessTokenProvider {
public:
    async::Future<std::optional<ClientAccessToken>> token() override {
        return async::Future<std::optional<ClientAccessToken>>::completed(
            ClientAccessToken{.value = QByteArray("alice:alice-test-password").toBase64()});
    }
};

// Whether one of the user's playout files (one per call, written as the engine decodes) holds the
// tone; the folder is emptied before each call, so any file is this call's.
bool hears(const std::filesystem::path &playout, double toneHz) {
    const QDir folder(QString::fromStdString(playout.string()));
    for (const QString &name : folder.entryList({u"call-*.s16"_s}, QDir::Files))
        if (vexo::testing::RecordedSound::lastOfRawFile(folder.filePath(name), 60s).toneBlockRatio(toneHz) >
            0)
            return true;
    return false;
}

// What the user's playout files hold, for a failure's message.
std::string heard(const std::filesystem::path &playout, double toneHz) {
    std::string text = playout.filename().string() + ":";
    const QDir folder(QString::fromStdString(playout.string()));
    for (const QString &name : folder.entryList({u"call-*.s16"_s}, QDir::Files)) {
        const auto sound = vexo::testing::RecordedSound::lastOfRawFile(folder.filePath(name), 60s);
        text += " " + name.toStdString() + " " + std::to_string(sound.samples().size()) + " samples, tone " +
                std::to_string(sound.toneBlockRatio(toneHz)) + ", rms " + std::to_string(sound.rms()) + ";";
    }
    return text;
}

void empty(const std::filesystem::path &folder) {
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove(entry.path(), ignored);
}

struct Side {
    std::unique_ptr<engine::Engine> host;
    std::shared_ptr<ApplicationCallingSessionController> controller;

    ApplicationCallingSession &session() const { return *controller->snapshot().session; }
    std::vector<CallId> callsIn(CallState state) const {
        std::vector<CallId> found;
        if (!controller || !controller->snapshot().session) return found;
        for (const CallSnapshot &call : session().callingClient()->snapshot().calls())
            if (call.state() == state) found.push_back(call.callId());
        return found;
    }
};

class WorkspaceHostScreenCall : public vexo::testing::KamailioTest {
protected:
    WorkspaceHostScreenCall() : pulse_(vexo::testing::sharedPulseAudio()) {
        ::setenv("VEXO_WEBRTC_ICE_ADDRESSES", "127.0.0.1", 1);
        folder_ = std::filesystem::temp_directory_path() / ("vexo-host-call-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        server_.start();
    }
    ~WorkspaceHostScreenCall() override {
        host_.reset();
        for (Side *side : {&alice_, &bob_}) {
            if (!side->controller) continue;
            auto closed = side->controller->close();
            runUntil([&] { return closed.isCompleted(); }, 30s);
            side->controller.reset();
            side->host.reset();
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    ClientRuntimeConfiguration configuration() {
        return ClientRuntimeConfiguration(
            {.apiUri = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.h2cPort())),
             .sipUri = QUrl(kamailio().wsUri()),
             .domain = KamailioServer::domain()});
    }
    void signIn(Side &side, const QString &user, const char *toneHz) {
        const auto playout = folder_ / user.toStdString();
        std::filesystem::create_directories(playout);
        ::setenv("VEXO_WEBRTC_TEST_AUDIO", toneHz, 1);
        ::setenv("VEXO_WEBRTC_TEST_PLAYOUT_DIR", playout.c_str(), 1);
        side.host = std::make_unique<engine::Engine>(scheduler_);
        VexoWebRtcPluginCApiRegisterWithRegistrar(&side.host->registrar());
        // The plugin makes its engine on a thread of its own, which reads the test audio settings
        // above from the environment: the next side may set its own only once this engine is made.
        // The plugin describes itself after its start-up.
        VexoWebRtcNative native(side.host->messenger());
        auto described = native.describeBackend();
        ASSERT_TRUE(runUntil([&] { return described.isCompleted(); }, 30s)) << user.toStdString();
        side.controller = std::static_pointer_cast<ApplicationCallingSessionController>(
            applicationCallingSessionControllerFactory(side.host->messenger())(
                false, QStringLiteral("2.0.0"), QStringLiteral("agent-") + user, QString()));
        auto activated = side.controller->activate(
            {}, configuration(), {.login = user, .password = KamailioServer::user(user).password}, {},
            center_, OperatorProfile({.userId = user}));
        ASSERT_TRUE(runUntil([&] { return activated.isCompleted(); }, 30s)) << user.toStdString();
        ASSERT_TRUE(activated.hasValue());
    }
    void openAlice() {
        host_ = std::make_unique<ApplicationAuthenticatedClientHost>(
            AuthenticatedClientHostInputs{.session = {.principal = {u"alice"_s, u"alice"_s},
                                                      .providerId = u"basic"_s,
                                                      .authenticatedAt = DateTime::utc(2026, 1, 1, 9, 0, 0),
                                                      .idleTimeout = 3600s},
                                          .accessPolicy = {true, false, false},
                                          .grantedAccessPolicy = {true, false, false},
                                          .callingSessionController = alice_.controller,
                                          .route = ClientApplicationRoute(u"operator"_s, u"favorites"_s),
                                          .notificationCenter = &center_,
                                          .applicationVersion = u"2.0.0"_s},
            ApplicationAuthenticatedClientHost::Options{
                .clock = scheduler_,
                .profile = OperatorProfile({.userId = u"alice"_s, .postProcessing = 10s}),
                .signOut = [] { return async::Future<void>::completed(); },
                .configurationResolution =
                    ClientConfigurationResolution{.configuration = configuration(),
                                                  .appliedSnapshot = ClientAppliedConfigurationSnapshot(
                                                      ClientConfigurationSource::defaultRemote(), 2, 1,
                                                      DateTime::utc(2026, 1, 1, 8, 0, 0), {}),
                                                  .usedFallback = false,
                                                  .fallbackError = nullptr},
                .accessTokenProvider = std::make_shared<SingleFlightClientAccessTokenProvider>(
                    std::make_shared<AliceTokens>())});
        host_->resize(1280, 800);
        host_->show();
    }
    void shoot(const QString &name) {
        const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_s;
        QDir().mkpath(folder);
        QCoreApplication::sendPostedEvents();
        host_->grab().save(folder + u"/workspace-host-call-"_s + name + u".png"_s);
    }

    vexo::testing::PulseAudioServer &pulse_;
    ConnectTestServer server_{ConnectTestServer::Options{.requestPathPrefix = {}, .demo = true}};
    async::QtScheduler scheduler_;
    VexoNotificationCenter center_{scheduler_};
    std::filesystem::path folder_;
    Side alice_;
    Side bob_;
    std::unique_ptr<ApplicationAuthenticatedClientHost> host_;
};

TEST_F(WorkspaceHostScreenCall, AliceCallsBobFromHerDirectoryAndPostProcessesAfterTheHangup) {
    ASSERT_NO_FATAL_FAILURE(signIn(alice_, u"alice"_s, "1000"));
    ASSERT_NO_FATAL_FAILURE(signIn(bob_, u"bob"_s, "700"));
    openAlice();
    WorkspaceHostScreen *screen = host_->screen();
    ASSERT_TRUE(runUntil(
        [&] {
            return host_->apiSession() && host_->callWorkflow() && screen->callingPane() &&
                   screen->callingPane()->callingView();
        },
        30s));
    shoot(u"signed-in"_s);

    // A double-click on bob among the contacts found by his name.
    host_->setRoute(ClientApplicationRoute(u"operator"_s, u"contacts"_s));
    ClientOperatorContactsPage *contacts = nullptr;
    ASSERT_TRUE(runUntil([&] {
        auto *frame = qobject_cast<ApiSessionPageFrame *>(screen->operatorShell()->page());
        contacts = frame ? qobject_cast<ClientOperatorContactsPage *>(frame->page()) : nullptr;
        return contacts != nullptr;
    }));
    contacts->changeQuery(u"Борис"_s);
    ClientOperatorDirectoryEntryRow *bobRow = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (auto *row : contacts->findChildren<ClientOperatorDirectoryEntryRow *>())
            if (row->isVisible() && row->props().entry && row->props().entry->id == u"bob"_s) bobRow = row;
        return bobRow != nullptr;
    }));
    shoot(u"contacts"_s);
    QTest::mouseDClick(bobRow, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !bob_.callsIn(CallState::incoming).empty(); }, 30s))
        << "notices: " << center_.snapshot().notifications().size();
    auto answered = bob_.session().callingClient()->answer(bob_.callsIn(CallState::incoming).front());
    ASSERT_TRUE(runUntil(
        [&] {
            return !alice_.callsIn(CallState::active).empty() && !bob_.callsIn(CallState::active).empty();
        },
        30s));
    EXPECT_EQ(host_->callWorkflow()->displayStatus(), OperatorWorkStatus::onCall);
    EXPECT_TRUE(runUntil([&] { return hears(folder_ / "alice", 700) && hears(folder_ / "bob", 1000); }, 20s))
        << "each side hears the other's tone: " << heard(folder_ / "alice", 700) << " "
        << heard(folder_ / "bob", 1000);
    shoot(u"active"_s);

    const CallId call = alice_.callsIn(CallState::active).front();
    auto hungUp = alice_.session().callingClient()->hangup(call);
    ASSERT_TRUE(runUntil(
        [&] { return host_->callWorkflow()->state().mode == ClientOperatorCallAreaMode::postProcessing; },
        20s));
    auto *console = screen->callingPane()->callingView();
    ASSERT_NE(console, nullptr);
    auto *view = dynamic_cast<ClientOperatorPostProcessingView *>(console->postProcessingView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->processingButton()->labelText().startsWith(u"Обработка  00:"_s))
        << view->processingButton()->labelText().toStdString();
    shoot(u"post-processing"_s);
    ASSERT_TRUE(runUntil(
        [&] { return host_->callWorkflow()->state().mode != ClientOperatorCallAreaMode::postProcessing; },
        20s));

    // Bob calls back; alice answers on her pane's incoming call.
    empty(folder_ / "alice");
    empty(folder_ / "bob");
    auto intent = bob_.controller->buildOutgoingCallIntent(u"sip:alice@"_s + KamailioServer::domain());
    ASSERT_TRUE(runUntil([&] { return intent.isCompleted(); }));
    ASSERT_TRUE(intent.hasValue());
    auto callingBack = bob_.session().callingController().startOutgoingCall(intent.value());
    // The pane's console shows its incoming calls on the application's call overlay.
    const auto incoming = []() -> const VexoIncomingCallOverlayData * {
        const auto &overlay = VexoCallOverlayController::instance();
        if (!overlay.snapshot().visible) return nullptr;
        return dynamic_cast<const VexoIncomingCallOverlayData *>(overlay.snapshot().data.get());
    };
    ASSERT_TRUE(runUntil([&] { return incoming() != nullptr; }, 30s));
    shoot(u"incoming"_s);
    incoming()->onAnswer();
    ASSERT_TRUE(runUntil(
        [&] {
            return !alice_.callsIn(CallState::active).empty() && !bob_.callsIn(CallState::active).empty();
        },
        30s));
    EXPECT_EQ(host_->callWorkflow()->displayStatus(), OperatorWorkStatus::onCall);
    EXPECT_TRUE(runUntil([&] { return hears(folder_ / "alice", 700) && hears(folder_ / "bob", 1000); }, 20s))
        << "sound again on the call answered on the pane: " << heard(folder_ / "alice", 700) << " "
        << heard(folder_ / "bob", 1000);
    auto ended = bob_.session().callingClient()->hangup(bob_.callsIn(CallState::active).front());
    EXPECT_TRUE(runUntil([&] { return alice_.callsIn(CallState::active).empty(); }, 20s));
}

}  // namespace
}  // namespace vexo
