#pragma once

// One capture pipeline (the microphone, or a tone in test audio mode) whose 20 ms blocks are
// pushed into the sender pipeline of every call it feeds. A shared source feeds up to eight calls
// (its leases); a call without shared capture gets a source of its own. Each start is a new source
// generation. Blocks arrive on GStreamer's streaming thread; the feed list and the counters are
// guarded, so feeds may be added and removed from the engine thread while audio flows.
//
//     CaptureSource source(1, settings, [](const CaptureBlock &block) { /* streaming thread */ });
//     source.start(generation, error);
//     source.addFeed(appsrc);  // the call's appsrc, referenced until removeFeed

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "native/vexo_webrtc_native/core/engine_settings.h"

struct _GstElement;
struct _GstBus;

namespace vexo_webrtc_native::core {

inline constexpr std::uint32_t kCaptureRateHz = 48000;
inline constexpr std::uint32_t kCaptureChannels = 1;
inline constexpr std::uint32_t kBlockFrames = 960;                                     // 20 ms
inline constexpr std::uint64_t kLevelFrames = kCaptureRateHz / 10 * kCaptureChannels;  // 100 ms

// Whether a block of `frames` that follows `before` frames of its source crosses a 100 ms mark of
// the source's audio: a level is due once per 100 ms whatever size of block the device delivers
// (a tone's 20 ms, a PulseAudio source's 10 ms segments).
constexpr bool crossesLevelMark(std::uint64_t before, std::uint64_t frames) {
    return (before + frames) / kLevelFrames > before / kLevelFrames;
}

// A measured block: RMS level 0-1 and when its samples were taken, on the monotonic clock.
struct CaptureBlock {
    double level = 0;
    std::uint64_t sequence = 0;
    std::int64_t sampleMicros = 0;
    std::int64_t startMicros = 0;  // when the block's first sample was taken
    std::uint64_t generation = 0;
    bool levelDue = false;  // the block crossed a 100 ms mark: its level is sent on
};

struct CaptureCounters {
    bool running = false;
    bool failed = false;
    std::uint64_t generation = 0;
    std::uint64_t frames = 0;
    std::int64_t lastProgressMicros = 0;
};

class CaptureSource {
public:
    CaptureSource(std::uint64_t ref, const EngineSettings &settings,
                  std::function<void(const CaptureBlock &)> onBlock);
    CaptureSource(const CaptureSource &) = delete;
    CaptureSource &operator=(const CaptureSource &) = delete;
    ~CaptureSource();

    // On the engine thread. False with `error` when the pipeline cannot be built or started.
    bool start(std::uint64_t generation, std::string &error);
    void stop();
    // Called on the engine thread with the device's own text when the running capture fails.
    void onFailure(std::function<void(const std::string &reason)> handler) {
        onFailure_ = std::move(handler);
    }
    void addFeed(_GstElement *appsrc);
    void removeFeed(_GstElement *appsrc);

    std::uint64_t ref() const { return ref_; }
    std::atomic<std::uint32_t> leases{0};  // shared calls holding it; changed on the engine thread
    CaptureCounters counters() const;
    void markFailed();

private:
    void onSamples(_GstElement *sink);
    std::string description() const;

    std::uint64_t ref_;
    EngineSettings settings_;
    std::function<void(const CaptureBlock &)> onBlock_;
    std::function<void(const std::string &)> onFailure_;
    _GstElement *pipeline_ = nullptr;
    _GstBus *bus_ = nullptr;

    mutable std::mutex mutex_;  // guards what follows
    std::vector<_GstElement *> feeds_;
    CaptureCounters counters_;
    std::uint64_t sequence_ = 0;
};

// RMS of 16-bit samples as a level from 0 to 1.
double rmsLevel(const std::int16_t *samples, std::size_t count);

}  // namespace vexo_webrtc_native::core
