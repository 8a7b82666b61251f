#pragma once

// A playout capture source that plays back a script: the thread initialisation's and activation's
// answers, the format, and for each wait what it returns and which packets are then queued. A fake
// monotonic clock moves on with every wait (the wait's timeout when it times out), so that a capture
// runs through its window in virtual time. Hooks let a test act at activation and teardown (set the
// cancel flag, hold the thread there).
//
//     ScriptedCaptureSource source;
//     source.wakes.push_back({.packets = {ScriptedPacket::pcm16({{100, -100}, {200, -200}})}});
//     auto result = runPlayoutCapture(request, cancel, source, source.clocks());

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "runner/audio_marker/capture/playout_capture.h"

namespace vexo::testing {

struct ScriptedPacket {
    std::vector<uint8_t> bytes{};
    uint32_t frameCount = 0;
    bool silent = false;
    bool nullData = false;                                       // GetBuffer hands out no data pointer
    audio_marker::Hresult sizeResult = audio_marker::hresultOk;  // of the size query that finds it
    audio_marker::Hresult getResult = audio_marker::hresultOk;
    audio_marker::Hresult releaseResult = audio_marker::hresultOk;

    // Interleaved 16-bit frames, one inner list per frame.
    static ScriptedPacket pcm16(const std::vector<std::vector<int16_t>> &frames);
    static ScriptedPacket silence(uint32_t frameCount);
};

struct ScriptedWake {
    audio_marker::CaptureWaitOutcome outcome = audio_marker::CaptureWaitOutcome::signalled;
    audio_marker::Hresult hresult = audio_marker::hresultOk;
    std::vector<ScriptedPacket> packets{};
    // The size query after the last packet.
    audio_marker::Hresult finalSizeResult = audio_marker::hresultOk;
    std::chrono::milliseconds elapsed{10};  // how long a signalled wait took
};

class ScriptedCaptureSource : public audio_marker::PlayoutCaptureSource {
public:
    ScriptedCaptureSource();

    // What the run sees; every field may be changed before the run.
    audio_marker::PlayoutCaptureTexts captureTexts;
    audio_marker::Hresult initializeResult = audio_marker::hresultOk;
    bool pairInitialize = true;
    std::function<bool(audio_marker::AudioMarkerProbeResult &)> onActivate;  // empty: succeeds
    audio_marker::CaptureWaveFormat format = audio_marker::requestedCaptureFormat();
    std::deque<ScriptedWake> wakes;  // once empty, every wait times out
    std::function<void()> onTeardown;
    // Virtual time that each clock read adds, to give setup and teardown a length.
    std::chrono::milliseconds activationTime{0};
    std::chrono::milliseconds teardownTime{0};
    // Waits that time out really wait (for runs on the system clocks).
    bool realWaits = false;

    // What the run did.
    int uninitializeCalls = 0;
    int teardownCalls = 0;
    int waitCalls = 0;
    std::vector<uint32_t> releasedFrames;

    // A monotonic clock that only the script moves, and a fixed UTC time.
    audio_marker::PlayoutCaptureClocks clocks();
    int64_t nowNanoseconds() const { return now_.load(); }
    void advance(std::chrono::nanoseconds by) { now_ += by.count(); }

    const audio_marker::PlayoutCaptureTexts &texts() const override { return captureTexts; }
    audio_marker::Hresult initializeThread(bool &pairedUninitialize) override;
    void uninitializeThread() override { ++uninitializeCalls; }
    bool activate(audio_marker::AudioMarkerProbeResult &result) override;
    audio_marker::CaptureWaveFormat captureFormat() const override { return format; }
    audio_marker::CaptureWaitResult waitForData(std::chrono::milliseconds timeout) override;
    audio_marker::Hresult nextPacketSize(uint32_t &frames) override;
    audio_marker::Hresult getBuffer(audio_marker::CapturePacket &packet) override;
    audio_marker::Hresult releaseBuffer(uint32_t frames) override;
    void teardown() override;

private:
    std::atomic<int64_t> now_{1'000'000'000};
    ScriptedWake current_;
    size_t next_ = 0;
};

}  // namespace vexo::testing
