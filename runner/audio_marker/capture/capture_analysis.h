#pragma once

// What the probe makes of a capture that ran its course: the level of the signal in three buckets,
// the signal paths for the marker decoder (every channel, then a downmix when there are several),
// the decode itself and the copy of its findings into the probe result.
//
//     analyseCapturedPlayout(channels, description, request, decoding, utcNow, result);

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/audio_marker/capture/audio_marker_capture_request.h"
#include "runner/audio_marker/capture/audio_marker_probe_result.h"
#include "runner/audio_marker/capture/capture_format.h"
#include "runner/audio_marker/decoder/audio_marker_decoder.h"

namespace vexo::audio_marker {

struct SignalLevelSummary {
    std::string signalBucket{};  // "all_silent", "clipped", "low" or "usable"
    std::string peakBucket;      // "silent", "low", "clipped" or "usable"
    std::string rmsBucket;       // "silent", "low" or "usable"
    bool operator==(const SignalLevelSummary &) const = default;
};

SignalLevelSummary classifySignalLevel(const std::vector<std::vector<int16_t>> &channelBuffers);

// The per-sample mean of the channels, brought back to the loudest channel's peak (a gain of at
// most 8); empty without channels, with an empty channel 0 or with channels of different lengths.
std::vector<int16_t> buildDownmix(const std::vector<std::vector<int16_t>> &channelBuffers);

// "none" (q <= 0), "below_medium" (< 2), "medium" (< 4) or "high".
std::string quorumConfidenceBucket(double selectedQuorumConfidence);
// 10 x log10(max(ratio, 1e-9)).
double signalToNoiseDb(double confidenceRatio);

struct UtcTimestamp {
    uint32_t year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};
// "2026-03-05T07:08:09.045Z"
std::string formatObservedAt(const UtcTimestamp &time);

using AudioMarkerDecodeFunction = std::function<AudioMarkerDecodeResult(
    const std::vector<std::vector<int16_t>> &signalPaths, int32_t sampleRate,
    const std::optional<std::string> &expectedMarkerId, double minimumConfidenceRatio, DecoderAbort abort)>;

// How the analysis decodes: the decoder itself unless a test puts its own function in, and the
// owner's flag that stops a decode nobody waits for any more (the probe closing).
struct AudioMarkerDecoding {
    AudioMarkerDecodeFunction decode{};  // empty: decodeAudioMarker
    DecoderAbort abort = nullptr;
};

void analyseCapturedPlayout(const std::vector<std::vector<int16_t>> &channelBuffers,
                            const CaptureFormatDescription &description,
                            const AudioMarkerCaptureRequest &request, const AudioMarkerDecoding &decoding,
                            const std::function<UtcTimestamp()> &utcNow, AudioMarkerProbeResult &result);

}  // namespace vexo::audio_marker
