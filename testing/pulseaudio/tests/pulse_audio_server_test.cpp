#include "testing/pulseaudio/pulse_audio_server.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "testing/process/child_process.h"

namespace vexo::testing {
namespace {

using namespace std::chrono_literals;

void playWithPaplay(const PulseAudioServer &server, const QByteArray &wav) {
    QTemporaryDir folder;
    const QString file = folder.filePath("tone.wav");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(wav);
    out.close();
    QProcess paplay;
    paplay.setProcessEnvironment(server.clientEnvironment());
    paplay.start(findProgram("paplay"), {file});
    ASSERT_TRUE(paplay.waitForFinished(10000));
    ASSERT_EQ(paplay.exitCode(), 0) << paplay.readAllStandardError().toStdString();
}

TEST(PulseAudioServer, TheMonitorRecordsWhatTheSinkPlayedAndSilenceAfterIt) {
    PulseAudioServer &server = sharedPulseAudio();
    MonitorRecording recording(server);
    playWithPaplay(server, sineWav(440.0, 500ms));
    // paplay ends once the server has its samples; the last of them are still to be played.
    QThread::msleep(600);
    const RecordedSound sound = recording.stop();

    EXPECT_NEAR(sound.frequency(), 440.0, 10.0);
    EXPECT_GE(sound.loudDuration(), 450ms);
    EXPECT_LE(sound.loudDuration(), 550ms);
    EXPECT_LT(sound.last(200ms).rms(), RecordedSound::loudRms);
}

// Each client's devices are its own: a tone in alice's microphone sink reaches alice's microphone
// and nothing of bob's, and the microphone is an ordinary source a client records through
// PULSE_SOURCE.
TEST(PulseAudioServer, AToneInOneClientsMicrophoneIsHeardThereAndNowhereElse) {
    PulseAudioServer &server = sharedPulseAudio();
    const AudioClientDevices alice = server.addClient("alice");
    const AudioClientDevices bob = server.addClient("bob");
    EXPECT_EQ(server.addClient("alice").speaker, alice.speaker);

    ToneDetector aliceMicrophone(server, alice.microphone);
    ToneDetector aliceRoom(server, alice.microphoneSink + ".monitor");
    ToneDetector bobMicrophone(server, bob.microphone);
    ToneDetector bobSpeaker(server, bob.speakerMonitor);
    TonePlayer tone(server, alice.microphoneSink, 1000.0);

    ASSERT_TRUE(aliceMicrophone.waitForTone(1000.0, 500ms, 0.9, 10s));
    EXPECT_EQ(bobMicrophone.blockRatio(1000.0, 500ms), 0.0);
    EXPECT_EQ(bobSpeaker.blockRatio(1000.0, 500ms), 0.0);
    EXPECT_GE(aliceRoom.blockRatio(1000.0, 500ms), 0.9);
    // The detector tells tones apart, not only sound from silence.
    EXPECT_EQ(aliceMicrophone.blockRatio(600.0, 500ms), 0.0);
    EXPECT_NEAR(aliceMicrophone.last(500ms).frequency(), 1000.0, 10.0);

    tone.stop();
    EXPECT_TRUE(aliceMicrophone.waitForToneBelow(1000.0, 200ms, 0.0, 10s));
}

// A client started with its devices' environment plays into its own speaker only.
TEST(PulseAudioServer, AClientsEnvironmentSendsItsSoundToItsOwnSpeaker) {
    PulseAudioServer &server = sharedPulseAudio();
    const AudioClientDevices carol = server.addClient("carol");
    const AudioClientDevices dave = server.addClient("dave");
    ToneDetector carolSpeaker(server, carol.speakerMonitor);
    ToneDetector daveSpeaker(server, dave.speakerMonitor);
    ToneDetector defaultSink(server, PulseAudioServer::monitorName());

    QTemporaryDir folder;
    const QString file = folder.filePath("tone.wav");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(sineWav(600.0, 3000ms));
    out.close();
    ChildProcess player;
    ChildProcess::Options options;
    options.environment = server.clientEnvironment(dave);
    player.start(findProgram("paplay"), {file}, options);  // no device named: the environment's

    ASSERT_TRUE(daveSpeaker.waitForTone(600.0, 500ms, 0.9, 10s));
    EXPECT_EQ(carolSpeaker.blockRatio(600.0, 500ms), 0.0);
    EXPECT_EQ(defaultSink.blockRatio(600.0, 500ms), 0.0);
}

// Runs count from the moment they are made: a tone that came and went is a run of tone blocks and
// then one without, found however late they are asked for, and another frequency is not heard.
TEST(PulseAudioServer, ToneRunsFindATonesRunAndTheSilenceAfterItLate) {
    PulseAudioServer &server = sharedPulseAudio();
    const AudioClientDevices erin = server.addClient("erin");
    ToneDetector microphone(server, erin.microphone);
    ToneRuns runs(microphone, 1000.0);
    ToneRuns otherRuns(microphone, 600.0);
    EXPECT_FALSE(runs.heard(20ms));
    {
        TonePlayer tone(server, erin.microphoneSink, 1000.0);
        // The tone plays until a run of its own has reached past the length asked below: on a loaded
        // machine blocks come late and unevenly, so a fixed time of playing may not make the run.
        ToneRuns playing(microphone, 1000.0);
        const QDeadlineTimer deadline(soundBound(10s));
        while (!playing.heard(700ms) && !deadline.hasExpired()) QThread::msleep(20);
        ASSERT_TRUE(playing.heard(700ms)) << playing.describe().toStdString();
    }
    ASSERT_TRUE(microphone.waitForToneBelow(1000.0, 600ms, 0.0, soundBound(10s)));
    // Asked only now, after both.
    EXPECT_TRUE(runs.heard(500ms)) << runs.describe().toStdString();
    EXPECT_TRUE(runs.silent(500ms)) << runs.describe().toStdString();
    EXPECT_FALSE(otherRuns.heard(20ms)) << otherRuns.describe().toStdString();
    EXPECT_TRUE(otherRuns.silent(1s)) << otherRuns.describe().toStdString();
    EXPECT_TRUE(runs.describe().contains(QStringLiteral("tone "))) << runs.describe().toStdString();

    // A run made after the tone sees none of it.
    ToneRuns after(microphone, 1000.0);
    QThread::msleep(200);
    EXPECT_FALSE(after.heard(20ms)) << after.describe().toStdString();
}

TEST(PulseAudioServer, RefusesAClientNameThatWouldBeMoreThanAName) {
    PulseAudioServer &server = sharedPulseAudio();
    for (const char *name : {"", "a b", "x sink_name=y", "Alice", "a\"b"}) {
        EXPECT_THROW(server.addClient(QString::fromLatin1(name)), std::runtime_error) << name;
    }
}

}  // namespace
}  // namespace vexo::testing
