// The recording player through the desktop's audio player, recorded from a private PulseAudio's
// null sink.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <vector>

#include "apps/vexo/session/audioplayers_microphone_recording_player.h"
#include "platform/async/qt_scheduler.h"
#include "platform/audio/qt_audio_player.h"
#include "testing/pulseaudio/pulse_audio_server.h"
#include "testing/support/event_loop_wait.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::MonitorRecording;
using testing::RecordedSound;

class MicrophoneRecordingPlayback : public ::testing::Test {
protected:
    MicrophoneRecordingPlayback() : pulse_(testing::sharedPulseAudio()) {}

    template <class Condition>
    bool runUntil(Condition condition, std::chrono::milliseconds bound) {
        return vexo::testing::runUntil(condition, bound);
    }
    void runFor(std::chrono::milliseconds duration) { vexo::testing::runFor(duration); }
    void await(const async::Future<void> &future) {
        ASSERT_TRUE(runUntil([&] { return future.isCompleted(); }, 10s)) << "still pending";
        if (future.hasError()) FAIL() << async::errorText(future.error().exception).toStdString();
    }

    testing::PulseAudioServer &pulse_;
    async::QtScheduler scheduler_;
};

TEST_F(MicrophoneRecordingPlayback, AFiveSecondRecordingPlaysFromMemoryWithRisingPositionsAndOneCompletion) {
    AudioplayersMicrophoneRecordingPlayer player(audio::qtAudioPlayers());
    struct Seen {
        qint64 atMs;
        std::optional<async::Duration> position;
    };
    std::vector<Seen> seen;
    int completed = 0;
    QElapsedTimer clock;
    clock.start();
    auto positions = player.positions().listen([&](const std::optional<async::Duration> &position) {
        seen.push_back({clock.elapsed(), position});
    });
    auto completions = player.completions().listen([&](const audio::PlaybackCompleted &) { ++completed; });

    MonitorRecording recording(pulse_);
    await(player.play(testing::sineWav(440, 5s)));
    ASSERT_TRUE(runUntil([&] { return completed > 0; }, 10s)) << "no completion";
    const std::size_t seenAtCompletion = seen.size();
    runFor(400ms);
    const RecordedSound sound = recording.stop();
    await(player.dispose());

    EXPECT_EQ(completed, 1);
    EXPECT_EQ(seen.size(), seenAtCompletion) << "positions after the end";
    ASSERT_GE(seen.size(), 2u);
    std::vector<qint64> gaps;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(seen[i].position) << "a position was not read in time";
        if (i == 0) continue;
        EXPECT_GT(*seen[i].position, *seen[i - 1].position);
        gaps.push_back(seen[i].atMs - seen[i - 1].atMs);
    }
    std::sort(gaps.begin(), gaps.end());
    const qint64 medianGap = gaps[gaps.size() / 2];
    EXPECT_GE(medianGap, 95);
    EXPECT_LE(medianGap, 150);
    EXPECT_GE(*seen.back().position, 4500ms);

    EXPECT_GE(sound.loudDuration(), 4800ms);
    EXPECT_NEAR(sound.frequency(), 440.0, 5.0);
}

}  // namespace
}  // namespace vexo
