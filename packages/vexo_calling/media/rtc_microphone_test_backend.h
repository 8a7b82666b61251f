#pragma once

// The two halves of the microphone feature of a media backend: a level test, and the five-second
// recording that the settings dialog plays back. Every operation completes once the native side has
// answered; `generation` names the native test or recording that the start answered, and each answer
// names the same one. Failures of the feature are RtcMicrophoneTestException; a "stale" answer to
// discardRecording() or stopTest() means there was nothing left to end and is not a failure.
// Use a backend on the application's thread.
//
//     const RtcMicrophoneRecordingSnapshot started = co_await backend.startRecording();
//     const RtcMicrophoneRecordingSnapshot now = co_await backend.recordingSnapshot(started.generation);
//     const RtcMicrophoneRecording recording = co_await backend.finishRecording(started.generation);

#include "platform/async/future.h"
#include "vexo_calling/media/rtc_microphone_recording.h"
#include "vexo_calling/media/rtc_microphone_test_exception.h"
#include "vexo_calling/media/rtc_microphone_test_snapshot.h"

namespace vexo {

class RtcMicrophoneTestBackend {
public:
    virtual ~RtcMicrophoneTestBackend() = default;

    virtual async::Future<RtcMicrophoneTestSnapshot> startTest() = 0;
    virtual async::Future<RtcMicrophoneTestSnapshot> testSnapshot(qint64 generation) = 0;
    virtual async::Future<void> stopTest(qint64 generation) = 0;
};

class RtcMicrophoneRecordingBackend {
public:
    virtual ~RtcMicrophoneRecordingBackend() = default;

    virtual async::Future<RtcMicrophoneRecordingSnapshot> startRecording() = 0;
    virtual async::Future<RtcMicrophoneRecordingSnapshot> recordingSnapshot(qint64 generation) = 0;
    // Only once the recording is ready: all five seconds are held.
    virtual async::Future<RtcMicrophoneRecording> finishRecording(qint64 generation) = 0;
    virtual async::Future<void> discardRecording(qint64 generation) = 0;
};

// A backend with both halves, as the native audio plugin offers them.
class RtcMicrophoneBackend : public RtcMicrophoneTestBackend, public RtcMicrophoneRecordingBackend {};

}  // namespace vexo
