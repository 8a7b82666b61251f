#include "runner/audio_marker/decoder/framed_marker_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "runner/audio_marker/decoder/testing/audio_marker_signal_generator.h"

namespace vexo::audio_marker {
namespace {

using testing::AudioMarkerSignalGenerator;
using testing::FramedMarkerSignal;

constexpr int32_t rate = 48000;
constexpr double symbol = 576.0;

// Frames one after another, each after a gap, in light noise.
struct Path {
    std::vector<int16_t> samples;
    std::vector<double> starts;
};

Path framesInNoise(const std::vector<FramedMarkerSignal> &frames, double noise = 0.005, double gap = 0.2) {
    AudioMarkerSignalGenerator signal(rate);
    Path path;
    for (const FramedMarkerSignal &frame : frames) {
        signal.silence(gap);
        path.starts.push_back(signal.framedMarker(frame));
    }
    signal.silence(frames.empty() ? 1.0 : gap);
    signal.addWhiteNoise(noise, 11);
    path.samples = signal.samples();
    return path;
}

// The best confidence any candidate within half a frame of `start` decodes to.
double bestFrameConfidence(const std::vector<int16_t> &samples, double start) {
    AudioMarkerCounters counters;
    double best = 0;
    for (const PreambleCandidate &candidate : scanMarkerPreambles(samples, rate, symbol, counters)) {
        if (std::abs(double(candidate.position) - start) >= 20 * symbol) continue;
        const MarkerFrameAttempt attempt = decodeMarkerFrameNear(samples, candidate, rate, symbol);
        if (attempt.frame) best = std::max(best, attempt.frame->confidence);
    }
    return best;
}

AudioMarkerChannelAnalysis analyse(const std::vector<int16_t> &samples, std::optional<std::string> expected,
                                   double minimum, uint64_t path = 0) {
    return analyseFramedMarkerChannel(samples, rate, symbol, expected, minimum, path);
}

const FramedMarkerSignal markerB{.markerCode = 0x32, .payloadTag = 0x07};
const FramedMarkerSignal quietMarkerB{.markerCode = 0x32, .payloadTag = 0x07, .amplitude = 0.05};
const FramedMarkerSignal markerA{.markerCode = 0x31, .payloadTag = 0x07};

TEST(FramedMarkerChannel, TwoSeparateTransmissionsMakeAQuorumAtTheWeakerConfidence) {
    const Path path = framesInNoise({markerB, quietMarkerB});
    const double strong = bestFrameConfidence(path.samples, path.starts[0]);
    const double weak = bestFrameConfidence(path.samples, path.starts[1]);
    ASSERT_GT(strong, weak);
    ASSERT_GT(weak, 4.0);

    const AudioMarkerChannelAnalysis analysis = analyse(path.samples, "marker_b", 4.0, 3);
    ASSERT_TRUE(analysis.expectedMatch);
    EXPECT_EQ(analysis.expectedMatch->markerId, "marker_b");
    EXPECT_EQ(analysis.expectedMatch->confidenceRatio, weak);
    EXPECT_EQ(analysis.expectedMatch->consistentFrameCount.value(), 2);
    EXPECT_EQ(analysis.expectedMatch->signalPathIndex, 3);
    EXPECT_FALSE(analysis.otherMatch);
    EXPECT_EQ(analysis.status, "detected_expected");
    EXPECT_EQ(analysis.selectedQuorumConfidence, weak);
    EXPECT_EQ(analysis.signalPathIndex, 3);
    EXPECT_TRUE(analysis.analysed);
    const AudioMarkerCounters &c = analysis.counters;
    EXPECT_EQ(c.crcValidFrameCount.value(), 2);
    EXPECT_EQ(c.consistentFrameCount.value(), 2);
    EXPECT_EQ(c.confidenceQualifiedFrameCount.value(), 2);
    EXPECT_EQ(c.confidenceRejectedFrameCount.value(), 0);
    EXPECT_EQ(c.confidenceRejectionCount.value(), 0);
    EXPECT_GE(c.preambleCandidateCount.value(), 2);
    EXPECT_EQ(c.payloadDecodeAttemptCount, c.preambleCandidateCount);
    EXPECT_EQ(c.directCrcValidFrameCount.value() + c.softRecoveredCrcValidFrameCount.value(),
              c.payloadDecodeAttemptCount.value());
}

TEST(FramedMarkerChannel, StatusFollowsHowFarTheFramesGot) {
    struct Case {
        const char *name;
        std::vector<FramedMarkerSignal> frames;
        std::optional<std::string> expected;
        double minimum;
        double noise;
        const char *status;
        int crcValid, consistent, qualified, rejected, rejections;
        const char *other;
    };
    // The preamble alone, then digital silence: every drift and shift reads code 0.
    FramedMarkerSignal preambleOnly = markerB;
    preambleOnly.symbolsSent = 16;
    const std::vector<Case> cases{
        {"nothing", {}, std::nullopt, 4.0, 0.005, "preamble_not_found", 0, 0, 0, 0, 0, nullptr},
        {"a preamble without a frame",
         {preambleOnly},
         "marker_b",
         4.0,
         0,
         "crc_not_valid",
         0,
         0,
         0,
         0,
         0,
         nullptr},
        {"one frame", {markerB}, "marker_b", 4.0, 0.005, "single_valid_frame", 1, 1, 1, 0, 0, nullptr},
        {"two frames below the threshold",
         {markerB, markerB},
         "marker_b",
         1e12,
         0.005,
         "below_minimum_confidence",
         2,
         2,
         0,
         2,
         1,
         nullptr},
        {"different tags never add up",
         {{.markerCode = 0x32, .payloadTag = 1}, {.markerCode = 0x32, .payloadTag = 2}},
         "marker_b",
         4.0,
         0.005,
         "single_valid_frame",
         2,
         1,
         1,
         0,
         0,
         nullptr},
        {"any marker when none is expected",
         {markerA, markerA},
         std::nullopt,
         4.0,
         0.005,
         "detected_marker",
         2,
         2,
         2,
         0,
         0,
         "marker_a"},
        {"another marker than the expected",
         {markerA, markerA},
         "marker_b",
         4.0,
         0.005,
         "detected_different_marker",
         2,
         2,
         2,
         0,
         0,
         "marker_a"},
        {"an unknown expected id",
         {markerA, markerA},
         "marker_x",
         4.0,
         0.005,
         "detected_different_marker",
         2,
         2,
         2,
         0,
         0,
         "marker_a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Path path = framesInNoise(c.frames, c.noise);
        const AudioMarkerChannelAnalysis analysis = analyse(path.samples, c.expected, c.minimum);
        EXPECT_EQ(analysis.status, c.status);
        EXPECT_FALSE(analysis.expectedMatch);
        EXPECT_EQ(analysis.otherMatch.has_value(), c.other != nullptr);
        if (analysis.otherMatch && c.other) {
            EXPECT_EQ(analysis.otherMatch->markerId, c.other);
        }
        const AudioMarkerCounters &counters = analysis.counters;
        EXPECT_EQ(counters.crcValidFrameCount.value(), c.crcValid);
        EXPECT_EQ(counters.consistentFrameCount.value(), c.consistent);
        EXPECT_EQ(counters.confidenceQualifiedFrameCount.value(), c.qualified);
        EXPECT_EQ(counters.confidenceRejectedFrameCount.value(), c.rejected);
        EXPECT_EQ(counters.confidenceRejectionCount.value(), c.rejections);
        // The reported group's quorum, detection or not.
        EXPECT_EQ(analysis.selectedQuorumConfidence > 0, c.consistent >= 2);
    }
}

TEST(FramedMarkerChannel, AnExpectedQuorumWinsOverAStrongerOtherOne) {
    const Path path = framesInNoise({markerA, quietMarkerB, markerA, quietMarkerB});
    const AudioMarkerChannelAnalysis analysis = analyse(path.samples, "marker_b", 4.0);
    ASSERT_TRUE(analysis.expectedMatch);
    ASSERT_TRUE(analysis.otherMatch);
    EXPECT_GT(analysis.otherMatch->confidenceRatio, analysis.expectedMatch->confidenceRatio);
    EXPECT_EQ(analysis.status, "detected_expected");
    EXPECT_EQ(analysis.selectedQuorumConfidence, analysis.expectedMatch->confidenceRatio);
    EXPECT_EQ(analysis.counters.crcValidFrameCount.value(), 4);
    EXPECT_EQ(analysis.counters.consistentFrameCount.value(), 2);
}

TEST(FramedMarkerChannel, APathShorterThanAFrameAndItsMarginIsNotAnalysed) {
    const size_t frame = size_t(std::ceil(1.04 * 40 * symbol));
    const AudioMarkerChannelAnalysis shortPath =
        analyse(std::vector<int16_t>(frame - 1, 0), "marker_b", 4.0, 1);
    EXPECT_EQ(shortPath.status, "insufficient_samples");
    EXPECT_FALSE(shortPath.analysed);
    EXPECT_EQ(shortPath.counters, AudioMarkerCounters{});
    EXPECT_EQ(shortPath.signalPathIndex, 1);
    const AudioMarkerChannelAnalysis longEnough = analyse(std::vector<int16_t>(frame, 0), "marker_b", 4.0);
    EXPECT_EQ(longEnough.status, "preamble_not_found");
    EXPECT_TRUE(longEnough.analysed);
    EXPECT_GT(longEnough.counters.acquisitionCandidateCount.value(), 0);
}

TEST(FramedMarkerChannel, StopsWhenAborted) {
    const Path path = framesInNoise({markerB, markerB});
    const std::atomic<bool> stop{true};
    const AudioMarkerChannelAnalysis analysis =
        analyseFramedMarkerChannel(path.samples, rate, symbol, "marker_b", 4.0, 0, &stop);
    EXPECT_EQ(analysis.counters.acquisitionCandidateCount.value(), 0);
    EXPECT_FALSE(analysis.expectedMatch);
}

MarkerFrame frameAt(int64_t position, double confidence, uint8_t tag = 7) {
    return {.markerId = "marker_b",
            .markerCode = 0x32,
            .payloadTag = tag,
            .position = position,
            .confidence = confidence};
}

TEST(MarkerFrameGroups, ARepeatedDetectionCountsOnceWithItsBestConfidence) {
    struct Case {
        const char *name;
        std::vector<MarkerFrame> frames;
        int frameCount, qualified, rejected;
        double currentBest, quorum;
    };
    // Frames less than 1000 samples apart are one frame; the threshold is 4.
    const std::vector<Case> cases{
        {"a repeat that is weaker", {frameAt(0, 6), frameAt(500, 5)}, 1, 1, 0, 6, 0},
        {"a repeat that is stronger", {frameAt(0, 6), frameAt(500, 7)}, 1, 1, 0, 7, 0},
        {"a repeat that qualifies the frame", {frameAt(0, 3), frameAt(999, 4)}, 1, 1, 0, 4, 0},
        {"a repeat at the same confidence", {frameAt(0, 3), frameAt(999, 3)}, 1, 0, 1, 3, 0},
        {"a repeat is measured from the frame's first detection",
         {frameAt(0, 3), frameAt(900, 3.5), frameAt(1000, 2)},
         2,
         0,
         2,
         2,
         2},
        {"two separate frames", {frameAt(0, 9), frameAt(1000, 5)}, 2, 2, 0, 5, 5},
        {"three frames keep the best two",
         {frameAt(0, 5), frameAt(1000, 9), frameAt(2000, 7)},
         3,
         3,
         0,
         7,
         7},
        {"a later repeat lifts its frame among the best",
         {frameAt(0, 5), frameAt(1000, 9), frameAt(2000, 3), frameAt(2500, 8)},
         3,
         3,
         0,
         8,
         8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MarkerFrameGroups groups;
        for (const MarkerFrame &frame : c.frames) addMarkerFrame(groups, frame, 1000, 4.0);
        ASSERT_EQ(groups.size(), 1u);
        const MarkerFrameGroup &group = groups.begin()->second;
        EXPECT_EQ(group.frameCount.value(), c.frameCount);
        EXPECT_EQ(group.qualifiedFrameCount.value(), c.qualified);
        EXPECT_EQ(group.rejectedFrameCount.value(), c.rejected);
        EXPECT_EQ(group.currentFrameBest, c.currentBest);
        EXPECT_EQ(quorumConfidence(group), c.quorum);
    }
    MarkerFrameGroups groups;
    for (const uint8_t tag : {9, 2, 5}) addMarkerFrame(groups, frameAt(0, 5, tag), 1000, 4.0);
    std::vector<uint8_t> tags;
    for (const auto &[key, group] : groups) tags.push_back(key.second);
    EXPECT_EQ(tags, (std::vector<uint8_t>{2, 5, 9}));
}

TEST(MarkerFrameGroups, TopFramesKeepTheTwoBestSeparateFrames) {
    MarkerFrameGroup group;
    updateTopFrames(group, 0, 3);
    updateTopFrames(group, 1, 5);
    EXPECT_EQ(group.topFrames, (std::vector<TopMarkerFrame>{{1, 5}, {0, 3}}));
    updateTopFrames(group, 2, 3);  // not strictly above the lower entry
    EXPECT_EQ(group.topFrames, (std::vector<TopMarkerFrame>{{1, 5}, {0, 3}}));
    updateTopFrames(group, 0, 2);  // the same frame keeps its larger confidence
    EXPECT_EQ(group.topFrames, (std::vector<TopMarkerFrame>{{1, 5}, {0, 3}}));
    updateTopFrames(group, 0, 6);
    EXPECT_EQ(group.topFrames, (std::vector<TopMarkerFrame>{{0, 6}, {1, 5}}));
    updateTopFrames(group, 3, 5.5);
    EXPECT_EQ(group.topFrames, (std::vector<TopMarkerFrame>{{0, 6}, {3, 5.5}}));
    EXPECT_EQ(quorumConfidence(group), 5.5);
}

}  // namespace
}  // namespace vexo::audio_marker
