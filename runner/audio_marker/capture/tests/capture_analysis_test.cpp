#include "runner/audio_marker/capture/capture_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vexo::audio_marker {
namespace {

using Buffers = std::vector<std::vector<int16_t>>;

TEST(CaptureAnalysis, SignalLevelBuckets) {
    struct Case {
        const char *name;
        Buffers buffers;
        SignalLevelSummary expected;
    };
    std::vector<int16_t> oneLoud(100000, 0);
    oneLoud[50000] = 32767;
    // 1 % of the samples at the clip level, the rest a usable tone-like level.
    std::vector<int16_t> onePercent(10000, 3000);
    for (int i = 0; i < 100; ++i) onePercent[size_t(i) * 100] = i % 2 ? int16_t(32700) : int16_t(-32700);
    std::vector<int16_t> justUnder = onePercent;
    justUnder[0] = 32699;
    std::vector<int16_t> minimum(10, 0);
    minimum[3] = -32768;
    for (const Case &c : {
             Case{"all zeros", {{0, 0, 0}, {0, 0, 0}}, {"all_silent", "silent", "silent"}},
             Case{"no samples", {{}, {}}, {"all_silent", "silent", "silent"}},
             Case{"no channels", {}, {"all_silent", "silent", "silent"}},
             Case{"one loud sample in silence", {oneLoud}, {"low", "clipped", "low"}},
             Case{"exactly 1 % clipped", {onePercent}, {"clipped", "usable", "usable"}},
             Case{"just under 1 % clipped", {justUnder}, {"usable", "usable", "usable"}},
             Case{"quiet", {std::vector<int16_t>(100, 100)}, {"low", "low", "low"}},
             Case{"usable", {std::vector<int16_t>(100, 5000)}, {"usable", "usable", "usable"}},
             // -32768 counts 32768 in the peak: 1.0, clipped; and 32768 >= 32700 in the clip count.
             Case{"the most negative sample", {minimum}, {"clipped", "clipped", "usable"}},
         }) {
        EXPECT_EQ(classifySignalLevel(c.buffers), c.expected) << c.name;
    }
}

TEST(CaptureAnalysis, DownmixKeepsTheLoudestChannelsPeak) {
    EXPECT_EQ(buildDownmix({{1000, -2000, 3}, {-1000, 2000, -3}}), (std::vector<int16_t>{0, 0, 0}))
        << "antiphase: every mean is 0 and the gain 1";
    EXPECT_EQ(buildDownmix({{10000, -5001, 3}, {0, 0, 0}}), (std::vector<int16_t>{10000, -5000, 2}))
        << "a silent channel: the halved loud one is brought back by a gain of 2";
    // Means truncate toward zero (-3 / 2 is -1), gains stop at 8, results are clamped.
    EXPECT_EQ(buildDownmix({{1000, -3, 0}, {-999, 0, 0}}), (std::vector<int16_t>{0, -8, 0}));
    EXPECT_EQ(buildDownmix({{32767, -32768}, {32767, -32768}}), (std::vector<int16_t>{32767, -32768}));
    EXPECT_EQ(buildDownmix({{5}}), (std::vector<int16_t>{5}));
    EXPECT_TRUE(buildDownmix({}).empty());
    EXPECT_TRUE(buildDownmix({{}, {}}).empty());
    EXPECT_TRUE(buildDownmix({{1, 2}, {1}}).empty()) << "channels of different lengths";
}

TEST(CaptureAnalysis, QuorumBucketsSnrAndTimestamp) {
    struct Case {
        double q;
        const char *bucket;
    };
    for (const Case &c : {Case{-1, "none"}, Case{0, "none"}, Case{0.01, "below_medium"},
                          Case{1.999, "below_medium"}, Case{2.0, "medium"}, Case{3.999, "medium"},
                          Case{4.0, "high"}, Case{1e6, "high"}, Case{std::nan(""), "none"}}) {
        EXPECT_EQ(quorumConfidenceBucket(c.q), c.bucket) << c.q;
    }
    EXPECT_DOUBLE_EQ(signalToNoiseDb(100), 20);
    EXPECT_DOUBLE_EQ(signalToNoiseDb(0), -90);
    EXPECT_DOUBLE_EQ(signalToNoiseDb(-5), -90);
    EXPECT_EQ(formatObservedAt({2026, 3, 5, 7, 8, 9, 45}), "2026-03-05T07:08:09.045Z");
    EXPECT_EQ(formatObservedAt({987, 12, 31, 23, 59, 59, 999}), "0987-12-31T23:59:59.999Z");
}

// The decoder's part is scripted: what it was handed, and what it answers.
struct RecordingDecoder {
    AudioMarkerDecodeResult answer;
    std::vector<std::vector<int16_t>> paths;
    int32_t sampleRate = 0;
    std::optional<std::string> expected;
    double ratio = 0;
    DecoderAbort abort = nullptr;

