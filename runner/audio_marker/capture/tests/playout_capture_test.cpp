#include "runner/audio_marker/capture/playout_capture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "runner/audio_marker/capture/testing/scripted_capture_source.h"

namespace vexo::audio_marker {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedCaptureSource;
using testing::ScriptedPacket;
using testing::ScriptedWake;

const AudioMarkerCaptureRequest window100{.observationWindowMs = 100, .minimumConfidenceRatio = 4};

// Remembers the signal paths it was handed; finds nothing.
struct PathsSeen {
    std::vector<std::vector<int16_t>> paths;
    int calls = 0;
    AudioMarkerDecoding decoding() {
        return {.decode = [this](const std::vector<std::vector<int16_t>> &signalPaths, int32_t,
                                 const std::optional<std::string> &, double, DecoderAbort) {
            paths = signalPaths;
            ++calls;
            AudioMarkerDecodeResult none;
            none.status = "no_marker";
            return none;
        }};
    }
};

TEST(PlayoutCapture, RunsItsWindowAndHandsTheSamplesToTheAnalysis) {
    ScriptedCaptureSource source;
    source.activationTime = 30ms;
    source.teardownTime = 7ms;
    source.wakes.push_back(
        {.packets = {ScriptedPacket::pcm16({{1000, -1000}, {2000, -2000}}), ScriptedPacket::silence(3)}});
    source.wakes.push_back({.outcome = CaptureWaitOutcome::timedOut});
    source.wakes.push_back({.packets = {ScriptedPacket::pcm16({{3000, 0}})}});
    const std::atomic<bool> cancel{false};
    PathsSeen decoder;

    const AudioMarkerProbeResult result =
        runPlayoutCapture({.observationWindowMs = 150, .minimumConfidenceRatio = 4}, cancel, source,
                          source.clocks(), decoder.decoding());

    EXPECT_TRUE(result.completed);
    EXPECT_TRUE(result.fullWindowCompleted);
    EXPECT_EQ(result.lifecycleReason, "teardown_completed");
    EXPECT_EQ(result.hresultText, "0x00000000");
    EXPECT_EQ(result.errorCode, "");
    EXPECT_EQ(result.setupDurationMs, 30);
    // 10 + 100 + 10 ms of scripted wakes, then one more wait of 100 ms: the deadline is past.
    EXPECT_GE(result.captureDurationMs, 150);
    EXPECT_EQ(result.captureDurationMs, 220);
    EXPECT_EQ(result.teardownDurationMs, 7);
    EXPECT_EQ(result.actualDurationMs, 30 + 220 + 7);
    EXPECT_EQ(result.capturedBufferCount, 3);
    EXPECT_EQ(result.silentBufferCount, 1);
    EXPECT_EQ(result.capturedFrameCount, 6);
    EXPECT_DOUBLE_EQ(result.silentBufferRatio, 1.0 / 3.0);
    EXPECT_EQ(result.observedAt, "2026-03-05T07:08:09.045Z");
    EXPECT_EQ(result.sampleRate, 44100);
    EXPECT_EQ(result.channels, 2);
    EXPECT_EQ(result.bitsPerSample, 16);
    EXPECT_EQ(result.validBitsPerSample, 16);
    EXPECT_EQ(result.blockAlign, 4);
    EXPECT_EQ(result.channelMask, 0);
    EXPECT_EQ(result.encoding, "pcm16_in_16");
    EXPECT_EQ(result.decoderStageReason, "no_marker");
    ASSERT_EQ(decoder.paths.size(), 3u);
    EXPECT_EQ(decoder.paths[0], (std::vector<int16_t>{1000, 2000, 0, 0, 0, 3000}));
    EXPECT_EQ(decoder.paths[1], (std::vector<int16_t>{-1000, -2000, 0, 0, 0, 0}));
    EXPECT_EQ(source.releasedFrames, (std::vector<uint32_t>{2, 3, 1}));
    EXPECT_EQ(source.teardownCalls, 1);
    EXPECT_EQ(source.uninitializeCalls, 1);
}

TEST(PlayoutCapture, BuffersReserveTheWindowAndKeepOneSecondMore) {
    EXPECT_EQ(windowSampleCount(100, 44100), 4410u);
    EXPECT_EQ(captureSampleCap(100, 44100), 48510u);
    EXPECT_EQ(captureSampleCap(60000, 44100), 2690100u);

    ScriptedCaptureSource source;
    source.wakes.push_back({.packets = {ScriptedPacket::silence(40000), ScriptedPacket::silence(10000)}});
    const std::atomic<bool> cancel{false};
    PathsSeen decoder;
    const AudioMarkerProbeResult result =
        runPlayoutCapture(window100, cancel, source, source.clocks(), decoder.decoding());
    EXPECT_EQ(result.capturedFrameCount, 50000) << "dropped frames still count";
    ASSERT_EQ(decoder.paths.size(), 3u);
    EXPECT_EQ(decoder.paths[0].size(), 48510u);
    EXPECT_EQ(decoder.paths[2].size(), 48510u);
}

TEST(PlayoutCapture, CountersSaturate) {
    ScriptedCaptureSource source;
    source.wakes.push_back(
        {.packets = {ScriptedPacket::silence(2000000000), ScriptedPacket::silence(2000000000)}});
    const std::atomic<bool> cancel{false};
    PathsSeen decoder;
    const AudioMarkerProbeResult result =
        runPlayoutCapture(window100, cancel, source, source.clocks(), decoder.decoding());
    EXPECT_EQ(result.capturedFrameCount, 2147483647);
    EXPECT_EQ(result.capturedBufferCount, 2);
    EXPECT_EQ(decoder.paths[0].size(), 48510u);
}

TEST(PlayoutCapture, AStopDuringActivationCancelsBeforeTheFirstWait) {
    ScriptedCaptureSource source;
    std::atomic<bool> cancel{false};
    source.onActivate = [&](AudioMarkerProbeResult &) {
        cancel = true;
        return true;
    };
    source.wakes.push_back({.packets = {ScriptedPacket::pcm16({{1, 1}})}});
    PathsSeen decoder;
    const AudioMarkerProbeResult result =
        runPlayoutCapture(window100, cancel, source, source.clocks(), decoder.decoding());
    EXPECT_FALSE(result.completed);
    EXPECT_EQ(result.errorCode, "audio_probe_cancelled");
    EXPECT_EQ(result.errorMessage, "Audio marker capture was stopped.");
    EXPECT_EQ(result.hresultText, "0x800704C7");
    EXPECT_EQ(result.lifecycleReason, "cancelled");
    EXPECT_FALSE(result.fullWindowCompleted);
    EXPECT_EQ(result.sampleRate, 44100) << "the format was accepted before the stop was seen";
    EXPECT_EQ(source.waitCalls, 0);
    EXPECT_EQ(decoder.calls, 0);
    EXPECT_EQ(result.signalBucket, "unknown");
    EXPECT_EQ(result.requiredConsistentFrameCount, 2);
    EXPECT_EQ(source.uninitializeCalls, 1);
}

TEST(PlayoutCapture, AStopDuringTeardownCancelsAWindowThatRanItsCourse) {
    ScriptedCaptureSource source;
    std::atomic<bool> cancel{false};
    source.wakes.push_back({.packets = {ScriptedPacket::pcm16({{1, 1}})}});
    source.onTeardown = [&] { cancel = true; };
    PathsSeen decoder;
    const AudioMarkerProbeResult result =
        runPlayoutCapture(window100, cancel, source, source.clocks(), decoder.decoding());
    EXPECT_EQ(result.errorCode, "audio_probe_cancelled");
    EXPECT_EQ(result.lifecycleReason, "cancelled");
    EXPECT_TRUE(result.fullWindowCompleted);
    EXPECT_EQ(result.capturedFrameCount, 1) << "the figures gathered so far stay";
    EXPECT_EQ(decoder.calls, 0);
}

TEST(PlayoutCapture, AStopReplacesAnErrorOfTheLoop) {
    ScriptedCaptureSource source;
    std::atomic<bool> cancel{false};
    source.wakes.push_back({.outcome = CaptureWaitOutcome::failed, .hresult = int32_t(0x80070006)});
    source.onTeardown = [&] { cancel = true; };
    const AudioMarkerProbeResult result = runPlayoutCapture(window100, cancel, source, source.clocks());
    EXPECT_EQ(result.errorCode, "audio_probe_cancelled");
    EXPECT_EQ(result.errorMessage, "Audio marker capture was stopped.");
    EXPECT_EQ(result.hresultText, "0x800704C7");
    EXPECT_EQ(result.lifecycleReason, "cancelled");
    EXPECT_FALSE(result.fullWindowCompleted);
}

TEST(PlayoutCapture, SetupFailuresEndTheRunEarly) {
    {
        ScriptedCaptureSource source;
        source.initializeResult = int32_t(0x8001010E);
        source.activationTime = 5ms;
        const std::atomic<bool> cancel{false};
        const AudioMarkerProbeResult result = runPlayoutCapture(window100, cancel, source, source.clocks());
        EXPECT_EQ(result.errorCode, "audio_probe_com_failed");
        EXPECT_EQ(result.errorMessage, "Scripted thread initialisation failed.");
        EXPECT_EQ(result.hresultText, "0x8001010E");
        EXPECT_EQ(result.lifecycleReason, "setup_failed");
        EXPECT_EQ(source.teardownCalls, 0) << "nothing was activated";
        EXPECT_EQ(source.uninitializeCalls, 0);
    }
    {
        ScriptedCaptureSource source;
        source.activationTime = 7012ms;
        source.onActivate = [](AudioMarkerProbeResult &result) {
            recordCaptureFailure(hresultTimeout, "audio_probe_activation_failed", "Did not activate.",
                                 result);
            return false;
        };
        const std::atomic<bool> cancel{false};
        const AudioMarkerProbeResult result = runPlayoutCapture(window100, cancel, source, source.clocks());
        EXPECT_EQ(result.errorCode, "audio_probe_activation_failed");
        EXPECT_EQ(result.hresultText, "0x800705B4");
        EXPECT_EQ(result.lifecycleReason, "setup_failed");
        EXPECT_EQ(result.actualDurationMs, 7012);
        EXPECT_EQ(result.setupDurationMs, 0);
        EXPECT_EQ(result.captureDurationMs, 0);
        EXPECT_EQ(result.teardownDurationMs, 0);
        EXPECT_EQ(result.sampleRate, 0);
        EXPECT_EQ(result.channels, 0);
        EXPECT_EQ(source.teardownCalls, 1) << "whatever activation left is cleaned up";
        EXPECT_EQ(source.uninitializeCalls, 1);
    }
    {
        // A thread that already had a runtime of another kind keeps it: no uninitialisation.
        ScriptedCaptureSource source;
        source.initializeResult = hresultChangedMode;
        source.onActivate = [](AudioMarkerProbeResult &result) {
            recordCaptureFailure(hresultFail, "audio_probe_activation_failed", "No.", result);
            return false;
        };
        const std::atomic<bool> cancel{false};
        EXPECT_EQ(runPlayoutCapture(window100, cancel, source, source.clocks()).errorCode,
                  "audio_probe_activation_failed");
        EXPECT_EQ(source.uninitializeCalls, 0);
    }
}

TEST(PlayoutCapture, FormatsBeyondTheLimitsAreRejected) {
    CaptureWaveFormat fast = requestedCaptureFormat();
    fast.samplesPerSecond = 192001;
    CaptureWaveFormat fastest = fast;
    fastest.samplesPerSecond = 192000;
    CaptureWaveFormat eightBit = requestedCaptureFormat();
    eightBit.bitsPerSample = 8;
    eightBit.blockAlign = 2;
    struct Case {
        CaptureWaveFormat format;
        bool accepted;
    };
    for (const Case &c : {Case{fast, false}, Case{eightBit, false}, Case{fastest, true}}) {
        ScriptedCaptureSource source;
        source.format = c.format;
        const std::atomic<bool> cancel{false};
        PathsSeen decoder;
        const AudioMarkerProbeResult result =
            runPlayoutCapture(window100, cancel, source, source.clocks(), decoder.decoding());
        if (c.accepted) {
            EXPECT_TRUE(result.completed);
            EXPECT_EQ(result.sampleRate, 192000);
            continue;
        }
        EXPECT_EQ(result.errorCode, "audio_probe_format_unsupported");
        EXPECT_EQ(result.errorMessage, "Scripted format is unsupported.");
        EXPECT_EQ(result.hresultText, "0x80070057");
        EXPECT_EQ(result.lifecycleReason, "format_rejected");
        EXPECT_EQ(result.sampleRate, 0);
        EXPECT_EQ(result.encoding, "");
        EXPECT_EQ(result.setupDurationMs, 0);
        EXPECT_EQ(source.teardownCalls, 1);
        EXPECT_EQ(source.waitCalls, 0);
    }
}

TEST(PlayoutCapture, LoopFailuresKeepTheirCodesAndTheFiguresSoFar) {
    const Hresult failure = int32_t(0x88890004);
    ScriptedPacket good = ScriptedPacket::pcm16({{1, 2}, {3, 4}});
    ScriptedPacket failingGet = good;
    failingGet.getResult = failure;
    ScriptedPacket noData = good;
    noData.nullData = true;
    ScriptedPacket noDataNoRelease = noData;
    noDataNoRelease.releaseResult = int32_t(0x80004001);
    ScriptedPacket failingRelease = good;
    failingRelease.releaseResult = failure;
    ScriptedPacket failingSize = good;
    failingSize.sizeResult = failure;
    struct Case {
        ScriptedWake wake;
        const char *code, *message, *hresult;
        int32_t buffers, frames;
    };
    for (const Case &c : {
             Case{{.outcome = CaptureWaitOutcome::failed, .hresult = int32_t(0x80070006)},
                  "audio_probe_wait_failed",
                  "Scripted wait failed.",
                  "0x80070006",
                  1,
                  2},
             Case{{.packets = {failingSize}},
                  "audio_probe_packet_failed",
                  "Scripted packet query failed.",
                  "0x88890004",
                  1,
                  2},
             Case{{.packets = {good}, .finalSizeResult = failure},
                  "audio_probe_packet_failed",
                  "Scripted packet query failed.",
                  "0x88890004",
                  2,
                  4},
             Case{{.packets = {failingGet, good}},
                  "audio_probe_buffer_failed",
                  "Scripted buffer failed.",
                  "0x88890004",
                  1,
                  2},
             Case{{.packets = {noData, good}},
                  "audio_probe_buffer_format_failed",
                  "Scripted buffer format is invalid.",
                  "0x80070057",
                  2,
                  4},
             Case{{.packets = {noDataNoRelease}},
                  "audio_probe_buffer_format_failed",
                  "Scripted buffer format is invalid.",
                  "0x80070057",
                  2,
                  4},
             Case{{.packets = {failingRelease, good}},
                  "audio_probe_buffer_release_failed",
                  "Scripted buffer release failed.",
                  "0x88890004",
                  2,
                  4},
         }) {
        ScriptedCaptureSource source;
        // A first wake that goes well, so that the failure's result shows what came before it.
        source.wakes.push_back({.packets = {good}});
        source.wakes.push_back(c.wake);
        source.wakes.push_back({.packets = {good}});
        const std::atomic<bool> cancel{false};
        PathsSeen decoder;
        const AudioMarkerProbeResult result =
            runPlayoutCapture(window100, cancel, source, source.clocks(), decoder.decoding());
        EXPECT_EQ(result.errorCode, c.code) << c.code;
        EXPECT_EQ(result.errorMessage, c.message) << c.code;
        EXPECT_EQ(result.hresultText, c.hresult) << c.code;
        EXPECT_EQ(result.lifecycleReason, "capture_failed") << c.code;
        EXPECT_EQ(result.capturedBufferCount, c.buffers) << c.code;
        EXPECT_EQ(result.capturedFrameCount, c.frames) << c.code;
        EXPECT_FALSE(result.fullWindowCompleted) << c.code;
        EXPECT_FALSE(result.completed) << c.code;
        EXPECT_EQ(decoder.calls, 0) << c.code;
        EXPECT_EQ(source.wakes.size(), 1u) << c.code << ": the loop ends at the failure";
        EXPECT_EQ(source.teardownCalls, 1) << c.code;
    }
}

TEST(PlayoutCapture, MemoryThatRunsOutIsACaptureFailureNotAnException) {
    ScriptedCaptureSource source;
    source.wakes.push_back({.packets = {ScriptedPacket::pcm16({{1, 2}})}});
    const std::atomic<bool> cancel{false};
    AudioMarkerProbeResult result;
    ASSERT_NO_THROW(result = runPlayoutCapture(
                        window100, cancel, source, source.clocks(),
                        {.decode = [](const auto &, int32_t, const auto &, double,
                                      DecoderAbort) -> AudioMarkerDecodeResult { throw std::bad_alloc(); }}));
    EXPECT_FALSE(result.completed);
    EXPECT_EQ(result.errorCode, "audio_probe_buffer_failed");
    EXPECT_EQ(result.hresultText, "0x8007000E");
    EXPECT_EQ(result.lifecycleReason, "capture_failed");
    EXPECT_EQ(source.teardownCalls, 1) << "torn down once, before the analysis";
    EXPECT_EQ(source.uninitializeCalls, 1);
}

// The same run on real threads and the system clocks.
class Gate {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void waitOpen() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

TEST(PlayoutCaptureThreads, ADeadlineOnTheSystemClockEndsAFullWindow) {
    ScriptedCaptureSource source;
    source.realWaits = true;
    const std::atomic<bool> cancel{false};
    PathsSeen decoder;
    AudioMarkerProbeResult result;
    std::thread capture([&] {
        result = runPlayoutCapture({.observationWindowMs = 250, .minimumConfidenceRatio = 4}, cancel, source,
                                   systemCaptureClocks(), decoder.decoding());
    });
    capture.join();
    EXPECT_TRUE(result.completed);
    EXPECT_TRUE(result.fullWindowCompleted);
    EXPECT_GE(result.captureDurationMs, 250);
    EXPECT_GE(result.actualDurationMs, result.captureDurationMs);
    EXPECT_EQ(result.observedAt.size(), 24u);
    EXPECT_EQ(result.observedAt.back(), 'Z');
}

TEST(PlayoutCaptureThreads, AStopFromAnotherThreadWhileActivatingIsSeenAfterIt) {
    ScriptedCaptureSource source;
    source.realWaits = true;
    Gate activating, release;
    source.onActivate = [&](AudioMarkerProbeResult &) {
        activating.open();
        release.waitOpen();
        return true;
    };
    std::atomic<bool> cancel{false};
    AudioMarkerProbeResult result;
    std::thread capture(
        [&] { result = runPlayoutCapture(window100, cancel, source, systemCaptureClocks()); });
    activating.waitOpen();
    cancel = true;
    release.open();
    capture.join();
    EXPECT_EQ(result.errorCode, "audio_probe_cancelled");
    EXPECT_EQ(result.lifecycleReason, "cancelled");
    EXPECT_FALSE(result.fullWindowCompleted);
    EXPECT_EQ(source.waitCalls, 0);
}

}  // namespace
}  // namespace vexo::audio_marker
