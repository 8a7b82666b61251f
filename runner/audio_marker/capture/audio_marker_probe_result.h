#pragma once

// The outcome of one audio marker capture: how the capture ran (durations, format, buffer counts),
// what the analysis made of the signal (level buckets, the decoder's counters and verdict) and, when
// it failed or was stopped, the error to answer with. The capture thread fills it and moves it to
// the probe, which turns it into the reply; every field starts at the value a run that never got
// going reports.

#include <cstdint>
#include <optional>
#include <string>

namespace vexo::audio_marker {

struct AudioMarkerProbeResult {
    bool completed = false;
    bool decodedFramesPresent = false;
    std::optional<std::string> detectedMarkerId;
    std::optional<double> confidenceRatio;
    std::optional<double> snrDb;
    std::string observedAt;
    int32_t actualDurationMs = 0;
    int32_t setupDurationMs = 0;
    int32_t captureDurationMs = 0;
    int32_t teardownDurationMs = 0;
    bool fullWindowCompleted = false;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t bitsPerSample = 0;
    int32_t validBitsPerSample = 0;
    int32_t blockAlign = 0;
    int64_t channelMask = 0;
    int32_t capturedBufferCount = 0;
    int32_t silentBufferCount = 0;
    int32_t capturedFrameCount = 0;
    int32_t consistentFrameCount = 0;
    int32_t acquisitionCandidateCount = 0;
    int32_t preambleCandidateCount = 0;
    int32_t payloadDecodeAttemptCount = 0;
    int32_t timingLockedPayloadCount = 0;
    int32_t directCrcValidFrameCount = 0;
    int32_t softRecoveredCrcValidFrameCount = 0;
    int32_t softRecoveryCandidateCount = 0;
    int32_t crcValidFrameCount = 0;
    int32_t confidenceQualifiedFrameCount = 0;
    int32_t confidenceRejectedFrameCount = 0;
    int32_t confidenceRejectionCount = 0;
    int32_t requiredConsistentFrameCount = 2;
    double silentBufferRatio = 0;
    std::string encoding;
    std::string signalBucket = "unknown";
    std::string peakBucket = "unknown";
    std::string rmsBucket = "unknown";
    std::string decoderStageReason = "not_started";
    std::string selectedQuorumConfidenceBucket = "none";
    std::string winningSignalPath = "unknown";
    std::string lifecycleReason = "not_started";
    std::string hresultText = "0x00000000";
    std::string errorCode;
    std::string errorMessage;

    bool operator==(const AudioMarkerProbeResult &) const = default;
};

}  // namespace vexo::audio_marker
