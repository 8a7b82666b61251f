// The application's channel client against the audio plugin over the built engine library: what
// the client demands of a finished recording and of a transition holds for what the plugin sends.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "native/vexo_webrtc_native/testing/scripted_engine_core.h"
#include "plugins/vexo_webrtc/os/posix_native_module_system.h"
#include "plugins/vexo_webrtc/testing/plugin_harness.h"
#include "vexo_webrtc/vexo_webrtc_native.h"

namespace {

using vexo::VexoWebRtcAudioTransition;
using vexo::VexoWebRtcNative;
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
    if (future.hasError()) {
        ADD_FAILURE() << vexo::async::errorText(future.error().exception).toStdString();
        throw std::runtime_error("failed");
    }
    return future.value();
}

TEST(ChannelClientOverTheEngineLibrary, AFinishedRecordingPassesTheWavProof) {
    control().reset();
    control().setRecordingFormat(48000, 2);
    PluginHarness h;
    startPlugin(h);
    VexoWebRtcNative native(h.host->messenger());
    const auto started = settle(h, native.startMicrophoneRecording());
    EXPECT_EQ(started.state, vexo::VexoWebRtcMicrophoneRecordingState::recording);
    control().setRecordedMillis(5000);
    const auto ready = settle(h, native.readMicrophoneRecording(started.generation));
    EXPECT_EQ(ready.state, vexo::VexoWebRtcMicrophoneRecordingState::ready);
    const auto recording = settle(h, native.finishMicrophoneRecording(started.generation));
    EXPECT_EQ(recording.rateHz, 48000);
    EXPECT_EQ(recording.channels, 2);
    EXPECT_EQ(recording.wav.size(), 960'044);
    const auto discarded = settle(h, native.discardMicrophoneRecording(started.generation));
    EXPECT_EQ(discarded.state, vexo::VexoWebRtcMicrophoneRecordingState::stopped);
}

TEST(ChannelClientOverTheEngineLibrary, TheEnginesTransitionsReachAudioTransitions) {
    control().reset();
    PluginHarness h;
    startPlugin(h);
    VexoWebRtcNative native(h.host->messenger());
    std::vector<VexoWebRtcAudioTransition> events;
    std::vector<QString> errors;
    auto subscription = native.audioTransitions().listen(
        [&](const VexoWebRtcAudioTransition &event) { events.push_back(event); },
        [&](const vexo::async::AsyncError &error) {
            errors.push_back(vexo::async::errorText(error.exception));
        });
    settle(h, native.describeBackend());  // behind the listen task, which attaches the callback
    const auto offer = settle(h, native.createOffer("c1", false));

    vexo_webrtc_native::Transition connected;
    connected.kind = 2;
    connected.state = 3;
    control().emitTransition(connected);
    ASSERT_TRUE(h.runUntil([&] {
        return std::any_of(events.begin(), events.end(), [](const VexoWebRtcAudioTransition &event) {
            return event.kind == vexo::VexoWebRtcTransitionKind::peerConnection;
        });
    }));
    for (const QString &error : errors) ADD_FAILURE() << error.toStdString();
    const auto &last = events.back();
    EXPECT_EQ(last.kind, vexo::VexoWebRtcTransitionKind::peerConnection);
    EXPECT_EQ(last.state, "connected");
    EXPECT_EQ(last.schemaVersion, 1);
    EXPECT_GE(last.sequence, 1);
    EXPECT_GE(offer.receipt.callGeneration, 1);
}

}  // namespace
