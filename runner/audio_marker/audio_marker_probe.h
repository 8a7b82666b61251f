#pragma once

// The host's side of the method channel "vexo_manager_agent/audio_marker_probe":
//   - "isSupported" answers at once whether this system can capture the host's playout;
//   - "startCapture" {expected_marker_id?, observation_window_ms, minimum_confidence_ratio} runs one
//     timed capture on a thread of its own and answers when it ends: the result map of a completed
//     capture, or an error with the result's code and message and its diagnostics map. Bad arguments
//     and a second capture while one is active are answered at once, without details;
//   - "stopCapture" answers null at once and makes a running capture end as "audio_probe_cancelled"
//     (not once its audio is being decoded: that outcome stands);
//   - every other method is not implemented.
// The capture thread stores its result and posts kAudioProbeResultMessage; deliverResult (the host's
// message router, UI thread) answers the pending call with it. A post that fails is retried every
// 100 ms until it is queued or the probe closes, so every stored result is announced once.
//
// Destruction does not wait for a capture nobody will hear of: it stops the decoder and makes a
// pending activation give up before it joins the thread, removes the channel and drops the pending
// call unanswered. UI thread only, apart from the capture thread it owns.
//
//     auto probe = std::make_unique<AudioMarkerProbe>(context.messenger, context.poster,
//                                                     systemAudioMarkerCapture());

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/engine/binary_messenger.h"
#include "platform/engine/method_channel.h"
#include "runner/audio_marker/capture/audio_marker_capture_request.h"
#include "runner/audio_marker/capture/playout_capture.h"
#include "runner/win32/host_message_poster.h"
#include "runner/win32/host_message_router.h"

namespace vexo {

// One capture's source with the clocks it runs on.
struct AudioMarkerCaptureSession {
    std::shared_ptr<audio_marker::PlayoutCaptureSource> source;
    audio_marker::PlayoutCaptureClocks clocks = audio_marker::systemCaptureClocks();
    // From any thread while the source lives: a wait for the platform to activate gives up at once.
    // Empty when the source has no such wait.
    std::function<void()> requestClose{};
};

// What the probe captures with. The system's: systemAudioMarkerCapture().
struct AudioMarkerCapture {
    std::function<bool()> isSupported;
    // A fresh session for each accepted capture, made on the UI thread.
    std::function<AudioMarkerCaptureSession()> makeSession;
    audio_marker::AudioMarkerDecodeFunction decode{};  // empty: the decoder
    // Starts the capture thread; throws (std::system_error) when none can be made. Empty: std::thread.
    std::function<std::thread(std::function<void()>)> startThread{};
    std::chrono::milliseconds postRetryInterval{100};
};

// This system's playout capture: process loopback on Windows, PulseAudio's monitor on Linux.
AudioMarkerCapture systemAudioMarkerCapture();

class AudioMarkerProbe final : public HostProbeService {
public:
    static inline const QString channelName = QStringLiteral("vexo_manager_agent/audio_marker_probe");

    AudioMarkerProbe(engine::BinaryMessenger &messenger, HostMessagePoster &poster,
                     AudioMarkerCapture capture);
    ~AudioMarkerProbe() override;
    AudioMarkerProbe(const AudioMarkerProbe &) = delete;
    AudioMarkerProbe &operator=(const AudioMarkerProbe &) = delete;

    void deliverResult() override;

    // The request that "startCapture"'s arguments make, or the error's message.
    struct ParsedRequest {
        std::optional<audio_marker::AudioMarkerCaptureRequest> request;
        QString errorMessage;
    };
    static ParsedRequest parseCaptureArguments(const value::Value &arguments);

private:
    void handleMethodCall(const value::MethodCall &call, engine::MethodResult reply);
    void startCapture(const audio_marker::AudioMarkerCaptureRequest &request, engine::MethodResult reply);
    void runCapture(const audio_marker::AudioMarkerCaptureRequest &request,
                    AudioMarkerCaptureSession session);
    void announceResult();

    engine::BinaryMessenger &messenger_;
    HostMessagePoster &poster_;
    AudioMarkerCapture capture_;

    std::mutex mutex_;
    std::condition_variable closingChanged_;
    bool closing_ = false;                                              // guarded
    std::optional<engine::MethodResult> pendingReply_;                  // guarded
    std::optional<audio_marker::AudioMarkerProbeResult> storedResult_;  // guarded
    std::function<void()> requestClose_;                                // guarded: the running session's
    std::atomic<bool> cancel_{false};
    std::atomic<bool> abortDecode_{false};  // set once, at destruction
    std::thread thread_;
};

}  // namespace vexo
