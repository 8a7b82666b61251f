// Two of our audio plugins in one process, each on an engine of the shipped library of its own
// (found beside this program, as beside the plugin), carry a call with sound both ways: the
// application's media engine drives them, without SIP between them, and each side's measuring
// sink shows what it heard.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "native/vexo_webrtc_native/core/tests/playout_probe.h"
#include "plugins/vexo_webrtc/os/posix_native_module_system.h"
#include "plugins/vexo_webrtc/testing/plugin_harness.h"
#include "vexo_calling_vexo_webrtc/vexo_rtc_media_engine.h"

namespace {

using namespace playout_probe;
using vexo::CallId;
using vexo::SessionDescription;
using vexo::VexoRtcMediaEngine;
using vexo_webrtc::VexoWebRtcPlugin;
using vexo_webrtc::testing::PluginHarness;
using vexo_webrtc::testing::SwitchableWakeTarget;

constexpr double kToneA = 1000;
constexpr double kToneB = 600;
constexpr std::size_t kWindow = 50;

template <class T>
T settle(PluginHarness &h, vexo::async::Future<T> future) {
    EXPECT_TRUE(h.runUntil([&] { return future.isCompleted(); }, std::chrono::seconds(20)));
    if (!future.hasValue()) {
        ADD_FAILURE() << (future.hasError() ? vexo::async::errorText(future.error().exception).toStdString()
                                            : std::string("pending"));
        throw std::runtime_error("failed");
    }
    if constexpr (!std::is_void_v<T>) return future.value();
}

// The engine a plugin creates reads the environment once, on the plugin's worker.
void engineEnvironment(double toneHz, const std::filesystem::path &folder) {
    std::filesystem::create_directories(folder);
    ::setenv("VEXO_WEBRTC_ICE_ADDRESSES", "127.0.0.1", 1);
    ::setenv("VEXO_WEBRTC_TEST_AUDIO", std::to_string(toneHz).c_str(), 1);
    ::setenv("VEXO_WEBRTC_TEST_PLAYOUT_DIR", folder.c_str(), 1);
}

// Since now, a second of the tone came without a gap: a block dropped or delayed by a loaded machine
// only makes it wait for the next run.
void expectHeard(PluginHarness &h, const Playout &playout, double hz) {
    SCOPED_TRACE(hz);
    ToneRuns heard(playout, hz);
    EXPECT_TRUE(h.runUntil([&] { return heard.heard(kWindow); }, std::chrono::seconds(15)))
        << heard.describe();
}

TEST(TwoPluginsOverTheShippedLibrary, CarryACallWithSoundBothWaysThroughHoldAndResume) {
    const auto root =
        std::filesystem::temp_directory_path() / ("vexo-core-plugins-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    const Playout heardByA(root / "a"), heardByB(root / "b");

    PluginHarness h;
    engineEnvironment(kToneA, root / "a");
    auto target = std::make_unique<SwitchableWakeTarget>(h.host->registrar());
    h.wakeTarget = target.get();
    h.plugin = &VexoWebRtcPlugin::RegisterWithRegistrar(
        h.host->registrar(),
        VexoWebRtcPlugin::Host{std::move(target),
                               std::make_shared<vexo_webrtc::os::PosixNativeModuleSystem>(), h.clock});
    // Its describe runs on the worker after the engine's creation: A's engine has read its tone.
    const vexo::value::Value described = h.result("backend.v1.describe");
    ASSERT_EQ(*described.find(QStringLiteral("availability")), vexo::value::Value("available"));
    ASSERT_EQ(*described.find(QStringLiteral("implementation")), vexo::value::Value("gstreamer-webrtcbin"));

    engineEnvironment(kToneB, root / "b");
    auto secondHost = std::make_unique<vexo::engine::Engine>(h.scheduler);
    VexoWebRtcPlugin::RegisterWithRegistrar(
        secondHost->registrar(),
        VexoWebRtcPlugin::Host{std::make_unique<vexo_webrtc::RegistrarWakeTarget>(secondHost->registrar()),
                               std::make_shared<vexo_webrtc::os::PosixNativeModuleSystem>(), h.clock});
    {
        VexoRtcMediaEngine a(h.host->messenger());
        VexoRtcMediaEngine b(secondHost->messenger());
        a.setSharedAudioCapture(true);
        b.setSharedAudioCapture(true);
        const CallId callA("a-to-b");
        const CallId callB("b-from-a");

        const SessionDescription offer = settle(h, a.createOffer(callA));
        const SessionDescription answer = settle(h, b.createAnswer(callB, offer));
        settle(h, a.applyRemoteDescription(callA, answer));
        expectHeard(h, heardByB, kToneA);
        expectHeard(h, heardByA, kToneB);

        const SessionDescription hold = settle(h, a.createReoffer(callA, true));
        const SessionDescription holdAnswer = settle(h, b.answerRemoteOffer(callB, hold));
        settle(h, a.applyReofferAnswer(callA, {}, true, hold, holdAnswer));
        const SessionDescription resume = settle(h, a.createReoffer(callA, false));
        const SessionDescription resumeAnswer = settle(h, b.answerRemoteOffer(callB, resume));
        settle(h, a.applyReofferAnswer(callA, {}, false, resume, resumeAnswer));
        expectHeard(h, heardByB, kToneA);
        expectHeard(h, heardByA, kToneB);

        settle(h, a.close(callA));
        settle(h, b.close(callB));
        settle(h, a.dispose());
        settle(h, b.dispose());
    }
    EXPECT_TRUE(h.scheduler.uncaughtErrors().empty());
    std::filesystem::remove_all(root);
}

}  // namespace
