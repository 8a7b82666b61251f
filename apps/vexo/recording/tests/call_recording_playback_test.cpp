// The recording controller over the desktop's player: each recording the test server serves is
// downloaded, decoded from memory and played into a private PulseAudio, whose null sink's monitor
// is recorded.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>

#include "apps/vexo/files/testing/fake_application_file_dialogs.h"
#include "apps/vexo/recording/application_call_recording_controller.h"
#include "platform/audio/qt_audio_player.h"
#include "testing/pulseaudio/pulse_audio_server.h"
#include "testing/support/event_loop_wait.h"
#include "vexo_client_services/operator/vexo_api_call_recording_access_token_provider.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;
using Phase = VexoCallRecordingPlaybackPhase;

class CallRecordingPlayback : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    CallRecordingPlayback() : pulse_(testing::sharedPulseAudio()) {
        controller_.setAccessTokenProvider(tokens_);
        bench_.setSteps(u"/vexo.v1alpha6.AudioService/GenerateToken"_s,
                        Json::array({{{"response", {{"token", "t"}, {"expires", "2099-01-01T00:00:00Z"}}}}}));
    }
    ~CallRecordingPlayback() override {
        controller_.dispose();
        bench_.wait(controller_.disposal()).ignore();
    }

    bool runUntil(const std::function<bool()> &condition,
                  std::chrono::milliseconds bound = testing::soundBound(10s)) {
        return vexo::testing::runUntil(condition, bound);
    }
    void runFor(std::chrono::milliseconds duration) { vexo::testing::runFor(duration); }

    void load(qint64 id, const char *contentType, const char *file) {
        ApiTestBench::server().replaceSteps(
            u"/records/%1"_s.arg(id),
            Json::array({{{"status", 200}, {"contentType", contentType}, {"bodyFile", file}}}));
        const VexoCallRecordingReference reference{
            .callId = id, .url = QUrl(ApiTestBench::server().h2cBaseUrl() + u"/records/%1"_s.arg(id))};
        ASSERT_TRUE(bench_.wait(controller_.open(reference)).hasValue());
        ASSERT_EQ(controller_.state().phase, Phase::ready)
            << controller_.state().errorMessage.value_or(u""_s).toStdString();
    }

    testing::PulseAudioServer &pulse_;
    ApiTestBench bench_;
    FakeApplicationFileDialogs dialogs_;
    std::shared_ptr<VexoApiCallRecordingAccessTokenProvider> tokens_ =
        std::make_shared<VexoApiCallRecordingAccessTokenProvider>(bench_.scheduler(), bench_.transport(),
                                                                  15s);
    ApplicationCallRecordingController controller_{bench_.scheduler(),
                                                   std::make_unique<audio::QtAudioPlayer>(), dialogs_,
                                                   RecordingLog(bench_.scheduler(), nullptr)};
};

TEST_F(CallRecordingPlayback, EachRecordingTypeDecodesWithItsLengthAndPlaysToItsEnd) {
    struct Case {
        qint64 id;
        const char *contentType;
        const char *file;
    };
    for (const Case &c : {Case{1, "audio/wav", "tone.wav"}, Case{2, "audio/mpeg", "tone.mp3"},
                          Case{3, "audio/ogg", "tone.ogg"}}) {
        SCOPED_TRACE(c.file);
        load(c.id, c.contentType, c.file);
        // The MP3 encoder pads its last frame.
        EXPECT_GE(controller_.state().duration, 1900ms);
        EXPECT_LE(controller_.state().duration, 2300ms);
        testing::MonitorRecording recording(pulse_);
        controller_.togglePlayback();
        ASSERT_TRUE(runUntil([&] { return controller_.state().phase == Phase::playing; }));
        ASSERT_TRUE(runUntil([&] { return controller_.state().phase == Phase::ready; }));
        runFor(300ms);
        const testing::RecordedSound sound = recording.stop();
        EXPECT_EQ(controller_.state().position, 0ms);
        EXPECT_NEAR(sound.frequency(), 440.0, 15.0);
        EXPECT_GE(sound.loudDuration(), 1500ms);
        EXPECT_LE(sound.loudDuration(), 2600ms);
    }
}

TEST_F(CallRecordingPlayback, ASeekPlaysOnlyWhatIsLeftAndPauseHoldsThePosition) {
    load(4, "audio/wav", "tone.wav");
    controller_.seek(1000ms);
    ASSERT_TRUE(runUntil([&] { return controller_.state().position == 1000ms; }));
    testing::MonitorRecording recording(pulse_);
    controller_.togglePlayback();
    ASSERT_TRUE(runUntil([&] { return controller_.state().phase == Phase::ready; }));
    runFor(300ms);
    const testing::RecordedSound sound = recording.stop();
    // The output's start takes a share of what is left; from the beginning it would be 1.5 s or more.
    EXPECT_GE(sound.loudDuration(), 100ms);
    EXPECT_LE(sound.loudDuration(), 1300ms) << "played from the beginning";

    controller_.togglePlayback();
    ASSERT_TRUE(runUntil([&] { return controller_.state().position >= 600ms; }));
    controller_.togglePlayback();
    ASSERT_TRUE(runUntil([&] { return controller_.state().phase == Phase::paused; }));
    const Duration held = controller_.state().position;
    runFor(600ms);
    EXPECT_EQ(controller_.state().position, held);
    EXPECT_EQ(controller_.state().phase, Phase::paused);
}

// Figures, not a pass or fail: a 5 MB MP3 (recordings/perf-5mb.mp3, made by hand with sox, not
// kept) downloaded and made ready, beside curl fetching the same address in the same run.
//   --gtest_also_run_disabled_tests --gtest_filter='*Figures*'
qint64 residentKilobytes() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

TEST_F(CallRecordingPlayback, DISABLED_FiguresOfAFiveMegabyteDownloadBesideCurl) {
    const QString path = u"/records/99"_s;
    ApiTestBench::server().replaceSteps(path, Json::array({{{"status", 200},
                                                            {"contentType", "audio/mpeg"},
                                                            {"bodyFile", "perf-5mb.mp3"},
                                                            {"repeat", true}}}));
    const QString address = ApiTestBench::server().h2cBaseUrl() + path;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer curlTime;
        curlTime.start();
        QProcess curl;
        curl.start(u"curl"_s, {u"-s"_s, u"-o"_s, u"/dev/null"_s, u"-w"_s, u"%{time_total}"_s, address});
        ASSERT_TRUE(curl.waitForFinished(30000));
        const qint64 curlMs = curlTime.elapsed();
        const double curlTransferMs = curl.readAllStandardOutput().toDouble() * 1000.0;

        const qint64 before = residentKilobytes();
        QElapsedTimer ours;
        ours.start();
        ASSERT_TRUE(bench_.wait(controller_.open({.callId = 99 + round, .url = QUrl(address)})).hasValue());
        const qint64 oursMs = ours.elapsed();
        ASSERT_EQ(controller_.state().phase, Phase::ready);
        runFor(200ms);  // the reply's own memory goes on the event loop
        const qint64 after = residentKilobytes();
        std::printf(
            "round %d: curl %lld ms (its own transfer %.1f ms), download and ready %lld ms (%.2fx), RSS "
            "+%lld KiB\n",
            round, static_cast<long long>(curlMs), curlTransferMs, static_cast<long long>(oursMs),
            static_cast<double>(oursMs) / static_cast<double>(std::max<qint64>(curlMs, 1)),
            static_cast<long long>(after - before));
        bench_.wait(controller_.close()).ignore();
    }
}

}  // namespace
}  // namespace vexo
