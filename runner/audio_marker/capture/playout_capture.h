#pragma once

// The body of the audio marker probe's capture thread: one timed capture from a playout capture
// source, converted to 16-bit samples per channel, then analysed and decoded. It never throws: every
// outcome, failures and a stop included, is in the returned result, with the durations of each phase.
//
//     std::atomic<bool> cancel{false};
//     AudioMarkerProbeResult result = runPlayoutCapture(request, cancel, source, systemCaptureClocks());

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runner/audio_marker/capture/audio_marker_capture_request.h"
#include "runner/audio_marker/capture/audio_marker_probe_result.h"
#include "runner/audio_marker/capture/capture_analysis.h"
#include "runner/audio_marker/capture/hresult.h"
#include "runner/audio_marker/capture/playout_capture_source.h"

namespace vexo::audio_marker {

struct PlayoutCaptureClocks {
    std::function<int64_t()> monotonicNanoseconds{};
    std::function<UtcTimestamp()> utcNow{};
};

// A monotonic clock in nanoseconds and the UTC time of the system.
PlayoutCaptureClocks systemCaptureClocks();

inline constexpr char cancelledErrorCode[] = "audio_probe_cancelled";
inline constexpr char cancelledErrorMessage[] = "Audio marker capture was stopped.";

// Sets the result's error code, message and HRESULT text; the caller sets the lifecycle reason.
void recordCaptureFailure(Hresult hresult, const std::string &code, const std::string &message,
                          AudioMarkerProbeResult &result);

// How many samples each channel buffer reserves for a window, and the most it keeps (one second
// more).
size_t windowSampleCount(int32_t observationWindowMs, int32_t sampleRate);
size_t captureSampleCap(int32_t observationWindowMs, int32_t sampleRate);

AudioMarkerProbeResult runPlayoutCapture(const AudioMarkerCaptureRequest &request,
                                         const std::atomic<bool> &cancel, PlayoutCaptureSource &source,
                                         const PlayoutCaptureClocks &clocks,
                                         const AudioMarkerDecoding &decoding = {});

}  // namespace vexo::audio_marker
