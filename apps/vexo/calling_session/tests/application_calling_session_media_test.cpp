// Two calling sessions as the program builds them, alice's and bob's, each over its own engine host
// with the shipped audio plugin registered through its export (the plugin finds the shipped engine
// library beside itself) and the real media engine of the session's parts; both sign in at one
// Kamailio over ws and alice calls bob. The engines run in test-audio mode (alice's microphone a
// 1000 Hz tone, bob's a 700 Hz one); the call sounds ring into a private PulseAudio.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>

#include "apps/vexo/calling_session/application_calling_session_controller.h"
#include "platform/async/qt_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "testing/kamailio/kamailio_test.h"
#include "testing/pulseaudio/pulse_audio_server.h"
#include "testing/support/event_loop_wait.h"
#include "testing/support/qt_printers.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_webrtc/vexo_webrtc_native.h"

extern "C" void VexoWebRtcPluginCApiRegisterWithRegistrar(void *registrar);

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

struct Side {
    QString user;
    std::unique_ptr<engine::Engine> host;
    std::shared_ptr<ApplicationCallingSessionController> controller;

    ApplicationCallingSession &session() const { return *controller->snapshot().session; }
    std::vector<CallId> callsIn(CallState state) const {
        std::vector<CallId> found;
        for (const CallSnapshot &call : session().callingClient()->snapshot().calls())
            if (call.state() == state) found.push_back(call.callId());
        return found;
    }
};

class CallingSessionsWithMedia : public vexo::testing::KamailioTest {
protected:
    CallingSessionsWithMedia() : pulse_(vexo::testing::sharedPulseAudio()) {
        ::setenv("VEXO_WEBRTC_ICE_ADDRESSES", "127.0.0.1", 1);
        folder_ =
            std::filesystem::temp_directory_path() / ("vexo-session-media-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    ~CallingSessionsWithMedia() override {
        for (Side *side : {&alice_, &bob_}) {
            if (!side->controller) continue;
            auto closed = side->controller->close();
            EXPECT_TRUE(runUntil([&] { return closed.isCompleted(); }, 30s)) << side->user.toStdString();
            EXPECT_TRUE(closed.hasValue()) << outcome(closed);
            side->controller.reset();
            side->host.reset();
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    ClientRuntimeConfiguration configuration() {
        return ClientRuntimeConfiguration({.apiUri = QUrl(QStringLiteral("http://127.0.0.1:9")),
                                           .sipUri = QUrl(kamailio().wsUri()),
                                           .domain = KamailioServer::domain()});
    }

    // The side's host with the plugin, then its session controller signed in as the user alone.
    void signIn(Side &side, const QString &user, const char *toneHz) {
        side.user = user;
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
        ASSERT_TRUE(activated.hasValue()) << outcome(activated);
    }

    vexo::testing::PulseAudioServer &pulse_;
    async::QtScheduler scheduler_;
    VexoNotificationCenter center_{scheduler_};
    std::filesystem::path folder_;
    Side alice_;
    Side bob_;
};

TEST_F(CallingSessionsWithMedia, AliceCallsBobWithRealMediaAndPingsHerRuntime) {
    ASSERT_NO_FATAL_FAILURE(signIn(alice_, QStringLiteral("alice"), "1000"));
    ASSERT_NO_FATAL_FAILURE(signIn(bob_, QStringLiteral("bob"), "700"));

    auto intent =
        alice_.controller->buildOutgoingCallIntent(QStringLiteral("sip:bob@") + KamailioServer::domain());
    ASSERT_TRUE(runUntil([&] { return intent.isCompleted(); }));
    ASSERT_TRUE(intent.hasValue()) << outcome(intent);
    auto calling = alice_.session().callingController().startOutgoingCall(intent.value());
    ASSERT_TRUE(runUntil([&] { return !bob_.callsIn(CallState::incoming).empty(); }, 30s));
    auto answered = bob_.session().callingClient()->answer(bob_.callsIn(CallState::incoming).front());
    ASSERT_TRUE(runUntil(
        [&] {
            return !alice_.callsIn(CallState::active).empty() && !bob_.callsIn(CallState::active).empty();
        },
        30s))
        << outcome(answered) << " " << outcome(calling);

    auto pinged = alice_.session().pingRuntime();
    ASSERT_TRUE(runUntil([&] { return pinged.isCompleted(); }));
    EXPECT_TRUE(runUntil(
        [&] { return alice_.session().diagnosticsController().value().runtime.lastPing.has_value(); }, 2s));

    const CallId call = alice_.callsIn(CallState::active).front();
    auto hungUp = alice_.session().callingClient()->hangup(call);
    EXPECT_TRUE(runUntil(
        [&] { return alice_.callsIn(CallState::active).empty() && bob_.callsIn(CallState::active).empty(); },
        20s))
        << outcome(hungUp);
}

}  // namespace
}  // namespace vexo
