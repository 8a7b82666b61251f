// The microphone test controller over the audio plugin and the shipped engine library (beside this
// program, where the plugin's loader looks), with a private PulseAudio: a tone played into the room
// that the microphone hears is what the recording holds, what its level curve shows, and what the
// desktop's audio player plays back.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>

#include "apps/vexo/session/application_microphone_test_controller.h"
#include "apps/vexo/session/vexo_microphone_test_backend.h"
#include "platform/async/qt_scheduler.h"
#include "platform/engine/engine.h"
#include "plugins/vexo_webrtc/vexo_webrtc_plugin.h"
#include "testing/pulseaudio/pulse_audio_server.h"
#include "testing/support/event_loop_wait.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Status = ClientMicrophoneTestStatus;

constexpr double toneHz = 1000.0;

class MicrophoneTestOverThePlugin : public ::testing::Test {
protected:
    MicrophoneTestOverThePlugin() : pulse_(testing::sharedPulseAudio()), room_(pulse_.addClient("room")) {
        // Read when the plugin creates its engine, the first thing it does.
        ::setenv("VEXO_WEBRTC_CAPTURE_DEVICE", room_.microphone.toUtf8().constData(), 1);
        vexo_webrtc::VexoWebRtcPlugin::RegisterWithRegistrar(engine_.registrar());
    }

    template <class Condition>
    bool runUntil(Condition condition, std::chrono::milliseconds bound) {
        return vexo::testing::runUntil(condition, bound);
    }
    bool reaches(ApplicationMicrophoneTestController &controller, Status status,
                 std::chrono::milliseconds bound) {
        const bool reached = runUntil([&] { return controller.state().status == status; }, bound);
        if (!reached) ADD_FAILURE() << "still " << describe(controller.state()).toStdString();
        return reached;
    }

    testing::PulseAudioServer &pulse_;
    testing::AudioClientDevices room_;
    async::QtScheduler scheduler_;
    engine::Engine engine_{scheduler_};
};

TEST_F(MicrophoneTestOverThePlugin, ATonePlayedIntoTheMicrophoneIsRecordedShownInTheCurveAndPlayedBack) {
    testing::TonePlayer tone(pulse_, room_.microphoneSink, toneHz);
    // The player starts a process that may come late on a busy machine: the recording starts once
    // the room carries the tone, or its first levels would be silence.
    ASSERT_TRUE(testing::ToneDetector(pulse_, room_.microphone)
                    .waitForTone(toneHz, 300ms, 0.9, testing::soundBound(10s)));
    ApplicationMicrophoneTestController controller(createVexoMicrophoneTestBackend(engine_.messenger()),
                                                   nullptr);
    std::vector<ClientMicrophoneTestState> seen;
    auto states =
        controller.states().listen([&](const ClientMicrophoneTestState &state) { seen.push_back(state); });
    ASSERT_TRUE(runUntil([&] { return controller.state().isSupported; }, 1s));

    auto started = controller.startTest();
    ASSERT_TRUE(reaches(controller, Status::recording, 10s));
    ASSERT_TRUE(reaches(controller, Status::ready, 15s));
    EXPECT_TRUE(controller.state().hasRecording);
    tone.stop();
    // While it records, the meter shows the processed level beside the raw input: the tone, well
    // above the meter's floor. Every recording state has both; on a busy machine the room's player
    // may stutter and the processing follow it down for a moment, so three in four states show
    // the tone, not every one.
    std::size_t recording = 0;
    std::size_t inputLoud = 0;
    std::size_t processedLoud = 0;
    for (const auto &state : seen) {
        if (state.status != Status::recording) continue;
        ++recording;
        ASSERT_TRUE(state.inputLevel && state.processedLevel) << describe(state).toStdString();
        if (*state.inputLevel > 0.5) ++inputLoud;
        if (*state.processedLevel > 0.5) ++processedLoud;
    }
    EXPECT_GT(recording, 10u);
    EXPECT_GE(inputLoud * 4, recording * 3) << inputLoud << " of " << recording;
    EXPECT_GE(processedLoud * 4, recording * 3) << processedLoud << " of " << recording;

    testing::MonitorRecording monitor(pulse_);
    std::vector<double> levels;
    auto played = controller.playRecording();
    ASSERT_TRUE(reaches(controller, Status::playing, 5s));
    ASSERT_TRUE(runUntil(
        [&] {
            const auto &state = controller.state();
            // Each level shown once, however often the loop looks.
            if (state.status == Status::playing && state.processedLevel &&
                (levels.empty() || levels.back() != *state.processedLevel)) {
                levels.push_back(*state.processedLevel);
            }
            return state.status != Status::playing;
        },
        10s));
    ASSERT_TRUE(reaches(controller, Status::ready, 5s));
    const testing::RecordedSound sound = monitor.stop();

    // The tone at half scale sits near -6 dBFS all through the five seconds: 0.9 on the meter.
    ASSERT_FALSE(levels.empty());
    EXPECT_GT(*std::min_element(levels.begin(), levels.end()), 0.6);
    EXPECT_GE(sound.loudDuration(), 4500ms);
    EXPECT_NEAR(sound.frequency(), toneHz, 20.0);

    // The engine let go of the finished recording, so the next one starts.
    auto again = controller.startTest();
    ASSERT_TRUE(reaches(controller, Status::recording, 10s));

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
