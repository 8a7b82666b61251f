#include "runner/audio_marker/capture/playout_capture.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <new>

#include "runner/audio_marker/decoder/saturating_count.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vexo::audio_marker {
namespace {

int32_t elapsedMs(int64_t from, int64_t to) {
    const int64_t ms = (to - from) / 1000000;
    return int32_t(std::clamp<int64_t>(ms, INT32_MIN, INT32_MAX));
}

UtcTimestamp systemUtcNow() {
#ifdef _WIN32
    SYSTEMTIME time;
    GetSystemTime(&time);
    return {time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds};
#else
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = std::time_t(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    return {uint32_t(parts.tm_year + 1900),
            uint32_t(parts.tm_mon + 1),
            uint32_t(parts.tm_mday),
            uint32_t(parts.tm_hour),
            uint32_t(parts.tm_min),
            uint32_t(parts.tm_sec),
            uint32_t(ms % 1000)};
#endif
}

// The capture loop's three counters, saturating like the decoder's.
struct BufferCounts {
    SaturatingCount buffers;
    SaturatingCount silentBuffers;
    SaturatingCount frames;
};

bool errorRecorded(const AudioMarkerProbeResult &result) {
    return !result.errorCode.empty();
}

void drainPackets(PlayoutCaptureSource &source, const CaptureFormatDescription &description, size_t sampleCap,
                  std::vector<std::vector<int16_t>> &channelBuffers, BufferCounts &counts,
                  AudioMarkerProbeResult &result) {
    const PlayoutCaptureTexts &texts = source.texts();
    uint32_t packetFrames = 0;
    Hresult hr = source.nextPacketSize(packetFrames);
    while (true) {
        if (!hresultSucceeded(hr)) {
            recordCaptureFailure(hr, "audio_probe_packet_failed", texts.packetFailed, result);
            return;
        }
        if (packetFrames == 0) return;
        CapturePacket packet;
        hr = source.getBuffer(packet);
        if (!hresultSucceeded(hr)) {
            recordCaptureFailure(hr, "audio_probe_buffer_failed", texts.bufferFailed, result);
            return;
        }
        ++counts.buffers;
        counts.frames += int64_t(packet.frameCount);
        if (packet.silent) ++counts.silentBuffers;
        if (!appendCaptureBuffer(packet.data, packet.frameCount, packet.silent, description, sampleCap,
                                 channelBuffers)) {
            recordCaptureFailure(hresultInvalidArg, "audio_probe_buffer_format_failed",
                                 texts.bufferFormatFailed, result);
        }
        hr = source.releaseBuffer(packet.frameCount);
        if (!hresultSucceeded(hr)) {
            if (!errorRecorded(result)) {
                recordCaptureFailure(hr, "audio_probe_buffer_release_failed", texts.bufferReleaseFailed,
                                     result);
            }
            return;
        }
        if (errorRecorded(result)) return;
        hr = source.nextPacketSize(packetFrames);
    }
}

}  // namespace

PlayoutCaptureClocks systemCaptureClocks() {
    return {.monotonicNanoseconds =
                [] {
                    return int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count());
                },
            .utcNow = systemUtcNow};
}

void recordCaptureFailure(Hresult hresult, const std::string &code, const std::string &message,
                          AudioMarkerProbeResult &result) {
    result.errorCode = code;
    result.errorMessage = message;
    result.hresultText = formatHresultText(hresult);
}

size_t windowSampleCount(int32_t observationWindowMs, int32_t sampleRate) {
    if (observationWindowMs <= 0 || sampleRate <= 0) return 0;
    return size_t(int64_t(observationWindowMs) * int64_t(sampleRate) / 1000);
}

size_t captureSampleCap(int32_t observationWindowMs, int32_t sampleRate) {
    return windowSampleCount(observationWindowMs, sampleRate) + size_t(std::max(sampleRate, 0));
}

