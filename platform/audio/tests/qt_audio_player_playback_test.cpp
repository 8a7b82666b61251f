// QtAudioPlayer against a private PulseAudio: what it plays is recorded from the null sink's monitor.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "platform/async/qt_scheduler.h"
#include "platform/audio/qt_audio_player.h"
#include "testing/pulseaudio/pulse_audio_server.h"

namespace vexo::audio {
namespace {

using namespace std::chrono_literals;
using testing::MonitorRecording;
using testing::RecordedSound;

class QtAudioPlayerPlayback : public ::testing::Test {
protected:
    QtAudioPlayerPlayback() : pulse_(testing::sharedPulseAudio()) {}

    template <class Condition>
    bool runUntil(Condition condition, std::chrono::milliseconds bound = testing::soundBound(10s)) {
        const QDeadlineTimer deadline(bound);
        while (!condition() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        }
        return condition();
    }
    void runFor(std::chrono::milliseconds duration) {
        const QDeadlineTimer deadline(duration);
        runUntil([&] { return deadline.hasExpired(); }, duration + 1s);
    }
    template <class T>
    void await(const async::Future<T> &future) {
        ASSERT_TRUE(runUntil([&] { return future.isCompleted(); })) << "still pending";
        if (future.hasError()) FAIL() << async::errorText(future.error().exception).toStdString();
    }

    QString writeFile(const QString &name, const QByteArray &content) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Plays `source` and counts the completions that arrive.
    void play(QtAudioPlayer &player, const AudioSource &source, AudioReleaseMode mode, double volume = 1.0) {
        subscription_ = player.completions().listen([this](const PlaybackCompleted &) { ++completions_; });
        await(player.setReleaseMode(mode));
        await(player.setVolume(volume));
        await(player.setSource(source));
        await(player.start());
    }

    testing::PulseAudioServer &pulse_;
    async::QtScheduler scheduler_;
    QTemporaryDir folder_;
    async::StreamSubscription subscription_;
    int completions_ = 0;
};

TEST_F(QtAudioPlayerPlayback, AToneFromAFilePlaysOnceAtItsFrequencyAndReportsItsEnd) {
    const QString file = writeFile("tone.wav", testing::sineWav(660.0, 600ms));
    QtAudioPlayer player;
    MonitorRecording recording(pulse_);
    play(player, AudioSource::localFile(file), AudioReleaseMode::stop);
    ASSERT_TRUE(runUntil([&] { return completions_ > 0; }));
    runFor(500ms);
    const RecordedSound sound = recording.stop();

    EXPECT_EQ(completions_, 1);
    EXPECT_NEAR(sound.frequency(), 660.0, 15.0);
    EXPECT_GE(sound.loudDuration(), 450ms);
    EXPECT_LE(sound.loudDuration(), 800ms) << "played more than once";
}

TEST_F(QtAudioPlayerPlayback, BytesInMemoryPlayLikeAFile) {
    QtAudioPlayer player;
    MonitorRecording recording(pulse_);
    play(player, AudioSource::bytes(testing::sineWav(880.0, 400ms), "audio/wav"), AudioReleaseMode::stop);
    ASSERT_TRUE(runUntil([&] { return completions_ > 0; }));
    runFor(500ms);
    const RecordedSound sound = recording.stop();

    EXPECT_NEAR(sound.frequency(), 880.0, 20.0);
    EXPECT_GE(sound.loudDuration(), 300ms);
}

TEST_F(QtAudioPlayerPlayback, LoopModePlaysOnPastTwiceTheLengthUntilStopped) {
    const QString file = writeFile("loop.wav", testing::sineWav(660.0, 400ms));
    QtAudioPlayer player;
    MonitorRecording recording(pulse_);
    play(player, AudioSource::localFile(file), AudioReleaseMode::loop);
    // Long enough that a slow start (a loaded machine, the sanitizer tree) still leaves more than
    // two lengths of a 400 ms sound before the stop.
    runFor(3000ms);
    await(player.stop());
    runFor(1000ms);
    const RecordedSound sound = recording.stop();

    EXPECT_EQ(completions_, 0);
    EXPECT_GE(sound.withoutLast(500ms).loudDuration(), 900ms) << "did not loop";
    EXPECT_LT(sound.last(500ms).rms(), RecordedSound::loudRms) << "still playing after stop";
}

TEST_F(QtAudioPlayerPlayback, VolumeZeroIsSilent) {
    const QString file = writeFile("tone.wav", testing::sineWav(660.0, 400ms));
    QtAudioPlayer player;
    MonitorRecording recording(pulse_);
    play(player, AudioSource::localFile(file), AudioReleaseMode::stop, 0.0);
    ASSERT_TRUE(runUntil([&] { return completions_ > 0; }));
    runFor(300ms);
    const RecordedSound sound = recording.stop();

    EXPECT_EQ(sound.loudDuration(), 0ms);
}

TEST_F(QtAudioPlayerPlayback, ASourceThatCannotBePlayedFailsItsLoad) {
    const QString garbage = writeFile("noise.mp3", QByteArray(4000, 'x'));
    for (const AudioSource &source :
         {AudioSource::localFile(folder_.filePath("missing.wav")), AudioSource::asset("sounds/missing.mp3"),
          AudioSource::localFile(garbage), AudioSource::bytes(QByteArray(4000, 'x'), "audio/wav")}) {
        SCOPED_TRACE(source.toString().toStdString());
        QtAudioPlayer player;
        auto loaded = player.setSource(source);
        ASSERT_TRUE(runUntil([&] { return loaded.isCompleted(); }));
        ASSERT_TRUE(loaded.hasError());
        EXPECT_THROW(std::rethrow_exception(loaded.error().exception), AudioPlayerException);
    }
}

TEST_F(QtAudioPlayerPlayback, TheDisposedPlayerRefusesEverything) {
    QtAudioPlayer player;
    await(player.dispose());
    auto started = player.start();
    ASSERT_TRUE(runUntil([&] { return started.isCompleted(); }));
    ASSERT_TRUE(started.hasError());
    EXPECT_EQ(async::errorText(started.error().exception), "Bad state: Audio player is disposed.");
}

}  // namespace
}  // namespace vexo::audio
