#include "runner/audio_marker/decoder/audio_marker_decoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "runner/audio_marker/decoder/testing/audio_marker_signal_generator.h"

namespace vexo::audio_marker {
namespace {

using testing::AudioMarkerSignalGenerator;
using testing::FramedMarkerSignal;
using Paths = std::vector<std::vector<int16_t>>;

constexpr int32_t rate = 48000;

std::vector<int16_t> frames(const std::vector<FramedMarkerSignal> &list, double noise = 0.005) {
    AudioMarkerSignalGenerator signal(rate);
    for (const FramedMarkerSignal &frame : list) {
        signal.silence(0.2);
        signal.framedMarker(frame);
    }
    signal.silence(list.empty() ? 1.0 : 0.2);
    signal.addWhiteNoise(noise, 21);
    return signal.samples();
}

std::vector<int16_t> silence(size_t count) {
    return std::vector<int16_t>(count, 0);
}

const FramedMarkerSignal markerA{.markerCode = 0x31, .payloadTag = 1};
const FramedMarkerSignal markerB{.markerCode = 0x32, .payloadTag = 1};
const FramedMarkerSignal quietMarkerB{.markerCode = 0x32, .payloadTag = 1, .amplitude = 0.05};

TEST(AudioMarkerIds, AreTheSixKnownOnesExactly) {
    for (const char *id : {"marker_a", "marker_b", "marker_c", "tone_a", "tone_b", "tone_c"}) {
        EXPECT_TRUE(isSupportedAudioMarkerId(id)) << id;
    }
    for (const char *id :
         {"", "marker_d", "Marker_a", "marker_a ", " tone_a", "tone", "tone_c\n", "marker"}) {
        EXPECT_FALSE(isSupportedAudioMarkerId(id)) << id;
    }
}

TEST(AudioMarkerDecoder, RefusesWhatCannotBeAnalysed) {
    struct Case {
        const char *name;
        Paths paths;
        int32_t sampleRate;
        std::optional<std::string> expected;
        const char *status;
        int32_t winningPath;
    };
    const std::vector<Case> cases{
        {"no paths", {}, 48000, std::nullopt, "no_audio_channels", -1},
        {"a rate of 0", {silence(100000)}, 0, "tone_c", "no_audio_channels", -1},
        {"a negative rate", {silence(100000)}, -8000, std::nullopt, "no_audio_channels", -1},
        {"tone_c at 5000 Hz", {silence(100000)}, 5000, "tone_c", "invalid_sample_rate", -1},
        {"tone_c at 5700 Hz", {silence(100000)}, 5700, "tone_c", "invalid_sample_rate", -1},
        {"tone_c at 8000 Hz", {silence(100000)}, 8000, "tone_c", "tone_cadence_not_found", 0},
        {"tone_a at 2700 Hz", {silence(100000)}, 2700, "tone_a", "invalid_sample_rate", -1},
        {"tone_a at 2702 Hz", {silence(100000)}, 2702, "tone_a", "tone_cadence_not_found", 0},
        {"framed at 83 Hz", {silence(1000)}, 83, "marker_a", "invalid_sample_rate", -1},
        {"framed at 84 Hz", {silence(1000)}, 84, "marker_a", "preamble_not_found", 0},
        {"framed at 84 Hz, short", {silence(41)}, 84, std::nullopt, "insufficient_samples", 0},
        {"tone route, all short", {silence(10), silence(20)}, 8000, "tone_b", "insufficient_samples", 0},
        {"framed route, all short",
         {silence(10), silence(20), silence(30)},
         48000,
         "marker_b",
         "insufficient_samples",
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AudioMarkerDecodeResult result = decodeAudioMarker(c.paths, c.sampleRate, c.expected, 4.0);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.winningSignalPath, c.winningPath);
        EXPECT_FALSE(result.marker);
        EXPECT_EQ(result.requiredConsistentFrameCount, 2);
        EXPECT_EQ(result.selectedQuorumConfidence, 0.0);
        if (c.status != std::string("tone_cadence_not_found") &&
            c.status != std::string("preamble_not_found")) {
            EXPECT_EQ(result.counters, AudioMarkerCounters{});
        }
    }
}

TEST(AudioMarkerDecoder, ReportsThePathThatDetected) {
    const auto both = frames({markerB, markerB});
    const auto others = frames({markerA, markerA, markerA});
    const auto strongOthers = frames({markerA, markerA});
    const auto quiet = frames({quietMarkerB, quietMarkerB});
    FramedMarkerSignal preambleOnly = markerB;
    preambleOnly.symbolsSent = 16;
    const auto invalid = frames({preambleOnly}, 0);
    const auto noise = frames({});
    struct Case {
        const char *name;
        Paths paths;
        std::optional<std::string> expected;
        const char *status;
        int32_t winningPath;
        const char *marker;
    };
    const std::vector<Case> cases{
        {"the expected marker on the downmix only",
         {others, noise, both},
         "marker_b",
         "detected_expected",
         2,
         "marker_b"},
        {"the expected marker beats a stronger other",
         {strongOthers, quiet},
         "marker_b",
         "detected_expected",
         1,
         "marker_b"},
        {"another marker", {noise, strongOthers}, "marker_b", "detected_different_marker", 1, "marker_a"},
        {"any marker when none is expected", {noise, both}, std::nullopt, "detected_marker", 1, "marker_b"},
        {"antiphase channels tie and the first wins",
         {both, AudioMarkerSignalGenerator::antiphase(both), silence(both.size())},
         "marker_b",
         "detected_expected",
         0,
         "marker_b"},
        {"a preamble without a valid frame is reported before none",
         {noise, invalid, silence(10)},
         "marker_b",
         "crc_not_valid",
         1,
         nullptr},
        {"a single frame is reported before an invalid one",
         {invalid, frames({markerB}), noise},
         "marker_b",
         "single_valid_frame",
         1,
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AudioMarkerDecodeResult result = decodeAudioMarker(c.paths, rate, c.expected, 4.0);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.winningSignalPath, c.winningPath);
        ASSERT_EQ(result.marker.has_value(), c.marker != nullptr);
        if (!c.marker) continue;
        EXPECT_EQ(result.marker->markerId, c.marker);
        EXPECT_EQ(result.marker->signalPathIndex, c.winningPath);
        EXPECT_EQ(result.selectedQuorumConfidence, result.marker->confidenceRatio);
        EXPECT_EQ(result.counters.consistentFrameCount, result.marker->consistentFrameCount);
    }

    // The downmix's counters are reported, not the channel's with three frames.
    const AudioMarkerDecodeResult downmix =
        decodeAudioMarker(Paths{others, noise, both}, rate, "marker_b", 4.0);
    EXPECT_EQ(downmix.counters.crcValidFrameCount.value(), 2);
}

TEST(AudioMarkerDecoder, DetectsAToneCadenceOnTheStrongestPath) {
    AudioMarkerSignalGenerator loud(8000);
    AudioMarkerSignalGenerator soft(8000);
    for (AudioMarkerSignalGenerator *signal : {&loud, &soft}) {
        signal->silence(0.2);
        signal->toneCadence(2750, signal == &loud ? 0.4 : 0.04);
        signal->silence(0.5);
        signal->toneCadence(2750, signal == &loud ? 0.4 : 0.04);
        signal->silence(0.2);
        signal->addWhiteNoise(0.004, 2);
    }
    const Paths paths{silence(loud.size()), soft.samples(), loud.samples()};
    const AudioMarkerDecodeResult result = decodeAudioMarker(paths, 8000, "tone_c", 6.3);
    EXPECT_EQ(result.status, "detected_expected");
    EXPECT_EQ(result.winningSignalPath, 2);
    ASSERT_TRUE(result.marker);
    EXPECT_EQ(result.marker->markerId, "tone_c");
    EXPECT_EQ(result.marker->consistentFrameCount.value(), 2);
    EXPECT_EQ(result.selectedQuorumConfidence, result.marker->confidenceRatio);

    // Channels in antiphase detect alike, and the first keeps the report.
    const auto loudSamples = loud.samples();
    const AudioMarkerDecodeResult tie = decodeAudioMarker(
        Paths{loudSamples, AudioMarkerSignalGenerator::antiphase(loudSamples)}, 8000, "tone_c", 6.3);
    EXPECT_EQ(tie.status, "detected_expected");
    EXPECT_EQ(tie.winningSignalPath, 0);

    // A framed marker expected on the same paths finds no preamble.
    EXPECT_EQ(decodeAudioMarker(paths, 8000, "marker_c", 6.3).status, "preamble_not_found");
}

TEST(AudioMarkerDecoder, AnAbortGivesTheStartRecord) {
    const auto both = frames({markerB, markerB});
    std::atomic<bool> stop{true};
    const AudioMarkerDecodeResult start{};
    for (const char *expected : {"marker_b", "tone_b"}) {
        SCOPED_TRACE(expected);
        const AudioMarkerDecodeResult result =
            decodeAudioMarker(Paths{both, both}, rate, expected, 4.0, &stop);
        EXPECT_EQ(result, start);
        EXPECT_EQ(result.status, "not_started");
        EXPECT_EQ(result.winningSignalPath, -1);
    }
    stop = false;
    EXPECT_EQ(decodeAudioMarker(Paths{both}, rate, "marker_b", 4.0, &stop).status, "detected_expected");
}

TEST(ChannelAnalysisOrder, DecidesAtTheFirstDifference) {
    const auto with = [](auto change) {
        AudioMarkerChannelAnalysis analysis;
        change(analysis);
        return analysis;
    };
    const AudioMarkerChannelAnalysis none;
    const auto expected = with([](auto &a) { a.expectedMatch = AudioMarkerMatch{.markerId = "marker_b"}; });
    const auto other = with([](auto &a) {
        a.otherMatch = AudioMarkerMatch{.markerId = "marker_a"};
        a.counters.confidenceQualifiedFrameCount = SaturatingCount(9);
    });
    const auto qualified =
        with([](auto &a) { a.counters.confidenceQualifiedFrameCount = SaturatingCount(1); });
    const auto preambles = with([](auto &a) { a.counters.preambleCandidateCount = SaturatingCount(50); });
    const auto crc = with([](auto &a) { a.counters.crcValidFrameCount = SaturatingCount(1); });
    const auto soft = with([](auto &a) { a.counters.softRecoveredCrcValidFrameCount = SaturatingCount(1); });
    const auto direct = with([](auto &a) { a.counters.directCrcValidFrameCount = SaturatingCount(3); });
    const auto locked = with([](auto &a) { a.counters.timingLockedPayloadCount = SaturatingCount(1); });
    const auto confident = with([](auto &a) { a.selectedQuorumConfidence = 1.5; });
    struct Case {
        const char *name;
        const AudioMarkerChannelAnalysis &better, &worse;
    };
    for (const Case &c :
         {Case{"expected over other", expected, other}, Case{"other over qualified", other, qualified},
          Case{"qualified over preambles", qualified, preambles}, Case{"crc over soft", crc, soft},
          Case{"soft over direct", soft, direct}, Case{"direct over locked", direct, locked},
          Case{"locked over preambles", locked, preambles},
          Case{"preambles over confidence", preambles, confident},
          Case{"confidence over nothing", confident, none}}) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(isBetterChannelAnalysis(c.better, c.worse));
        EXPECT_FALSE(isBetterChannelAnalysis(c.worse, c.better));
    }
    EXPECT_FALSE(isBetterChannelAnalysis(none, none));
    EXPECT_FALSE(isBetterChannelAnalysis(confident, confident));
}

}  // namespace
}  // namespace vexo::audio_marker
