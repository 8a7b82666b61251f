// The microphone test controller over the audio plugin and the built engine library (beside this
// program, where the plugin's loader looks), playing its recording back through the desktop's audio
// player into a private PulseAudio.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <filesystem>

#include "apps/vexo/session/application_microphone_test_controller.h"
#include "apps/vexo/session/vexo_microphone_test_backend.h"
#include "native/vexo_webrtc_native/testing/scripted_engine_core.h"
#include "platform/async/qt_scheduler.h"
#include "platform/engine/engine.h"
#include "plugins/vexo_webrtc/vexo_webrtc_plugin.h"
#include "testing/pulseaudio/pulse_audio_server.h"
#include "vexo_calling/contracts/microphone_level.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Status = ClientMicrophoneTestStatus;
using vexo_webrtc_native::testing::ScriptedEngineControl;

// The engine library's core is scripted: the test says when five seconds are recorded.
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

class MicrophoneTestOverThePlugin : public ::testing::Test {
protected:
    MicrophoneTestOverThePlugin() : pulse_(testing::sharedPulseAudio()) {
        control().reset();
        vexo_webrtc::VexoWebRtcPlugin::RegisterWithRegistrar(engine_.registrar());
    }

    template <class Condition>
    bool runUntil(Condition condition, std::chrono::milliseconds bound) {
        const QDeadlineTimer deadline(bound);
        while (!condition() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        }
        return condition();
    }
    bool reaches(ApplicationMicrophoneTestController &controller, Status status,
                 std::chrono::milliseconds bound) {
        return runUntil([&] { return controller.state().status == status; }, bound);
    }

    testing::PulseAudioServer &pulse_;
    async::QtScheduler scheduler_;
    engine::Engine engine_{scheduler_};
};

TEST_F(MicrophoneTestOverThePlugin, RecordsPlaysBackWithTheCurveAndRecordsAgain) {
    ApplicationMicrophoneTestController controller(createVexoMicrophoneTestBackend(engine_.messenger()),
                                                   nullptr);
    std::vector<ClientMicrophoneTestState> seen;
    auto states =
        controller.states().listen([&](const ClientMicrophoneTestState &state) { seen.push_back(state); });
    ASSERT_TRUE(reaches(controller, Status::idle, 1s));

    auto started = controller.startTest();
    ASSERT_TRUE(reaches(controller, Status::recording, 10s)) << describe(controller.state()).toStdString();
    EXPECT_TRUE(controller.state().inputLevel.has_value());
    EXPECT_EQ(controller.state().profile, "scripted");
    control().setRecordedMillis(5000);
    ASSERT_TRUE(reaches(controller, Status::ready, 10s)) << describe(controller.state()).toStdString();
    EXPECT_TRUE(controller.state().hasRecording);

    testing::MonitorRecording monitor(pulse_);
    auto played = controller.playRecording();
    ASSERT_TRUE(reaches(controller, Status::playing, 5s));
    // The scripted recording is one loud sawtooth throughout: every position shows the same level.
    ASSERT_TRUE(runUntil([&] { return controller.state().processedLevel.has_value(); }, 5s));
    EXPECT_NEAR(*controller.state().processedLevel, microphoneMeterLevel(1000.0 / 32768), 0.01);
    ASSERT_TRUE(reaches(controller, Status::ready, 10s)) << describe(controller.state()).toStdString();
    const testing::RecordedSound sound = monitor.stop();
    EXPECT_GE(sound.loudDuration(), 4500ms);

    // The engine let go of the finished recording, so a second one starts.
    auto again = controller.startTest();
    ASSERT_TRUE(reaches(controller, Status::recording, 10s)) << describe(controller.state()).toStdString();

    auto disposed = controller.dispose();
    ASSERT_TRUE(runUntil([&] { return disposed.isCompleted(); }, 10s));
    EXPECT_FALSE(disposed.hasError());
    std::vector<Status> statuses;
    for (const auto &state : seen) {
        if (statuses.empty() || statuses.back() != state.status) statuses.push_back(state.status);
    }
    EXPECT_EQ(statuses, (std::vector<Status>{Status::starting, Status::recording, Status::stopping,
                                             Status::ready, Status::playing, Status::stopping, Status::ready,
                                             Status::starting, Status::recording}));
}

}  // namespace
}  // namespace vexo
