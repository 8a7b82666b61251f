#pragma once

// One signal path searched for framed markers: preamble candidates, a frame decoded at each, the
// valid frames grouped by what they carry (marker code and payload tag), and a detection when one
// group holds two separate frames at or above the minimum confidence (the quorum).
//
//     auto analysis = analyseFramedMarkerChannel(samples, 48000, 576.0, "marker_b", 4.0, 0);
//     if (analysis.expectedMatch) report(analysis.expectedMatch->confidenceRatio);
//
// Frames found less than half a frame apart are one frame seen twice; its best confidence counts.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/audio_marker/decoder/audio_marker_channel_analysis.h"
#include "runner/audio_marker/decoder/decoder_abort.h"
#include "runner/audio_marker/decoder/marker_frame_decoder.h"
#include "runner/audio_marker/decoder/saturating_count.h"

namespace vexo::audio_marker {

struct TopMarkerFrame {
    int32_t frameIndex = 0;
    double confidence = 0;
    bool operator==(const TopMarkerFrame &) const = default;
};

// The frames of one (marker code, payload tag) pair on one path.
struct MarkerFrameGroup {
    std::string markerId;
    int64_t lastFramePosition = 0;  // first detection of the latest separate frame
    double currentFrameBest = 0;    // best confidence seen for the latest frame
    SaturatingCount frameCount;
    SaturatingCount qualifiedFrameCount;
    SaturatingCount rejectedFrameCount;
    std::vector<TopMarkerFrame> topFrames;  // at most two, by confidence descending
};

// The groups of one path by (marker code, payload tag), in ascending order of that pair.
using MarkerFrameGroups = std::map<std::pair<uint8_t, uint8_t>, MarkerFrameGroup>;

// Files a valid frame in its group: a frame less than separation samples after the group's latest
// frame is that frame seen again, and only a strictly higher confidence of it counts.
void addMarkerFrame(MarkerFrameGroups &groups, const MarkerFrame &frame, int64_t separation,
                    double minimumConfidenceRatio);

// Records a frame's confidence among the group's two best separate frames.
void updateTopFrames(MarkerFrameGroup &group, int32_t frameIndex, double confidence);

// The confidence of the second-best separate frame, 0 with fewer than two.
double quorumConfidence(const MarkerFrameGroup &group);

AudioMarkerChannelAnalysis analyseFramedMarkerChannel(Samples samples, int32_t sampleRate,
                                                      double symbolLength,
                                                      const std::optional<std::string> &expectedMarkerId,
                                                      double minimumConfidenceRatio, uint64_t signalPathIndex,
                                                      DecoderAbort abort = nullptr);

}  // namespace vexo::audio_marker
