#pragma once

// A microphone test (the input level and the webrtcdsp-processed level) or a recording of five
// seconds, each its own capture pipeline beside the calls'. Levels and samples arrive on
// GStreamer's streaming thread and are kept under the session's mutex; the readings are taken on
// any thread. Building and ending a session happens on the engine thread (its bus watch is there).
//
//     std::string error;
//     auto session = MicrophoneSession::start(settings, /*recording=*/true, generation, error);
//     session->fillRecording(reading);

#include <gst/gst.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "native/vexo_webrtc_native/core/capture_source.h"
#include "native/vexo_webrtc_native/core/engine_settings.h"
#include "native/vexo_webrtc_native/engine_core.h"

namespace vexo_webrtc_native::core {

inline constexpr std::uint32_t kRecordedFrames = kCaptureRateHz * 5;
// Both records take every state beyond their own as failed; this one is written.
inline constexpr std::uint32_t kMicrophoneStateFailed = 4;

class MicrophoneSession {
public:
    // Null with `error` when the pipeline cannot be built or started. A recording calls `onFull`
    // once, on a streaming thread, when it has its five seconds: the microphone is then of no
    // further use to it (release() on the engine thread).
    static std::unique_ptr<MicrophoneSession> start(const EngineSettings &settings, bool recording,
                                                    std::uint64_t generation, std::string &error,
                                                    std::function<void()> onFull = {});
    MicrophoneSession(const MicrophoneSession &) = delete;
    MicrophoneSession &operator=(const MicrophoneSession &) = delete;
    ~MicrophoneSession();

    std::uint64_t generation() const { return generation_; }
    // Stops the capture and lets the device go; what was measured and recorded stays readable.
    // On the engine thread; idempotent.
    void release();
    // `state` is the test's own (starting, running, stopped); a failure overrides it.
    void fillTest(MicrophoneTestReading &reading, std::uint32_t state) const;
    void fillRecording(RecordingReading &reading) const;
    // The five seconds, once recorded.
    std::vector<std::int16_t> recorded() const;

private:
    MicrophoneSession(const EngineSettings &settings, bool recording, std::uint64_t generation);
    void onInput(const std::int16_t *samples, std::size_t count);
    void onProcessed(double level);
    void onError(std::string text);
    std::string profile() const;

    const bool recording_;
    const std::uint64_t generation_;
    const bool testAudio_;
    std::function<void()> onFull_;
    GstElement *pipeline_ = nullptr;  // engine thread only
    GstBus *bus_ = nullptr;

    mutable std::mutex mutex_;  // guards what follows: written on streaming threads
    double inputLevel_ = 0;
    double processedLevel_ = 0;
    bool sawInput_ = false;
    bool sawProcessed_ = false;
    bool failed_ = false;
    std::string error_;
    std::vector<std::int16_t> samples_;
};

}  // namespace vexo_webrtc_native::core