namespace {

// What a run has to undo, should memory for its buffers or the decoder's paths run out.
struct RunState {
    int64_t start = 0;
    bool paired = false;
    bool activationBegun = false;
    bool tornDown = false;
    bool uninitialized = false;
};

void runCaptureSteps(const AudioMarkerCaptureRequest &request, const std::atomic<bool> &cancel,
                     PlayoutCaptureSource &source, const PlayoutCaptureClocks &clocks,
                     const AudioMarkerDecoding &decoding, AudioMarkerProbeResult &result, RunState &state) {
    const auto now = [&] { return clocks.monotonicNanoseconds(); };
    const PlayoutCaptureTexts &texts = source.texts();
    const int64_t runStart = state.start = now();
    result.lifecycleReason = "setup";

    bool &paired = state.paired;
    const Hresult initialized = source.initializeThread(paired);
    if (initialized == hresultChangedMode) {
        paired = false;
    } else if (!hresultSucceeded(initialized)) {
        recordCaptureFailure(initialized, "audio_probe_com_failed", texts.threadInitializeFailed, result);
        result.lifecycleReason = "setup_failed";
        result.actualDurationMs = elapsedMs(runStart, now());
        return;
    }
    const auto tearDown = [&] {
        state.tornDown = true;
        source.teardown();
    };
    const auto uninitialize = [&] {
        state.uninitialized = true;
        if (paired) source.uninitializeThread();
    };
    const auto finishEarly = [&](const char *lifecycle) {
        result.lifecycleReason = lifecycle;
        tearDown();
        uninitialize();
        result.actualDurationMs = elapsedMs(runStart, now());
    };

    state.activationBegun = true;
    if (!source.activate(result)) return finishEarly("setup_failed");

    const std::optional<CaptureFormatDescription> description = describeCaptureFormat(source.captureFormat());
    if (!description || description->sampleRate > 192000 || description->channels > 8) {
        recordCaptureFailure(hresultInvalidArg, "audio_probe_format_unsupported", texts.formatUnsupported,
                             result);
        return finishEarly("format_rejected");
    }
    result.sampleRate = description->sampleRate;
    result.channels = description->channels;
    result.bitsPerSample = description->bitsPerSample;
    result.validBitsPerSample = description->validBitsPerSample;
    result.blockAlign = description->blockAlign;
    result.channelMask = int64_t(description->channelMask);
    result.encoding = description->encoding;
    result.lifecycleReason = "capturing";
    result.setupDurationMs = elapsedMs(runStart, now());

    const size_t reserved = windowSampleCount(request.observationWindowMs, description->sampleRate);
    const size_t sampleCap = captureSampleCap(request.observationWindowMs, description->sampleRate);
    std::vector<std::vector<int16_t>> channelBuffers(size_t(description->channels));
    for (auto &buffer : channelBuffers) buffer.reserve(reserved);

    const int64_t captureStart = now();
    const int64_t deadline = captureStart + int64_t(request.observationWindowMs) * 1000000;
    BufferCounts counts;
    while (!cancel.load()) {
        if (now() >= deadline) break;
        const CaptureWaitResult waited = source.waitForData(std::chrono::milliseconds(100));
        if (waited.outcome == CaptureWaitOutcome::timedOut) continue;
        if (waited.outcome == CaptureWaitOutcome::failed) {
            recordCaptureFailure(waited.hresult, "audio_probe_wait_failed", texts.waitFailed, result);
            break;
        }
        drainPackets(source, *description, sampleCap, channelBuffers, counts, result);
        if (errorRecorded(result)) break;
    }
    result.capturedBufferCount = counts.buffers.value();
    result.silentBufferCount = counts.silentBuffers.value();
    result.capturedFrameCount = counts.frames.value();

    const int64_t captureEnd = now();
    result.captureDurationMs = elapsedMs(captureStart, captureEnd);
    result.fullWindowCompleted = !cancel.load() && !errorRecorded(result) && captureEnd >= deadline;

    tearDown();
    const int64_t teardownEnd = now();
    result.teardownDurationMs = elapsedMs(captureEnd, teardownEnd);
    result.actualDurationMs = elapsedMs(runStart, teardownEnd);
    uninitialize();

    if (cancel.load()) {
        recordCaptureFailure(hresultCancelled, cancelledErrorCode, cancelledErrorMessage, result);
        result.lifecycleReason = "cancelled";
    } else if (errorRecorded(result)) {
        result.lifecycleReason = "capture_failed";
    } else {
        analyseCapturedPlayout(channelBuffers, *description, request, decoding, clocks.utcNow, result);
    }
}

}  // namespace

AudioMarkerProbeResult runPlayoutCapture(const AudioMarkerCaptureRequest &request,
                                         const std::atomic<bool> &cancel, PlayoutCaptureSource &source,
                                         const PlayoutCaptureClocks &clocks,
                                         const AudioMarkerDecoding &decoding) {
    AudioMarkerProbeResult result;
    RunState state;
    try {
        runCaptureSteps(request, cancel, source, clocks, decoding, result, state);
    } catch (const std::bad_alloc &) {
        // The window's buffers (or the decoder's copies of them) did not fit in memory: a capture
        // failure like a buffer the platform could not hand out, rather than an exception that
        // would end the capture thread.
        if (state.activationBegun && !state.tornDown) source.teardown();
        if (state.paired && !state.uninitialized) source.uninitializeThread();
        result.completed = false;
        recordCaptureFailure(hresultOutOfMemory, "audio_probe_buffer_failed", source.texts().bufferFailed,
                             result);
        result.lifecycleReason = "capture_failed";
        result.actualDurationMs = elapsedMs(state.start, clocks.monotonicNanoseconds());
    }
    return result;
}

}  // namespace vexo::audio_marker
