// The settings dialog's microphone panel over the microphone test controller, the audio plugin and
// the shipped engine library (beside this program, where the plugin's loader looks), with a private
// PulseAudio: a tone played into the microphone is recorded while the bar moves, and the kept sample
// is played back into the speaker through the panel's own buttons.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>

#include "apps/vexo/session/application_microphone_test_controller.h"
#include "apps/vexo/session/vexo_microphone_test_backend.h"
#include "apps/vexo/settings/client_microphone_test_panel.h"
#include "platform/async/qt_scheduler.h"
#include "platform/engine/engine.h"
#include "plugins/vexo_webrtc/vexo_webrtc_plugin.h"
#include "testing/pulseaudio/pulse_audio_server.h"
#include "testing/support/event_loop_wait.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Status = ClientMicrophoneTestStatus;

constexpr double toneHz = 1000.0;

class MicrophonePanelOverThePlugin : public ::testing::Test {
protected:
    MicrophonePanelOverThePlugin() : pulse_(testing::sharedPulseAudio()), room_(pulse_.addClient("room")) {
        // Read when the plugin creates its engine, the first thing it does.
        ::setenv("VEXO_WEBRTC_CAPTURE_DEVICE", room_.microphone.toUtf8().constData(), 1);
        vexo_webrtc::VexoWebRtcPlugin::RegisterWithRegistrar(engine_.registrar());
    }

    template <class Condition>
    bool runUntil(Condition condition, std::chrono::milliseconds bound) {
        return vexo::testing::runUntil(condition, bound);
    }

    testing::PulseAudioServer &pulse_;
    testing::AudioClientDevices room_;
    async::QtScheduler scheduler_;
    engine::Engine engine_{scheduler_};
};

TEST_F(MicrophonePanelOverThePlugin, CheckingRecordsWhileTheBarMovesAndTheSamplePlaysBack) {
    testing::TonePlayer tone(pulse_, room_.microphoneSink, toneHz);
    // The player starts a process that may come late on a busy machine: the recording starts once
    // the room carries the tone, or its first levels would be silence.
    ASSERT_TRUE(testing::ToneDetector(pulse_, room_.microphone)
                    .waitForTone(toneHz, 300ms, 0.9, testing::soundBound(10s)));
    ApplicationMicrophoneTestController controller(createVexoMicrophoneTestBackend(engine_.messenger()),
                                                   nullptr);
    std::vector<ClientFailure> failures;
    QWidget window;
    auto *panel = new ClientMicrophoneTestPanel(
        {.controller = &controller,
         .onFailure = [&](const ClientFailure &failure) { failures.push_back(failure); }});
    auto *scope = new VexoThemeScope(VexoThemeData::defaultLight(), panel, &window);
    scope->setGeometry(0, 0, 480, 120);
    window.resize(480, 120);
    window.show();
    // What the panel shows of each state, seen by a listener after the panel's own.
    struct Seen {
        Status status;
        std::optional<double> level;
        double bar;
        QString percentage;
        bool playShown;
        bool playEnabled;
        bool toggleEnabled;
    };
    std::vector<Seen> seen;
    auto watching = controller.states().listen([&](const ClientMicrophoneTestState &state) {
        seen.push_back({.status = state.status,
                        .level = state.processedLevel,
                        .bar = panel->level()->bar()->props().value.value_or(-1),
                        .percentage = panel->level()->percentage()->text(),
                        .playShown = !panel->play()->isHidden(),
                        .playEnabled = panel->play()->isEnabled(),
                        .toggleEnabled = panel->toggle()->isEnabled()});
    });
    const auto during = [&](Status status) {
        std::vector<Seen> matching;
        std::ranges::copy_if(seen, std::back_inserter(matching),
                             [&](const Seen &s) { return s.status == status; });
        return matching;
    };
    ASSERT_TRUE(runUntil([&] { return controller.state().isSupported && panel->toggle()->isEnabled(); }, 5s))
        << describe(controller.state()).toStdString();
    EXPECT_EQ(panel->toggle()->props().text, u"Проверить микрофон"_s);
    EXPECT_TRUE(panel->play()->isHidden());

    QTest::mouseClick(panel->toggle(), Qt::LeftButton, {}, panel->toggle()->rect().center());
    ASSERT_TRUE(runUntil([&] { return controller.state().status == Status::ready; }, 20s))
        << describe(controller.state()).toStdString();
    tone.stop();
    // While it records, the bar shows each level as it comes: the tone, well above the meter's
    // floor (in three states of four: on a busy machine the room's player may stutter).
    const std::vector<Seen> recording = during(Status::recording);
    ASSERT_GT(recording.size(), 10u);
    std::set<double> recordingBars;
    std::size_t loud = 0;
    for (const Seen &shown : recording) {
        ASSERT_TRUE(shown.level.has_value());
        EXPECT_DOUBLE_EQ(shown.bar, std::clamp(*shown.level, 0.0, 1.0));
        if (shown.bar > 0.5) ++loud;
        EXPECT_EQ(shown.percentage, microphoneLevelText(shown.level));
        EXPECT_FALSE(shown.toggleEnabled);
        EXPECT_FALSE(shown.playShown);
        recordingBars.insert(shown.bar);
    }
    EXPECT_GE(loud * 4, recording.size() * 3) << loud << " of " << recording.size();
    EXPECT_GT(recordingBars.size(), 3u);

    ASSERT_FALSE(panel->play()->isHidden());
    EXPECT_EQ(panel->play()->props().text, u"Воспроизвести"_s);
    EXPECT_TRUE(panel->play()->isEnabled());
    EXPECT_EQ(panel->toggle()->props().text, u"Повторить запись"_s);
    EXPECT_TRUE(panel->toggle()->isEnabled());

    testing::MonitorRecording monitor(pulse_);
    QTest::mouseClick(panel->play(), Qt::LeftButton, {}, panel->play()->rect().center());
    ASSERT_TRUE(runUntil([&] { return controller.state().status == Status::playing; }, 5s))
        << describe(controller.state()).toStdString();
    ASSERT_TRUE(runUntil([&] { return controller.state().status == Status::ready; }, 15s))
        << describe(controller.state()).toStdString();
    const testing::RecordedSound sound = monitor.stop();
    EXPECT_GE(sound.loudDuration(), 4000ms);
    EXPECT_NEAR(sound.frequency(), toneHz, 20.0);
    // While it plays, both buttons rest and the bar shows the sample's curve at the position.
    const std::vector<Seen> playing = during(Status::playing);
    ASSERT_FALSE(playing.empty());
    std::size_t withLevel = 0;
    for (const Seen &shown : playing) {
        EXPECT_FALSE(shown.playEnabled);
        EXPECT_FALSE(shown.toggleEnabled);
        if (!shown.level) continue;
        ++withLevel;
        EXPECT_DOUBLE_EQ(shown.bar, std::clamp(*shown.level, 0.0, 1.0));
        EXPECT_GT(shown.bar, 0.5);
    }
    // A steady tone gives a flat curve: the bar may rise once and stay.
    EXPECT_GE(withLevel, 1u);
    EXPECT_TRUE(panel->play()->isEnabled());
    EXPECT_TRUE(failures.empty());

    watching.cancel().ignore();
    delete scope;
    auto disposed = controller.dispose();
    ASSERT_TRUE(runUntil([&] { return disposed.isCompleted(); }, 10s));
    EXPECT_FALSE(disposed.hasError());
}

}  // namespace
}  // namespace vexo
