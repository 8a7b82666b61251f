#include "runner/audio_marker/pulse/pulse_monitor_capture_source.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "runner/audio_marker/capture/playout_capture.h"
#include "runner/audio_marker/decoder/testing/audio_marker_signal_generator.h"
#include "testing/process/child_process.h"
#include "testing/pulseaudio/pulse_audio_server.h"

namespace vexo::audio_marker {
namespace {

using testing::AudioMarkerSignalGenerator;
using testing::FramedMarkerSignal;

// The source, telling the test once its recording runs, so that what is played after that is in it.
class ObservedSource : public PulseMonitorCaptureSource {
public:
    using PulseMonitorCaptureSource::PulseMonitorCaptureSource;

    bool activate(AudioMarkerProbeResult &result) override {
        const bool active = PulseMonitorCaptureSource::activate(result);
        std::lock_guard lock(mutex_);
        activated_ = true;
        changed_.notify_all();
        return active;
    }
    void waitActivated() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return activated_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool activated_ = false;
};

// The test program's server, once its sink plays: until its keep-alive stream runs, a fresh server's
// monitor delivers nothing for a second or two.
vexo::testing::PulseAudioServer &runningPulseAudio() {
    auto &pulse = vexo::testing::sharedPulseAudio();
    vexo::testing::MonitorRecording(pulse).stop();
    return pulse;
}

// Three marker_b frames at the server's rate, with silence around them, as raw mono samples: 2.3 s
// of the capture's 5 s, so that a player slow to start still lands them inside the window.
QByteArray markerBRecording() {
    AudioMarkerSignalGenerator signal(vexo::testing::PulseAudioServer::sampleRate);
    signal.silence(0.3);
    for (int frame = 0; frame < 3; ++frame) {
        signal.framedMarker(FramedMarkerSignal{.markerCode = 0x32, .payloadTag = 1});
        signal.silence(0.2);
    }
    const std::vector<int16_t> samples = signal.samples();
    return QByteArray(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * 2));
}

TEST(PulseMonitorCapture, DecodesAMarkerPlayedToTheDefaultOutput) {
    auto &pulse = runningPulseAudio();
    QTemporaryDir folder;
    const QString file = folder.filePath("marker_b.raw");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(markerBRecording());
    out.close();

    ObservedSource source;
    const std::atomic<bool> cancel{false};
    AudioMarkerProbeResult result;
    std::thread capture([&] {
        result = runPlayoutCapture(
            {.expectedMarkerId = "marker_b", .observationWindowMs = 5000, .minimumConfidenceRatio = 4},
            cancel, source, systemCaptureClocks());
    });
    source.waitActivated();
    QProcess player;
    player.setProcessEnvironment(pulse.clientEnvironment());
    player.start(vexo::testing::findProgram("pacat"),
                 {"--playback", "--raw", "--format=s16le", "--rate=48000", "--channels=1", file});
    const bool played = player.waitForFinished(10000);
    capture.join();
    ASSERT_TRUE(played);
    ASSERT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();

    EXPECT_TRUE(result.completed) << result.errorCode << ": " << result.errorMessage;
    EXPECT_TRUE(result.fullWindowCompleted);
    EXPECT_EQ(result.detectedMarkerId, "marker_b");
    EXPECT_EQ(result.decoderStageReason, "detected_expected");
    EXPECT_EQ(result.sampleRate, 44100);
    EXPECT_EQ(result.channels, 2);
    EXPECT_EQ(result.encoding, "pcm16_in_16");
    EXPECT_EQ(result.silentBufferCount, 0) << "PulseAudio flags nothing as silent";
    EXPECT_GE(result.capturedFrameCount, 5000 * 44100 / 1000 * 9 / 10);
    EXPECT_GE(result.captureDurationMs, 5000);
    EXPECT_NE(result.signalBucket, "all_silent");
}

TEST(PulseMonitorCapture, NothingPlayedIsAllSilent) {
    runningPulseAudio();
    PulseMonitorCaptureSource source;
    const std::atomic<bool> cancel{false};
    const AudioMarkerProbeResult result = runPlayoutCapture(
        {.observationWindowMs = 500, .minimumConfidenceRatio = 4}, cancel, source, systemCaptureClocks());
    EXPECT_TRUE(result.completed) << result.errorCode << ": " << result.errorMessage;
    EXPECT_EQ(result.signalBucket, "all_silent");
    EXPECT_EQ(result.decoderStageReason, "all_silent");
    EXPECT_FALSE(result.detectedMarkerId);
    EXPECT_GE(result.capturedFrameCount, 500 * 44100 / 1000 * 9 / 10);
}

TEST(PulseMonitorCapture, AMissingServerFailsAtActivation) {
    QTemporaryDir folder;
    PulseMonitorCaptureSource source(("unix:" + folder.filePath("none")).toStdString());
    const std::atomic<bool> cancel{false};
    const AudioMarkerProbeResult result = runPlayoutCapture(
        {.observationWindowMs = 500, .minimumConfidenceRatio = 4}, cancel, source, systemCaptureClocks());
    EXPECT_EQ(result.errorCode, "audio_probe_activation_failed");
    EXPECT_EQ(result.errorMessage, "Unable to activate PulseAudio monitor capture.");
    EXPECT_EQ(result.hresultText, "0x80004005");
    EXPECT_EQ(result.lifecycleReason, "setup_failed");
    EXPECT_EQ(result.sampleRate, 0);
    EXPECT_TRUE(isPulseMonitorCaptureSupported());
}

}  // namespace
}  // namespace vexo::audio_marker
