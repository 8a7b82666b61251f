#include "testing/pulseaudio/pulse_audio_server.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vexo::testing
