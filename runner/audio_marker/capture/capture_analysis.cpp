#include "runner/audio_marker/capture/capture_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vexo::audio_marker {

SignalLevelSummary classifySignalLevel(const std::vector<std::vector<int16_t>> &channelBuffers) {
    uint64_t count = 0;
    uint64_t clipped = 0;
    int32_t peak = 0;
    double energy = 0;
    for (const auto &buffer : channelBuffers) {
        for (const int16_t sample : buffer) {
            const int32_t magnitude = std::abs(int32_t(sample));
            peak = std::max(peak, magnitude);
            if (magnitude >= 32700) ++clipped;
            energy += double(sample) * double(sample);
        }
        count += buffer.size();
    }
    const double peakLevel = double(peak) / 32768.0;
    const double rmsLevel = count > 0 ? std::sqrt(energy / double(count)) / 32768.0 : 0.0;
    const double clipRatio = count > 0 ? double(clipped) / double(count) : 0.0;

    SignalLevelSummary summary;
    summary.peakBucket = peakLevel < 0.001    ? "silent"
                         : peakLevel < 0.02   ? "low"
                         : peakLevel >= 0.998 ? "clipped"
                                              : "usable";
    summary.rmsBucket = rmsLevel < 0.0005 ? "silent" : rmsLevel < 0.005 ? "low" : "usable";
    if (peakLevel < 0.001 && rmsLevel < 0.0005) {
        summary.signalBucket = "all_silent";
    } else if (clipRatio >= 0.01) {
        summary.signalBucket = "clipped";
    } else if (peakLevel < 0.02 || rmsLevel < 0.005) {
        summary.signalBucket = "low";
    } else {
        summary.signalBucket = "usable";
    }
    return summary;
}

std::vector<int16_t> buildDownmix(const std::vector<std::vector<int16_t>> &channelBuffers) {
    if (channelBuffers.empty() || channelBuffers[0].empty()) return {};
    const size_t length = channelBuffers[0].size();
    for (const auto &buffer : channelBuffers) {
        if (buffer.size() != length) return {};
    }
    const auto channelCount = int64_t(channelBuffers.size());
    std::vector<int32_t> mean(length);
    int32_t channelPeak = 0;
    int32_t mixPeak = 0;
    for (size_t i = 0; i < length; ++i) {
        int64_t sum = 0;
        for (const auto &buffer : channelBuffers) {
            sum += buffer[i];
            channelPeak = std::max(channelPeak, std::abs(int32_t(buffer[i])));
        }
        mean[i] = int32_t(sum / channelCount);
        mixPeak = std::max(mixPeak, std::abs(mean[i]));
    }
    const double gain = mixPeak != 0 ? std::min(double(channelPeak) / double(mixPeak), 8.0) : 1.0;
    std::vector<int16_t> out(length);
    for (size_t i = 0; i < length; ++i) {
        out[i] = int16_t(std::round(std::clamp(double(mean[i]) * gain, -32768.0, 32767.0)));
    }
    return out;
}

std::string quorumConfidenceBucket(double q) {
    if (!(q > 0)) return "none";
    if (q < 2) return "below_medium";
    if (q < 4) return "medium";
    return "high";
}

double signalToNoiseDb(double confidenceRatio) {
    return 10.0 * std::log10(std::max(confidenceRatio, 1e-9));
}

std::string formatObservedAt(const UtcTimestamp &time) {
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", time.year, time.month, time.day,
                  time.hour, time.minute, time.second, time.millisecond);
    return text;
}

void analyseCapturedPlayout(const std::vector<std::vector<int16_t>> &channelBuffers,
                            const CaptureFormatDescription &description,
                            const AudioMarkerCaptureRequest &request, const AudioMarkerDecoding &decoding,
                            const std::function<UtcTimestamp()> &utcNow, AudioMarkerProbeResult &result) {
    const SignalLevelSummary level = classifySignalLevel(channelBuffers);
    result.signalBucket = level.signalBucket;
    result.peakBucket = level.peakBucket;
    result.rmsBucket = level.rmsBucket;
    result.silentBufferRatio = result.capturedBufferCount > 0
                                   ? double(result.silentBufferCount) / double(result.capturedBufferCount)
                                   : 0.0;

    AudioMarkerDecodeResult decoded;
    {
        // The paths live only for the decode: with two channels they are three more sequences of the
        // capture's length.
        std::vector<std::vector<int16_t>> signalPaths = channelBuffers;
        if (channelBuffers.size() >= 2) signalPaths.push_back(buildDownmix(channelBuffers));
        decoded = decoding.decode
                      ? decoding.decode(signalPaths, description.sampleRate, request.expectedMarkerId,
                                        request.minimumConfidenceRatio, decoding.abort)
                      : decodeAudioMarker(signalPaths, description.sampleRate, request.expectedMarkerId,
                                          request.minimumConfidenceRatio, decoding.abort);
    }

    result.completed = true;
    result.decodedFramesPresent = result.capturedFrameCount > 0;
    result.observedAt = formatObservedAt(utcNow());
    result.decoderStageReason =
        level.signalBucket == "all_silent" ? std::string("all_silent") : decoded.status;

    const AudioMarkerCounters &counters = decoded.counters;
    result.acquisitionCandidateCount = counters.acquisitionCandidateCount.value();
    result.preambleCandidateCount = counters.preambleCandidateCount.value();
    result.payloadDecodeAttemptCount = counters.payloadDecodeAttemptCount.value();
    result.timingLockedPayloadCount = counters.timingLockedPayloadCount.value();
    result.directCrcValidFrameCount = counters.directCrcValidFrameCount.value();
    result.softRecoveredCrcValidFrameCount = counters.softRecoveredCrcValidFrameCount.value();
    result.softRecoveryCandidateCount = counters.softRecoveryCandidateCount.value();
    result.crcValidFrameCount = counters.crcValidFrameCount.value();
    result.consistentFrameCount = counters.consistentFrameCount.value();
    result.confidenceQualifiedFrameCount = counters.confidenceQualifiedFrameCount.value();
    result.confidenceRejectedFrameCount = counters.confidenceRejectedFrameCount.value();
    result.confidenceRejectionCount = counters.confidenceRejectionCount.value();
    result.requiredConsistentFrameCount = decoded.requiredConsistentFrameCount;

    result.selectedQuorumConfidenceBucket = quorumConfidenceBucket(decoded.selectedQuorumConfidence);
    const auto channelCount = int32_t(channelBuffers.size());
    if (decoded.winningSignalPath >= 0 && decoded.winningSignalPath < channelCount) {
        result.winningSignalPath = "channel_" + std::to_string(decoded.winningSignalPath);
    } else if (decoded.winningSignalPath == channelCount && channelCount >= 2) {
        result.winningSignalPath = "downmix";
    }
    result.lifecycleReason = "teardown_completed";

    if (decoded.marker) {
        result.detectedMarkerId = decoded.marker->markerId;
        result.confidenceRatio = decoded.marker->confidenceRatio;
        result.snrDb = signalToNoiseDb(decoded.marker->confidenceRatio);
    }
}

}  // namespace vexo::audio_marker
