// The application's media engine over the audio plugin and the built engine library: two engines on
// two plugins in one process call each other without SIP between them, and what the engine makes
// of the library's transitions holds for what the plugin sends.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "native/vexo_webrtc_native/testing/scripted_engine_core.h"
#include "plugins/vexo_webrtc/os/posix_native_module_system.h"
#include "plugins/vexo_webrtc/testing/plugin_harness.h"
#include "vexo_calling/media/sdp/sdp_direction.h"
#include "vexo_calling_vexo_webrtc/vexo_rtc_media_engine.h"

namespace {

using vexo::CallId;
using vexo::RtcMediaEvent;
using vexo::SessionDescription;
using vexo::VexoRtcMediaEngine;
using vexo_webrtc::VexoWebRtcPlugin;
using vexo_webrtc::testing::PluginHarness;
using vexo_webrtc::testing::SwitchableWakeTarget;
using vexo_webrtc_native::testing::ScriptedEngineControl;

ScriptedEngineControl &control() {
    static ScriptedEngineControl *control = [] {
        const std::string path =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libvexo_webrtc_native.so")
                .string();
        void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(library, nullptr) << dlerror();
        using ControlFn = ScriptedEngineControl *();
        auto *fn = reinterpret_cast<ControlFn *>(dlsym(library, "vexo_webrtc_native_scripted_control_v1"));
        return fn();
    }();
    return *control;
}

void startPlugin(PluginHarness &h) {
    auto target = std::make_unique<SwitchableWakeTarget>(h.host->registrar());
    h.wakeTarget = target.get();
    h.plugin = &VexoWebRtcPlugin::RegisterWithRegistrar(
        h.host->registrar(),
        VexoWebRtcPlugin::Host{std::move(target),
                               std::make_shared<vexo_webrtc::os::PosixNativeModuleSystem>(), h.clock});
}

template <class T>
T settle(PluginHarness &h, vexo::async::Future<T> future) {
    EXPECT_TRUE(h.runUntil([&] { return future.isCompleted(); }));
    if (!future.hasValue()) {
        QString text = QStringLiteral("pending");
        if (future.hasError()) {
            text = vexo::async::errorText(future.error().exception);
            try {
                std::rethrow_exception(future.error().exception);
            } catch (const vexo::CallingException &calling) {
                for (const auto &[key, value] : calling.failure().details()) text += " " + key + "=" + value;
            } catch (...) {
            }
        }
        ADD_FAILURE() << text.toStdString();
        throw std::runtime_error("failed");
    }
    if constexpr (!std::is_void_v<T>) return future.value();
}

QString direction(const SessionDescription &description) {
    return vexo::sdpAudioDirection(description.sdp());
}

std::int64_t steadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TEST(MediaEngineOverTheEngineLibrary, TwoEnginesCallHoldResumeMuteAndCloseWithoutSipBetweenThem) {
    control().reset();
    PluginHarness h;
    startPlugin(h);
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
        EXPECT_EQ(direction(offer), "sendrecv");
        EXPECT_EQ(direction(answer), "sendrecv");

        // A holds: the engines keep sending natively; only what SIP carries says so.
        const SessionDescription hold = settle(h, a.createReoffer(callA, true));
        EXPECT_EQ(direction(hold), "sendonly");
        const SessionDescription holdAnswer = settle(h, b.answerRemoteOffer(callB, hold));
        EXPECT_EQ(holdAnswer.type(), vexo::SessionDescriptionType::answer);
        EXPECT_EQ(direction(holdAnswer), "recvonly");
        settle(h, a.applyReofferAnswer(callA, {}, true, hold, holdAnswer));
        auto again = a.createReoffer(callA, true);
        ASSERT_TRUE(h.runUntil([&] { return again.isCompleted(); }));
        ASSERT_TRUE(again.hasError());
        EXPECT_EQ(vexo::async::errorText(again.error().exception),
                  "CallingFailure(media.hold_state_unchanged, Call a-to-b is already held.)");

        const SessionDescription resume = settle(h, a.createReoffer(callA, false));
        EXPECT_EQ(direction(resume), "sendrecv");
        const SessionDescription resumeAnswer = settle(h, b.answerRemoteOffer(callB, resume));
        EXPECT_EQ(direction(resumeAnswer), "sendrecv");
        settle(h, a.applyReofferAnswer(callA, {}, false, resume, resumeAnswer));
        settle(h, a.setMuted(callA, true));

        settle(h, a.close(callA));
        settle(h, b.close(callB));
        settle(h, a.dispose());
        settle(h, b.dispose());
    }
    EXPECT_TRUE(h.scheduler.uncaughtErrors().empty());
}

TEST(MediaEngineOverTheEngineLibrary, ACallIsActiveFromItsPeerConnectionAndShowsTheMeasuredLevel) {
    control().reset();
    PluginHarness h;
    startPlugin(h);
    {
        VexoRtcMediaEngine media(h.host->messenger());
        std::vector<RtcMediaEvent> events;
        auto subscription =
            media.events().listen([&](const RtcMediaEvent &event) { events.push_back(event); });
        media.setSharedAudioCapture(true);
        const CallId callId("a");
        settle(h, media.createOffer(callId));
        const auto has = [&](auto predicate) { return std::any_of(events.begin(), events.end(), predicate); };
        const auto active = [](const RtcMediaEvent &event) {
            const auto *changed = std::get_if<vexo::RtcMediaStateChangedEvent>(&event);
            return changed && changed->state == vexo::RtcMediaState::active;
        };
        EXPECT_FALSE(has(active));  // a new call's peer connection has not connected yet

        // The engine's first call: native handle 1, generation 1, on the shared source 1.
        vexo_webrtc_native::Transition connected;
        connected.kind = 2;
        connected.state = 3;
        connected.callHandle = 1;
        connected.callGeneration = 1;
        control().emitTransition(connected);
        ASSERT_TRUE(h.runUntil([&] { return has(active); }));

        // Samples taken after the call's last command completed, 10 ms old when the plugin sends
        // them, delivered at our now.
        const std::int64_t now = steadyMicros();
        h.clock->monotonic = now + 20'000;
        h.clock->wallClock = h.scheduler.now().microsecondsSinceEpoch();
        vexo_webrtc_native::Transition level;
        level.kind = 9;
        level.state = 1;
        level.callHandle = 1;
        level.callGeneration = 1;
        level.sourceId = 1;
        level.sourceGeneration = 1;
        level.levelMillionths = 250'000;
        level.sampleStartMicros = static_cast<std::uint64_t>(now);
        level.sampleTimeMicros = static_cast<std::uint64_t>(now + 10'000);
        level.sampleSequence = 1;
        control().emitTransition(level);
        const auto measured = [](const RtcMediaEvent &event) {
            const auto *changed = std::get_if<vexo::RtcMicrophoneLevelChangedEvent>(&event);
            return changed && changed->quality == vexo::MicrophoneLevelQuality::measured &&
                   changed->level == 0.25;
        };
        ASSERT_TRUE(h.runUntil([&] { return has(measured); }));
        settle(h, media.close(callId));
        settle(h, media.dispose());
    }
    EXPECT_TRUE(h.scheduler.uncaughtErrors().empty());
}

}  // namespace
