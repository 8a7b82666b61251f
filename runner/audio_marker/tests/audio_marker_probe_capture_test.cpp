// The probe's channel end to end on Linux: a capture started through "startCapture" records a
// private PulseAudio's default output while the host's audio player plays into it, and the result
// reaches the caller through the host's message route.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <condition_variable>
#include <mutex>

#include "platform/async/qt_scheduler.h"
#include "platform/audio/qt_audio_player.h"
#include "platform/engine/engine.h"
#include "platform/engine/method_channel.h"
#include "platform/engine/platform_exception.h"
#include "runner/audio_marker/audio_marker_probe.h"
#include "runner/audio_marker/pulse/pulse_monitor_capture_source.h"
#include "runner/host/host_services.h"
#include "testing/pulseaudio/pulse_audio_server.h"
#include "testing/support/event_loop_wait.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using value::Value;
using value::ValueMap;

// The system's source, telling the test once its recording runs, so that what is played after that
// is in it.
class ObservedSource final : public audio_marker::PulseMonitorCaptureSource {
public:
    bool activate(audio_marker::AudioMarkerProbeResult &result) override {
        const bool active = PulseMonitorCaptureSource::activate(result);
        std::lock_guard lock(mutex_);
        activated_ = true;
        changed_.notify_all();
        return active;
    }
    bool activated() {
        std::lock_guard lock(mutex_);
        return activated_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool activated_ = false;
};

class AudioMarkerProbeCapture : public ::testing::Test {
protected:
    AudioMarkerProbeCapture() : pulse_(testing::sharedPulseAudio()) {
        // Until its keep-alive stream runs, a fresh server's monitor delivers nothing for a while.
        testing::MonitorRecording(pulse_).stop();
        services_.emplace(
            std::make_unique<engine::Engine>(scheduler_), nullptr,
            HostServices::Factories{
                .probe = [this](const HostServiceContext &context) -> std::unique_ptr<HostProbeService> {
                    AudioMarkerCapture capture = systemAudioMarkerCapture();
                    capture.makeSession = [this] {
                        source_ = std::make_shared<ObservedSource>();
                        return AudioMarkerCaptureSession{.source = source_};
                    };
                    return std::make_unique<AudioMarkerProbe>(context.messenger, context.poster,
                                                              std::move(capture));
                },
                .hotkeys = nullptr,
                .windowChannel = nullptr,
            });
    }

    async::Future<Value> startCapture(Value arguments) {
        return engine::MethodChannel(services_->engine().messenger(), AudioMarkerProbe::channelName)
            .invokeMethod("startCapture", std::move(arguments));
    }
    template <class Condition>
    bool runUntil(Condition condition, std::chrono::milliseconds bound) {
        return vexo::testing::runUntil(condition, bound);
    }
    // The success value of the capture's reply, or a failure naming its error.
    ValueMap resultOf(const async::Future<Value> &reply) {
        EXPECT_TRUE(runUntil([&] { return reply.isCompleted(); }, 20s)) << "no answer";
        if (!reply.isCompleted()) return {};
        if (reply.hasError()) {
            ADD_FAILURE() << async::errorText(reply.error().exception).toStdString();
            return {};
        }
        return reply.value().asMap();
    }

    testing::PulseAudioServer &pulse_;
    async::QtScheduler scheduler_;
    std::shared_ptr<ObservedSource> source_;
    std::optional<HostServices> services_;
};

Value request(int windowMs, Value marker = {}) {
    return Value(ValueMap({{"expected_marker_id", std::move(marker)},
                           {"observation_window_ms", windowMs},
                           {"minimum_confidence_ratio", 4}}));
}

TEST_F(AudioMarkerProbeCapture, DecodesAMarkerThatTheHostPlays) {
    const auto reply = startCapture(request(3000, "marker_b"));
    ASSERT_TRUE(runUntil([&] { return source_ && source_->activated(); }, 10s));
    audio::QtAudioPlayer player;
    player
        .setSource(
            audio::AudioSource::localFile(QStringLiteral(VEXO_MARKER_RECORDINGS_DIR "/marker_b_44k.wav")))
        .ignore();
    player.start().ignore();

    const ValueMap result = resultOf(reply);
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(*result.find("detected_marker_id"), Value("marker_b"));
    EXPECT_EQ(*result.find("diagnostic_decoder_stage_reason"), Value("detected_expected"));
    EXPECT_EQ(*result.find("diagnostic_sample_rate"), Value(44100));
    EXPECT_EQ(*result.find("diagnostic_channels"), Value(2));
    EXPECT_EQ(*result.find("diagnostic_full_window_completed"), Value(true));
}

TEST_F(AudioMarkerProbeCapture, NothingPlayedIsAllSilent) {
    const ValueMap result = resultOf(startCapture(request(500)));
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(*result.find("diagnostic_signal_bucket"), Value("all_silent"));
    EXPECT_EQ(*result.find("diagnostic_decoder_stage_reason"), Value("all_silent"));
    EXPECT_EQ(result.find("detected_marker_id"), nullptr);
}

}  // namespace
}  // namespace vexo
