#include "runner/audio_marker/capture/testing/scripted_capture_source.h"

#include <cstring>
#include <thread>

namespace vexo::testing {

using namespace audio_marker;

ScriptedPacket ScriptedPacket::pcm16(const std::vector<std::vector<int16_t>> &frames) {
    ScriptedPacket packet;
    packet.frameCount = uint32_t(frames.size());
    for (const auto &frame : frames) {
        for (const int16_t sample : frame) {
            uint8_t bytes[2];
            std::memcpy(bytes, &sample, 2);
            packet.bytes.insert(packet.bytes.end(), bytes, bytes + 2);
        }
    }
    return packet;
}

ScriptedPacket ScriptedPacket::silence(uint32_t frameCount) {
    return {.frameCount = frameCount, .silent = true, .nullData = true};
}

ScriptedCaptureSource::ScriptedCaptureSource()
    : captureTexts{.threadInitializeFailed = "Scripted thread initialisation failed.",
                   .formatUnsupported = "Scripted format is unsupported.",
                   .waitFailed = "Scripted wait failed.",
                   .packetFailed = "Scripted packet query failed.",
                   .bufferFailed = "Scripted buffer failed.",
                   .bufferFormatFailed = "Scripted buffer format is invalid.",
                   .bufferReleaseFailed = "Scripted buffer release failed."} {}

PlayoutCaptureClocks ScriptedCaptureSource::clocks() {
    return {.monotonicNanoseconds = [this] { return now_.load(); },
            .utcNow = [] { return UtcTimestamp{2026, 3, 5, 7, 8, 9, 45}; }};
}

Hresult ScriptedCaptureSource::initializeThread(bool &pairedUninitialize) {
    pairedUninitialize = pairInitialize;
    return initializeResult;
}

bool ScriptedCaptureSource::activate(AudioMarkerProbeResult &result) {
    advance(activationTime);
    return onActivate ? onActivate(result) : true;
}

CaptureWaitResult ScriptedCaptureSource::waitForData(std::chrono::milliseconds timeout) {
    ++waitCalls;
    if (wakes.empty()) {
        if (realWaits) std::this_thread::sleep_for(timeout);
        advance(timeout);
        return {.outcome = CaptureWaitOutcome::timedOut};
    }
    current_ = std::move(wakes.front());
    wakes.pop_front();
    next_ = 0;
    advance(current_.outcome == CaptureWaitOutcome::timedOut ? std::chrono::milliseconds(timeout)
                                                             : current_.elapsed);
    return {.outcome = current_.outcome, .hresult = current_.hresult};
}

Hresult ScriptedCaptureSource::nextPacketSize(uint32_t &frames) {
    if (next_ >= current_.packets.size()) {
        frames = 0;
        return current_.finalSizeResult;
    }
    frames = current_.packets[next_].frameCount;
    return current_.packets[next_].sizeResult;
}

Hresult ScriptedCaptureSource::getBuffer(CapturePacket &packet) {
    const ScriptedPacket &scripted = current_.packets.at(next_);
    if (!hresultSucceeded(scripted.getResult)) return scripted.getResult;
    packet.data = scripted.nullData ? nullptr : scripted.bytes.data();
    packet.frameCount = scripted.frameCount;
    packet.silent = scripted.silent;
    return hresultOk;
}

Hresult ScriptedCaptureSource::releaseBuffer(uint32_t frames) {
    releasedFrames.push_back(frames);
    return current_.packets.at(next_++).releaseResult;
}

void ScriptedCaptureSource::teardown() {
    ++teardownCalls;
    advance(teardownTime);
    if (onTeardown) onTeardown();
}

}  // namespace vexo::testing
