#pragma once

// ApplicationMicrophoneTestController: the settings dialog's microphone check. One start records five
// seconds through the backend while the meter shows the input and processed levels (asked for 150 ms
// after each answer, one request at a time, each given 500 ms); the finished recording is measured
// into a level curve in a background worker and kept, so that it can be played back with the meter
// following the recorded loudness. Every failure ends in a published state with its message (the
// operations themselves complete normally), and the native recording is released where possible.
//   - state() is the current ClientMicrophoneTestState, states() tells of each replacement;
//   - native steps run one after another on the controller's queue; steps of an older run or an older
//     playback end silently;
//   - while a call is live or the calling session is starting, nothing runs: a call arriving stops the
//     check and drops the kept recording;
//   - the bytes of a recording that is dropped or abandoned are overwritten with zeros.
// Make and use it on the UI thread, with its scheduler current; dispose() (awaited) before the backend,
// the calling source and the messenger go. After dispose nothing is published.
//
//     ApplicationMicrophoneTestController controller(createVexoMicrophoneTestBackend(messenger),
//     &callingSource); auto shown = controller.states().listen([&](const ClientMicrophoneTestState &s) {
//     panel.show(s); }); co_await controller.startTest(); co_await controller.dispose();

#include <memory>
#include <optional>
#include <vector>

#include "apps/vexo/session/application_microphone_recording_player.h"
#include "apps/vexo/session/client_microphone_test_state.h"
#include "apps/vexo/session/microphone_test_calling_source.h"
#include "platform/async/lifetime.h"
#include "platform/async/serial_chain.h"
#include "platform/async/timer.h"
#include "vexo_calling/media/rtc_microphone_test_backend.h"

namespace vexo {

class ApplicationMicrophoneTestController {
public:
    // `callingSource` may be null: then no call is ever active. The recording plays through the
    // desktop's audio playback.
    ApplicationMicrophoneTestController(std::shared_ptr<RtcMicrophoneRecordingBackend> backend,
                                        MicrophoneTestCallingSource *callingSource);
    // The same with a player of the caller's choosing, which the controller then owns.
    ApplicationMicrophoneTestController(std::shared_ptr<RtcMicrophoneRecordingBackend> backend,
                                        MicrophoneTestCallingSource *callingSource,
                                        std::unique_ptr<ApplicationMicrophoneRecordingPlayer> player);
    ~ApplicationMicrophoneTestController();
    ApplicationMicrophoneTestController(const ApplicationMicrophoneTestController &) = delete;
    ApplicationMicrophoneTestController &operator=(const ApplicationMicrophoneTestController &) = delete;

    const ClientMicrophoneTestState &state() const { return state_; }
    async::Stream<ClientMicrophoneTestState> states() const { return states_.stream(); }

    // Starts a recording unless disposed, unsupported, a call is active, one runs, a native recording
    // is still held or playback is on; completes once the start step has run.
    async::Future<void> startTest();
    // Stops what runs or plays and releases the native recording; a finished recording is kept.
    async::Future<void> stopTest();
    // stopTest(), and the kept recording is dropped at once.
    async::Future<void> discardRecording();
    // Plays the kept recording, when nothing else runs or plays.
    async::Future<void> playRecording();
    // Once: stops following calls, discards, disposes the player and closes states().
    async::Future<void> dispose();

private:
    using ControllerId = MicrophoneTestCallingSource::ControllerId;

    async::Future<void> startStep(int operation);
    async::Future<void> pollStep(int operation);
    async::Future<void> applySnapshot(int operation, RtcMicrophoneRecordingSnapshot snapshot);
    async::Future<void> finishRun(int operation, RtcMicrophoneRecordingSnapshot snapshot);
    async::Future<void> failRun(int operation, QString message);
    async::Future<void> release();
    async::Future<void> stopStep(async::Future<bool> playerStopped);
    async::Future<void> playStep(int playback, QByteArray wav);
    async::Future<void> disposeOnce();

    bool isCurrentRun(int operation) const {
        return !disposed_ && running_ && !callActive_ && operation == operation_;
    }
    bool isBusy() const { return running_ || generation_.has_value() || playing_; }
    void armPoll(int operation);
    void restartStopwatch();
    void dropKept();

    void onSession(const MicrophoneTestCallingSource::Snapshot &snapshot);
    void onLiveCalls(ControllerId controller, bool live);
    void setCallActive(bool active);
    void onPosition(const std::optional<async::Duration> &position);
    void onCompletion();

    static ClientMicrophoneTestState initialState();
    ClientMicrophoneTestState stateWith(ClientMicrophoneTestStatus status) const;
    void publishIdle();
    void publish(ClientMicrophoneTestState next);

    async::Scheduler &scheduler_;
    std::shared_ptr<RtcMicrophoneRecordingBackend> backend_;
    MicrophoneTestCallingSource *callingSource_;
    std::optional<ControllerId> followed_;
    async::StreamSubscription sessionSubscription_;
    async::StreamSubscription liveCallsSubscription_;
    std::unique_ptr<ApplicationMicrophoneRecordingPlayer> player_;
    async::StreamSubscription completionSubscription_;
    async::StreamSubscription positionSubscription_;
    bool callActive_ = false;
    bool unsupported_ = false;
    bool disposed_ = false;
    bool running_ = false;
    bool playing_ = false;
    int operation_ = 0;
    int playback_ = 0;
    std::optional<qint64> generation_;  // the native recording held
    async::Duration levelsSeenAt_{0};   // on the scheduler's elapsed clock
    async::Timer pollTimer_;
    async::SerialChain queue_;
    std::optional<RtcMicrophoneRecording> kept_;
    std::vector<double> curve_;
    std::optional<QString> keptProfile_;
    std::optional<async::Future<void>> disposal_;
    ClientMicrophoneTestState state_ = initialState();
    async::StreamController<ClientMicrophoneTestState> states_{async::Delivery::asynchronous};
    async::Alive alive_;
};

}  // namespace vexo
