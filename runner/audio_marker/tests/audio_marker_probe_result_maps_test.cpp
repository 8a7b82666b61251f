#include "runner/audio_marker/audio_marker_probe_result_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "runner/audio_marker/capture/playout_capture.h"
#include "runner/audio_marker/capture/testing/scripted_capture_source.h"

namespace vexo::audio_marker {
namespace {

using testing::ScriptedCaptureSource;
using testing::ScriptedPacket;
using value::Value;
using value::ValueMap;

const AudioMarkerCaptureRequest request{
    .expectedMarkerId = "marker_b", .observationWindowMs = 100, .minimumConfidenceRatio = 4};

// A capture of the fixed format whose decoder answers `decoded`.
AudioMarkerProbeResult completedCapture(const AudioMarkerDecodeResult &decoded) {
    ScriptedCaptureSource source;
    source.wakes.push_back({.packets = {ScriptedPacket::pcm16({{9000, -9000}, {-9000, 9000}})}});
    const std::atomic<bool> cancel{false};
    return runPlayoutCapture(
        request, cancel, source, source.clocks(),
        {.decode = [decoded](const auto &, int32_t, const auto &, double, DecoderAbort) { return decoded; }});
}

std::set<QString> keysOf(const ValueMap &map) {
    std::set<QString> keys;
    for (const auto &[key, value] : map) keys.insert(key);
    return keys;
}

const Value &at(const ValueMap &map, const char *key) {
    const Value *found = map.find(QString::fromUtf8(key));
    if (found == nullptr) throw std::runtime_error(std::string("no ") + key);
    return *found;
}

TEST(AudioMarkerProbeResultMaps, ACompletedCaptureWithoutAMarkerHasFortyEntries) {
    AudioMarkerDecodeResult none;
    none.status = "no_marker";
    const AudioMarkerProbeResult result = completedCapture(none);
    ASSERT_TRUE(result.completed);
    const ValueMap map = toResultMap(result);
    EXPECT_EQ(map.size(), 40);
    EXPECT_EQ(keysOf(map).size(), 40u) << "no key twice";
    for (const char *key : {"detected_marker_id", "confidence_ratio", "snr_db"})
        EXPECT_FALSE(map.contains(key));

    struct Fixed {
        const char *key;
        Value value;
    };
    for (const Fixed &fixed :
         {Fixed{"diagnostic_sample_rate", 44100}, Fixed{"diagnostic_channels", 2},
          Fixed{"diagnostic_bits_per_sample", 16}, Fixed{"diagnostic_valid_bits_per_sample", 16},
          Fixed{"diagnostic_block_align", 4}, Fixed{"diagnostic_channel_mask", 0},
          Fixed{"diagnostic_encoding", "pcm16_in_16"}, Fixed{"diagnostic_hresult", "0x00000000"},
          Fixed{"diagnostic_lifecycle_reason", "teardown_completed"},
          Fixed{"diagnostic_decoder_stage_reason", "no_marker"},
          Fixed{"diagnostic_full_window_completed", true}, Fixed{"decoded_frames_present", true},
          Fixed{"diagnostic_captured_frame_count", 2}, Fixed{"diagnostic_required_consistent_frame_count", 2},
          Fixed{"observed_at", "2026-03-05T07:08:09.045Z"}}) {
        EXPECT_EQ(at(map, fixed.key), fixed.value) << fixed.key;
    }
    // Doubles stay doubles at 0.
    EXPECT_TRUE(at(map, "diagnostic_silent_buffer_ratio").isDouble());
    EXPECT_EQ(at(map, "diagnostic_silent_buffer_ratio").asDouble(), 0.0);
    EXPECT_TRUE(at(map, "diagnostic_channel_mask").isInt());
}

TEST(AudioMarkerProbeResultMaps, AMarkerAddsItsIdRatioAndSnr) {
    AudioMarkerDecodeResult found;
    found.status = "detected_expected";
    found.marker = AudioMarkerMatch{.markerId = "marker_b", .confidenceRatio = 37.5};
    found.counters.consistentFrameCount = SaturatingCount(3);
    found.winningSignalPath = 1;
    found.selectedQuorumConfidence = 4.0;
    const ValueMap map = toResultMap(completedCapture(found));
    EXPECT_EQ(map.size(), 43);
    EXPECT_EQ(at(map, "detected_marker_id"), Value("marker_b"));
    EXPECT_EQ(at(map, "confidence_ratio"), Value(37.5));
    ASSERT_TRUE(at(map, "snr_db").isDouble());
    EXPECT_DOUBLE_EQ(at(map, "snr_db").asDouble(), 10 * std::log10(37.5));
    EXPECT_EQ(at(map, "diagnostic_valid_marker_frame_count"), Value(3));
    EXPECT_EQ(at(map, "diagnostic_consistent_frame_count"), Value(3));
    EXPECT_EQ(at(map, "diagnostic_winning_signal_path"), Value("channel_1"));
    EXPECT_EQ(at(map, "diagnostic_selected_quorum_confidence_bucket"), Value("high"));
}

TEST(AudioMarkerProbeResultMaps, TheDetailsOfAStoppedCapture) {
    ScriptedCaptureSource source;
    std::atomic<bool> cancel{false};
    source.wakes.push_back({.packets = {ScriptedPacket::silence(5)}});
    source.wakes.push_back({.packets = {}});
    source.onTeardown = [&] { cancel = true; };
    const AudioMarkerProbeResult result = runPlayoutCapture(request, cancel, source, source.clocks());
    ASSERT_FALSE(result.completed);
    EXPECT_EQ(result.errorCode, "audio_probe_cancelled");
    EXPECT_EQ(result.errorMessage, "Audio marker capture was stopped.");

    const ValueMap details = toDiagnosticsMap(result);
    EXPECT_EQ(details.size(), 25);
    EXPECT_EQ(keysOf(details).size(), 25u);
    EXPECT_EQ(at(details, "diagnostic_lifecycle_reason"), Value("cancelled"));
    EXPECT_EQ(at(details, "diagnostic_hresult"), Value("0x800704C7"));
    EXPECT_EQ(at(details, "diagnostic_full_window_completed"), Value(true)) << "stopped after the window";
    EXPECT_EQ(at(details, "diagnostic_captured_buffer_count"), Value(1));
    EXPECT_EQ(at(details, "diagnostic_silent_buffer_count"), Value(1));
    EXPECT_EQ(at(details, "diagnostic_captured_frame_count"), Value(5));
    EXPECT_EQ(at(details, "diagnostic_sample_rate"), Value(44100));
    for (const char *key : {"diagnostic_acquisition_candidate_count", "diagnostic_consistent_frame_count",
                            "diagnostic_confidence_rejection_count", "diagnostic_crc_valid_frame_count"}) {
        EXPECT_EQ(at(details, key), Value(0)) << key;
    }
    EXPECT_EQ(at(details, "diagnostic_required_consistent_frame_count"), Value(2));
    // Only the success map carries the format's details and the analysis.
    for (const char *key : {"diagnostic_encoding", "diagnostic_bits_per_sample", "diagnostic_signal_bucket",
                            "diagnostic_valid_marker_frame_count", "observed_at"}) {
        EXPECT_FALSE(details.contains(key)) << key;
    }
}

TEST(AudioMarkerProbeResultMaps, TheDetailsOfAFailedActivation) {
    ScriptedCaptureSource source;
    source.activationTime = std::chrono::milliseconds(7003);
    source.onActivate = [](AudioMarkerProbeResult &result) {
        recordCaptureFailure(hresultTimeout, "audio_probe_activation_failed",
                             "Windows process playout capture did not activate.", result);
        return false;
    };
    const std::atomic<bool> cancel{false};
    const ValueMap details = toDiagnosticsMap(runPlayoutCapture(request, cancel, source, source.clocks()));
    EXPECT_EQ(at(details, "diagnostic_lifecycle_reason"), Value("setup_failed"));
    EXPECT_EQ(at(details, "diagnostic_hresult"), Value("0x800705B4"));
    EXPECT_EQ(at(details, "diagnostic_sample_rate"), Value(0));
    EXPECT_EQ(at(details, "diagnostic_channels"), Value(0));
    EXPECT_EQ(at(details, "diagnostic_setup_duration_ms"), Value(0));
    EXPECT_EQ(at(details, "diagnostic_capture_duration_ms"), Value(0));
    EXPECT_EQ(at(details, "diagnostic_teardown_duration_ms"), Value(0));
    EXPECT_EQ(at(details, "diagnostic_actual_duration_ms"), Value(7003));
    EXPECT_EQ(at(details, "diagnostic_full_window_completed"), Value(false));
}

}  // namespace
}  // namespace vexo::audio_marker
