// QtAudioPlayer against a private PulseAudio: what it plays is recorded from the null sink's monitor.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>

#include "platform/async/qt_scheduler.h"
#include "platform/audio/qt_audio_player.h"
#include "testing/pulseaudio/pulse_audio_server.h"
#include "testing/support/event_loop_wait.h"

namespace vexo::audio {
namespace {

using namespace std::chrono_literals;
using testing::MonitorRecording;
using testing::RecordedSound;

// The longest stretch without sound, in 10 ms windows, from the first sound to the end.
std::chrono::milliseconds longestQuietAfterFirstSound(const RecordedSound &sound) {
    std::chrono::milliseconds longest(0), quiet(0);
    bool heard = false;
    for (std::chrono::milliseconds at(0); at + 10ms <= sound.length(); at += 10ms) {
        const bool loud = sound.rms(at, at + 10ms) > RecordedSound::loudRms;
        heard = heard || loud;
        quiet = loud ? 0ms : quiet + 10ms;
        if (heard) longest = std::max(longest, quiet);
    }
    return longest;
}

class QtAudioPlayerPlayback : public ::testing::Test {
protected:
    QtAudioPlayerPlayback() : pulse_(testing::sharedPulseAudio()) {}

    template <class Condition>
    bool runUntil(Condition condition, std::chrono::milliseconds bound = testing::soundBound(10s)) {
        return vexo::testing::runUntil(condition, bound);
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

TEST_F(QtAudioPlayerPlayback, LoopModePlaysRoundAfterRoundUntilStopped) {
    // A loop is the source given to the backend again, a file by its name and bytes by a device
    // wound back. A backend that goes on reporting rounds after it has fallen silent is caught by
    // what the monitor heard: a pause between rounds is short, a fall into silence is not.
    const QByteArray tone = testing::sineWav(660.0, 400ms);
    const QString file = writeFile("loop.wav", tone);
    for (const AudioSource &source : {AudioSource::localFile(file), AudioSource::bytes(tone, "audio/wav")}) {
        SCOPED_TRACE(source.toString().toStdString());
        QtAudioPlayer player;
        MonitorRecording recording(pulse_);
        play(player, source, AudioReleaseMode::loop);
        runFor(4000ms);
        await(player.stop());
        runFor(1000ms);
        const RecordedSound sound = recording.stop();
        const RecordedSound looped = sound.withoutLast(1000ms);

        EXPECT_EQ(completions_, 0);
        // Each round is at most 400 ms of sound: more than 1150 ms is three rounds at least.
        EXPECT_GE(looped.loudDuration(), 1150ms) << "did not loop three times";
        // A round restarts within a few hundred milliseconds, later on a loaded machine; a loop
        // that has stopped is quiet for the rest of the 4 s.
        EXPECT_LT(longestQuietAfterFirstSound(looped), 1200ms) << "fell silent while looping";
        EXPECT_LT(sound.last(500ms).rms(), RecordedSound::loudRms) << "still playing after stop";
    }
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

// Whether this process has mapped one of Qt's media backends.
bool mediaBackendLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("mediaplugin.so");
}

TEST(QtAudioPlayerStart, APlayerLoadsTheMediaBackendWithItsFirstSourceOnly) {
    // The program makes its players at start-up and plays nothing until a call rings: what a
    // player does before its first source leaves the backend and the sound server alone. A process
    // of its own, which no earlier player has touched.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            async::QtScheduler scheduler;
            QTemporaryDir folder;
            QtAudioPlayer player;
            player.setReleaseMode(AudioReleaseMode::loop).ignore();
            player.setVolume(0.5).ignore();
            player.stop().ignore();
            player.pause().ignore();
            player.release().ignore();
            player.currentPosition().ignore();
            player.duration().ignore();
            if (mediaBackendLoaded()) std::exit(1);
            QFile file(folder.filePath(QStringLiteral("tone.wav")));
            if (!file.open(QIODevice::WriteOnly)) std::exit(3);
            file.write(testing::sineWav(660.0, 200ms));
            file.close();
            player.setSource(AudioSource::localFile(file.fileName())).ignore();
            std::exit(mediaBackendLoaded() ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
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
