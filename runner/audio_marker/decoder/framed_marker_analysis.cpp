#include "runner/audio_marker/decoder/framed_marker_analysis.h"

#include <algorithm>

#include "runner/audio_marker/decoder/rounding.h"

namespace vexo::audio_marker {
namespace {

void countFrame(MarkerFrameGroup &group, double confidence, double minimumConfidenceRatio) {
    if (confidence >= minimumConfidenceRatio) {
        ++group.qualifiedFrameCount;
    } else {
        ++group.rejectedFrameCount;
    }
}

// Whether a group makes a better report than the fallback kept so far, when no group detects.
bool beatsFallback(const MarkerFrameGroup &group, const MarkerFrameGroup &fallback,
                   const std::optional<std::string> &expectedMarkerId) {
    if (expectedMarkerId) {
        const bool names = group.markerId == *expectedMarkerId;
        const bool fallbackNames = fallback.markerId == *expectedMarkerId;
        if (names != fallbackNames) return names;
    }
    if (group.qualifiedFrameCount != fallback.qualifiedFrameCount) {
        return group.qualifiedFrameCount > fallback.qualifiedFrameCount;
    }
    if (group.frameCount != fallback.frameCount) return group.frameCount > fallback.frameCount;
    return quorumConfidence(group) > quorumConfidence(fallback);
}

}  // namespace

void addMarkerFrame(MarkerFrameGroups &groups, const MarkerFrame &frame, int64_t separation,
                    double minimumConfidenceRatio) {
    const std::pair<uint8_t, uint8_t> key{frame.markerCode, frame.payloadTag};
    auto found = groups.find(key);
    if (found == groups.end()) {
        MarkerFrameGroup group;
        group.markerId = frame.markerId;
        group.lastFramePosition = frame.position;
        group.currentFrameBest = frame.confidence;
        group.frameCount = SaturatingCount(1);
        group.topFrames = {{.frameIndex = 0, .confidence = frame.confidence}};
        countFrame(group, frame.confidence, minimumConfidenceRatio);
        groups.emplace(key, std::move(group));
        return;
    }
    MarkerFrameGroup &group = found->second;
    if (frame.position - group.lastFramePosition < separation) {
        // The latest frame seen again from a neighbouring candidate.
        if (!(frame.confidence > group.currentFrameBest)) return;
        if (group.currentFrameBest < minimumConfidenceRatio && frame.confidence >= minimumConfidenceRatio) {
            --group.rejectedFrameCount;
            ++group.qualifiedFrameCount;
        }
        group.currentFrameBest = frame.confidence;
        updateTopFrames(group, group.frameCount.value() - 1, frame.confidence);
        return;
    }
    const int32_t index = group.frameCount.value();
    group.lastFramePosition = frame.position;
    ++group.frameCount;
    group.currentFrameBest = frame.confidence;
    countFrame(group, frame.confidence, minimumConfidenceRatio);
    updateTopFrames(group, index, frame.confidence);
}

void updateTopFrames(MarkerFrameGroup &group, int32_t frameIndex, double confidence) {
    auto &top = group.topFrames;
    auto same = std::find_if(top.begin(), top.end(),
                             [&](const TopMarkerFrame &entry) { return entry.frameIndex == frameIndex; });
    if (same != top.end()) {
        same->confidence = std::max(same->confidence, confidence);
    } else if (top.size() < 2) {
        top.push_back({.frameIndex = frameIndex, .confidence = confidence});
    } else {
        // The entries are kept sorted, so the lower one is the last.
        if (confidence > top.back().confidence)
            top.back() = {.frameIndex = frameIndex, .confidence = confidence};
    }
    std::stable_sort(top.begin(), top.end(), [](const TopMarkerFrame &a, const TopMarkerFrame &b) {
        return a.confidence > b.confidence;
    });
}

double quorumConfidence(const MarkerFrameGroup &group) {
    return group.topFrames.size() < 2 ? 0.0 : group.topFrames[1].confidence;
}

AudioMarkerChannelAnalysis analyseFramedMarkerChannel(Samples samples, int32_t sampleRate,
                                                      double symbolLength,
                                                      const std::optional<std::string> &expectedMarkerId,
                                                      double minimumConfidenceRatio, uint64_t signalPathIndex,
                                                      DecoderAbort abort) {
    AudioMarkerChannelAnalysis analysis;
    analysis.signalPathIndex =
        int32_t(std::min<uint64_t>(signalPathIndex, uint64_t(SaturatingCount::maximum)));
    if (samples.size() < ceiledCount(1.04 * 40.0 * symbolLength)) {
        analysis.status = "insufficient_samples";
        return analysis;
    }
    analysis.analysed = true;
    AudioMarkerCounters &counters = analysis.counters;
    const std::vector<PreambleCandidate> candidates =
        scanMarkerPreambles(samples, sampleRate, symbolLength, counters, abort);
    const int64_t separation = int64_t(std::min<uint64_t>(roundedCount(20.0 * symbolLength), INT64_MAX));

    MarkerFrameGroups groups;
    for (const PreambleCandidate &candidate : candidates) {
        if (abortRequested(abort)) return analysis;
        ++counters.payloadDecodeAttemptCount;
        const MarkerFrameAttempt attempt =
            decodeMarkerFrameNear(samples, candidate, sampleRate, symbolLength);
        if (attempt.timingLocked) ++counters.timingLockedPayloadCount;
        counters.softRecoveryCandidateCount += attempt.softRecoveryTrials;
        if (!attempt.frame) continue;
        if (attempt.frame->softRecovered) {
            ++counters.softRecoveredCrcValidFrameCount;
        } else {
            ++counters.directCrcValidFrameCount;
        }
        addMarkerFrame(groups, *attempt.frame, separation, minimumConfidenceRatio);
    }

    const MarkerFrameGroup *fallback = nullptr;
    const MarkerFrameGroup *expectedGroup = nullptr;
    const MarkerFrameGroup *otherGroup = nullptr;
    const auto path = int64_t(std::min<uint64_t>(signalPathIndex, INT64_MAX));
    for (const auto &[key, group] : groups) {
        counters.crcValidFrameCount += group.frameCount;
        if (!fallback || beatsFallback(group, *fallback, expectedMarkerId)) fallback = &group;
        if (group.frameCount.value() < requiredConsistentFrames) continue;
        if (group.qualifiedFrameCount.value() < requiredConsistentFrames) {
            ++counters.confidenceRejectionCount;
            continue;
        }
        AudioMarkerMatch match{.markerId = group.markerId,
                               .confidenceRatio = quorumConfidence(group),
                               .consistentFrameCount = group.frameCount,
                               .signalPathIndex = path};
        const bool expected = expectedMarkerId && *expectedMarkerId == group.markerId;
        std::optional<AudioMarkerMatch> &kept = expected ? analysis.expectedMatch : analysis.otherMatch;
        if (!kept || match.confidenceRatio > kept->confidenceRatio) {
            kept = std::move(match);
            (expected ? expectedGroup : otherGroup) = &group;
        }
    }

    const MarkerFrameGroup *reported = expectedGroup ? expectedGroup : otherGroup ? otherGroup : fallback;
    if (reported) {
        counters.consistentFrameCount = reported->frameCount;
        counters.confidenceQualifiedFrameCount = reported->qualifiedFrameCount;
        counters.confidenceRejectedFrameCount = reported->rejectedFrameCount;
        analysis.selectedQuorumConfidence = quorumConfidence(*reported);
    }

    if (analysis.expectedMatch) {
        analysis.status = "detected_expected";
    } else if (analysis.otherMatch) {
        analysis.status = expectedMarkerId ? "detected_different_marker" : "detected_marker";
    } else if (candidates.empty()) {
        analysis.status = "preamble_not_found";
    } else if (groups.empty()) {
        analysis.status = "crc_not_valid";
    } else if (reported->frameCount.value() < requiredConsistentFrames) {
        analysis.status = "single_valid_frame";
    } else {
        analysis.status = "below_minimum_confidence";
    }
    return analysis;
}

}  // namespace vexo::audio_marker
