#pragma once

// Whether an acoustic marker was played in a capture, and which. The decoder is given the signal
// paths of one capture (each channel, then a downmix), the sample rate, the marker id the caller
// expects (if any) and a minimum confidence ratio; it analyses every path, picks the path to report
// and returns one record whose status says how far the decoding got. It has no state, takes no
// locks and may run on any thread; every outcome is a status, never an exception.
//
//     std::vector<std::span<const int16_t>> paths{left, right, downmix};
//     AudioMarkerDecodeResult result = decodeAudioMarker(paths, 48000, "marker_b", 4.0);
//     if (result.status == "detected_expected") report(result.marker->confidenceRatio);
//
// A tone id ("tone_a", "tone_b", "tone_c") as expected id looks for that tone's rhythm; anything
// else, no id included, looks for framed markers.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runner/audio_marker/decoder/audio_marker_channel_analysis.h"
#include "runner/audio_marker/decoder/decoder_abort.h"

namespace vexo::audio_marker {

struct AudioMarkerDecodeResult {
    std::optional<AudioMarkerMatch> marker;
    AudioMarkerCounters counters;  // of the reported path; all 0 when no path was analysed
    int32_t requiredConsistentFrameCount = requiredConsistentFrames;
    int32_t winningSignalPath = -1;  // the reported path's index; -1 when there is none
    double selectedQuorumConfidence = 0;
    std::string status = "not_started";
    bool operator==(const AudioMarkerDecodeResult &) const = default;
};

// True for exactly the six marker ids the decoder knows (case-sensitive, whole string).
bool isSupportedAudioMarkerId(std::string_view id);

// Whether candidate reports a path better than current: by detection (expected over other over
// none), then by how far its frames got, then by a strictly higher quorum confidence.
bool isBetterChannelAnalysis(const AudioMarkerChannelAnalysis &candidate,
                             const AudioMarkerChannelAnalysis &current);

// abort, when given and set while the decode runs, stops it: the result is then the start record
// (status "not_started").
AudioMarkerDecodeResult decodeAudioMarker(std::span<const std::span<const int16_t>> signalPaths,
                                          int32_t sampleRate,
                                          const std::optional<std::string> &expectedMarkerId,
                                          double minimumConfidenceRatio, DecoderAbort abort = nullptr);
AudioMarkerDecodeResult decodeAudioMarker(const std::vector<std::vector<int16_t>> &signalPaths,
                                          int32_t sampleRate,
                                          const std::optional<std::string> &expectedMarkerId,
                                          double minimumConfidenceRatio, DecoderAbort abort = nullptr);

}  // namespace vexo::audio_marker
