#pragma once

// What the analysis of one signal path found: the detections, the twelve counters and the status
// word. The framed and the tone cadence analyses fill the same record, and the decoder picks one
// path's record to report.

#include <cstdint>
#include <optional>
#include <string>

#include "runner/audio_marker/decoder/saturating_count.h"

namespace vexo::audio_marker {

// One detected marker: two or more separate frames (or cadence matches) of one marker id.
struct AudioMarkerMatch {
    std::string markerId{};
    double confidenceRatio = 0;  // the weaker of the two best separate frames
    SaturatingCount consistentFrameCount{};
    int64_t signalPathIndex = 0;
    bool operator==(const AudioMarkerMatch &) const = default;
};

// Diagnostic counters of one path, in the order they travel. The tone analysis reuses the framed
// analysis' names: pattern positions for acquisition candidates, matched positions for preamble
// candidates and merged matches for frames.
struct AudioMarkerCounters {
    SaturatingCount acquisitionCandidateCount;
    SaturatingCount preambleCandidateCount;
    SaturatingCount payloadDecodeAttemptCount;
    SaturatingCount timingLockedPayloadCount;
    SaturatingCount directCrcValidFrameCount;
    SaturatingCount softRecoveredCrcValidFrameCount;
    SaturatingCount softRecoveryCandidateCount;
    SaturatingCount crcValidFrameCount;
    SaturatingCount consistentFrameCount;
    SaturatingCount confidenceQualifiedFrameCount;
    SaturatingCount confidenceRejectedFrameCount;
    SaturatingCount confidenceRejectionCount;
    bool operator==(const AudioMarkerCounters &) const = default;
};

inline constexpr int32_t requiredConsistentFrames = 2;

struct AudioMarkerChannelAnalysis {
    std::optional<AudioMarkerMatch> expectedMatch;
    // The best detection of a marker other than the expected one (of any marker when none is
    // expected).
    std::optional<AudioMarkerMatch> otherMatch;
    AudioMarkerCounters counters;
    int32_t requiredConsistentFrameCount = requiredConsistentFrames;
    int32_t signalPathIndex = 0;
    double selectedQuorumConfidence = 0;
    std::string status = "not_started";
    bool analysed = false;  // the path was long enough to be analysed
    bool operator==(const AudioMarkerChannelAnalysis &) const = default;
};

}  // namespace vexo::audio_marker