    AudioMarkerDecoding decoding(DecoderAbort flag = nullptr) {
        return {.decode =
                    [this](const std::vector<std::vector<int16_t>> &signalPaths, int32_t rate,
                           const std::optional<std::string> &id, double minimum, DecoderAbort stop) {
                        paths = signalPaths;
                        sampleRate = rate;
                        expected = id;
                        ratio = minimum;
                        abort = stop;
                        return answer;
                    },
                .abort = flag};
    }
};

const CaptureFormatDescription stereo{.sampleRate = 44100,
                                      .channels = 2,
                                      .bitsPerSample = 16,
                                      .validBitsPerSample = 16,
                                      .blockAlign = 4,
                                      .encoding = "pcm16_in_16"};
UtcTimestamp fixedTime() {
    return {2026, 1, 2, 3, 4, 5, 6};
}

TEST(CaptureAnalysis, HandsTheChannelsAndDownmixToTheDecoderAndCopiesItsFindings) {
    RecordingDecoder decoder;
    decoder.answer.marker = AudioMarkerMatch{.markerId = "marker_b", .confidenceRatio = 100};
    decoder.answer.counters.acquisitionCandidateCount = SaturatingCount(11);
    decoder.answer.counters.preambleCandidateCount = SaturatingCount(12);
    decoder.answer.counters.payloadDecodeAttemptCount = SaturatingCount(13);
    decoder.answer.counters.timingLockedPayloadCount = SaturatingCount(14);
    decoder.answer.counters.directCrcValidFrameCount = SaturatingCount(15);
    decoder.answer.counters.softRecoveredCrcValidFrameCount = SaturatingCount(16);
    decoder.answer.counters.softRecoveryCandidateCount = SaturatingCount(17);
    decoder.answer.counters.crcValidFrameCount = SaturatingCount(18);
    decoder.answer.counters.consistentFrameCount = SaturatingCount(19);
    decoder.answer.counters.confidenceQualifiedFrameCount = SaturatingCount(20);
    decoder.answer.counters.confidenceRejectedFrameCount = SaturatingCount(21);
    decoder.answer.counters.confidenceRejectionCount = SaturatingCount(22);
    decoder.answer.requiredConsistentFrameCount = 3;
    decoder.answer.winningSignalPath = 2;
    decoder.answer.selectedQuorumConfidence = 2.0;
    decoder.answer.status = "detected_expected";
    const std::atomic<bool> closing{false};

    AudioMarkerProbeResult result;
    result.capturedBufferCount = 4;
    result.silentBufferCount = 1;
    result.capturedFrameCount = 3;
    const Buffers channels{{5000, 6000, 7000}, {0, 0, 0}};
    analyseCapturedPlayout(
        channels, stereo,
        {.expectedMarkerId = "marker_b", .observationWindowMs = 100, .minimumConfidenceRatio = 4.5},
        decoder.decoding(&closing), fixedTime, result);

    ASSERT_EQ(decoder.paths.size(), 3u);
    EXPECT_EQ(decoder.paths[0], channels[0]);
    EXPECT_EQ(decoder.paths[1], channels[1]);
    EXPECT_EQ(decoder.paths[2], buildDownmix(channels));
    EXPECT_EQ(decoder.sampleRate, 44100);
    EXPECT_EQ(decoder.expected, "marker_b");
    EXPECT_EQ(decoder.ratio, 4.5);
    EXPECT_EQ(decoder.abort, &closing);

    AudioMarkerProbeResult expected;
    expected.completed = true;
    expected.decodedFramesPresent = true;
    expected.detectedMarkerId = "marker_b";
    expected.confidenceRatio = 100;
    expected.snrDb = 20;
    expected.observedAt = "2026-01-02T03:04:05.006Z";
    expected.capturedBufferCount = 4;
    expected.silentBufferCount = 1;
    expected.capturedFrameCount = 3;
    expected.silentBufferRatio = 0.25;
    expected.acquisitionCandidateCount = 11;
    expected.preambleCandidateCount = 12;
    expected.payloadDecodeAttemptCount = 13;
    expected.timingLockedPayloadCount = 14;
    expected.directCrcValidFrameCount = 15;
    expected.softRecoveredCrcValidFrameCount = 16;
    expected.softRecoveryCandidateCount = 17;
    expected.crcValidFrameCount = 18;
    expected.consistentFrameCount = 19;
    expected.confidenceQualifiedFrameCount = 20;
    expected.confidenceRejectedFrameCount = 21;
    expected.confidenceRejectionCount = 22;
    expected.requiredConsistentFrameCount = 3;
    expected.signalBucket = "usable";
    expected.peakBucket = "usable";
    expected.rmsBucket = "usable";
    expected.decoderStageReason = "detected_expected";
    expected.selectedQuorumConfidenceBucket = "medium";
    expected.winningSignalPath = "downmix";
    expected.lifecycleReason = "teardown_completed";
    EXPECT_EQ(result, expected);
}

TEST(CaptureAnalysis, SilenceOverridesTheDecodersStageAndPathsAreNamedByIndex) {
    struct Case {
        Buffers channels;
        int32_t winning;
        const char *path;
        size_t decodedPaths;
    };
    for (const Case &c : {Case{{{0, 0}, {0, 0}}, 1, "channel_1", 3}, Case{{{0, 0}}, 0, "channel_0", 1},
                          Case{{{0, 0}}, 1, "unknown", 1}, Case{{{0, 0}, {0, 0}}, -1, "unknown", 3},
                          Case{{{0, 0}, {0, 0}}, 3, "unknown", 3}}) {
        RecordingDecoder decoder;
        decoder.answer.status = "no_marker";
        decoder.answer.winningSignalPath = c.winning;
        AudioMarkerProbeResult result;
        analyseCapturedPlayout(c.channels, stereo, {}, decoder.decoding(), fixedTime, result);
        EXPECT_EQ(result.winningSignalPath, c.path) << c.winning << " of " << c.channels.size();
        EXPECT_EQ(decoder.paths.size(), c.decodedPaths);
        EXPECT_EQ(result.decoderStageReason, "all_silent");
        EXPECT_EQ(result.signalBucket, "all_silent");
        EXPECT_TRUE(result.completed) << "silence is still a completed capture";
        EXPECT_FALSE(result.decodedFramesPresent) << "no frame was counted";
        EXPECT_EQ(result.silentBufferRatio, 0.0);
        EXPECT_FALSE(result.detectedMarkerId || result.confidenceRatio || result.snrDb);
    }
}

TEST(CaptureAnalysis, TheRealDecoderRunsWhenNoneIsGiven) {
    AudioMarkerProbeResult result;
    analyseCapturedPlayout({std::vector<int16_t>(4410, 0), std::vector<int16_t>(4410, 0)}, stereo, {}, {},
                           fixedTime, result);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.decoderStageReason, "all_silent");
    EXPECT_EQ(result.requiredConsistentFrameCount, 2);
}

}  // namespace
}  // namespace vexo::audio_marker
