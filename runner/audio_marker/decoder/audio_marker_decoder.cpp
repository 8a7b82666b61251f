#include "runner/audio_marker/decoder/audio_marker_decoder.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "runner/audio_marker/decoder/framed_marker_analysis.h"
#include "runner/audio_marker/decoder/tone_cadence_analysis.h"

namespace vexo::audio_marker {
namespace {

constexpr std::array<std::string_view, 6> supportedIds{"marker_a", "marker_b", "marker_c",
                                                       "tone_a",   "tone_b",   "tone_c"};

int detectionRank(const AudioMarkerChannelAnalysis &analysis) {
    if (analysis.expectedMatch) return 2;
    return analysis.otherMatch ? 1 : 0;
}

void copyReportedPath(AudioMarkerDecodeResult &result, const AudioMarkerChannelAnalysis &analysis) {
    result.counters = analysis.counters;
    result.requiredConsistentFrameCount = analysis.requiredConsistentFrameCount;
    result.winningSignalPath = analysis.signalPathIndex;
    result.selectedQuorumConfidence = analysis.selectedQuorumConfidence;
    result.status = analysis.status;
}

int32_t cappedPathIndex(int64_t index) {
    return int32_t(std::clamp<int64_t>(index, -1, SaturatingCount::maximum));
}

AudioMarkerDecodeResult decodeTones(std::span<const std::span<const int16_t>> signalPaths, int32_t sampleRate,
                                    const std::string &expectedMarkerId, double frequency,
                                    double minimumConfidenceRatio, DecoderAbort abort) {
    AudioMarkerDecodeResult result;
    if (frequency + 100.0 >= double(sampleRate) / 2.0) {
        result.status = "invalid_sample_rate";
        return result;
    }
    std::optional<AudioMarkerChannelAnalysis> detected;
    std::optional<AudioMarkerChannelAnalysis> best;
    for (size_t i = 0; i < signalPaths.size(); ++i) {
        AudioMarkerChannelAnalysis analysis = analyseToneCadenceChannel(
            signalPaths[i], sampleRate, expectedMarkerId, frequency, minimumConfidenceRatio, i, abort);
        if (abortRequested(abort)) return {};
        if (analysis.expectedMatch && (!detected || analysis.expectedMatch->confidenceRatio >
                                                        detected->expectedMatch->confidenceRatio)) {
            detected = analysis;
        }
        if (!best || isBetterChannelAnalysis(analysis, *best)) best = std::move(analysis);
    }
    const AudioMarkerChannelAnalysis &reported = detected ? *detected : *best;
    result.marker = reported.expectedMatch;
    copyReportedPath(result, reported);
    return result;
}

AudioMarkerDecodeResult decodeFrames(std::span<const std::span<const int16_t>> signalPaths,
                                     int32_t sampleRate, const std::optional<std::string> &expectedMarkerId,
                                     double minimumConfidenceRatio, DecoderAbort abort) {
    AudioMarkerDecodeResult result;
    const double symbolLength = 0.012 * double(sampleRate);
    if (symbolLength < 1.0) {
        result.status = "invalid_sample_rate";
        return result;
    }
    std::optional<AudioMarkerChannelAnalysis> best;
    std::optional<AudioMarkerChannelAnalysis> expected;
    std::optional<AudioMarkerChannelAnalysis> other;
    for (size_t i = 0; i < signalPaths.size(); ++i) {
        AudioMarkerChannelAnalysis analysis = analyseFramedMarkerChannel(
            signalPaths[i], sampleRate, symbolLength, expectedMarkerId, minimumConfidenceRatio, i, abort);
        if (abortRequested(abort)) return {};
        if (analysis.expectedMatch && (!expected || analysis.expectedMatch->confidenceRatio >
                                                        expected->expectedMatch->confidenceRatio)) {
            expected = analysis;
        }
        if (analysis.otherMatch &&
            (!other || analysis.otherMatch->confidenceRatio > other->otherMatch->confidenceRatio)) {
            other = analysis;
        }
        if (!best || isBetterChannelAnalysis(analysis, *best)) best = std::move(analysis);
    }
    if (expected) {
        copyReportedPath(result, *expected);
        result.marker = expected->expectedMatch;
        result.status = "detected_expected";
    } else if (other) {
        copyReportedPath(result, *other);
        result.marker = other->otherMatch;
        result.status = expectedMarkerId ? "detected_different_marker" : "detected_marker";
    } else {
        copyReportedPath(result, *best);
    }
    if (result.marker) result.winningSignalPath = cappedPathIndex(result.marker->signalPathIndex);
    return result;
}

}  // namespace

bool isSupportedAudioMarkerId(std::string_view id) {
    return std::find(supportedIds.begin(), supportedIds.end(), id) != supportedIds.end();
}

bool isBetterChannelAnalysis(const AudioMarkerChannelAnalysis &candidate,
                             const AudioMarkerChannelAnalysis &current) {
    const auto progress = [](const AudioMarkerChannelAnalysis &analysis) {
        const AudioMarkerCounters &c = analysis.counters;
        return std::make_tuple(detectionRank(analysis), c.confidenceQualifiedFrameCount,
                               c.consistentFrameCount, c.crcValidFrameCount,
                               c.softRecoveredCrcValidFrameCount, c.directCrcValidFrameCount,
                               c.timingLockedPayloadCount, c.preambleCandidateCount);
    };
    const auto candidateProgress = progress(candidate);
    const auto currentProgress = progress(current);
    if (candidateProgress != currentProgress) return candidateProgress > currentProgress;
    return candidate.selectedQuorumConfidence > current.selectedQuorumConfidence;
}

AudioMarkerDecodeResult decodeAudioMarker(std::span<const std::span<const int16_t>> signalPaths,
                                          int32_t sampleRate,
                                          const std::optional<std::string> &expectedMarkerId,
                                          double minimumConfidenceRatio, DecoderAbort abort) {
    if (abortRequested(abort)) return {};
    if (sampleRate <= 0 || signalPaths.empty()) {
        AudioMarkerDecodeResult result;
        result.status = "no_audio_channels";
        return result;
    }
    if (expectedMarkerId) {
        if (const std::optional<double> frequency = toneMarkerFrequency(*expectedMarkerId)) {
            return decodeTones(signalPaths, sampleRate, *expectedMarkerId, *frequency, minimumConfidenceRatio,
                               abort);
        }
    }
    return decodeFrames(signalPaths, sampleRate, expectedMarkerId, minimumConfidenceRatio, abort);
}

AudioMarkerDecodeResult decodeAudioMarker(const std::vector<std::vector<int16_t>> &signalPaths,
                                          int32_t sampleRate,
                                          const std::optional<std::string> &expectedMarkerId,
                                          double minimumConfidenceRatio, DecoderAbort abort) {
    const std::vector<std::span<const int16_t>> paths(signalPaths.begin(), signalPaths.end());
    return decodeAudioMarker(std::span<const std::span<const int16_t>>(paths), sampleRate, expectedMarkerId,
                             minimumConfidenceRatio, abort);
}

}  // namespace vexo::audio_marker
