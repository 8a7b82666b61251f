#pragma once

// The application's calling client: it couples the calling runtime (SIP in its worker) with the
// media engine (each call's audio and SDP) and keeps the whole calling state as one CallingSnapshot,
// replaced on every change and announced by one CallingEvent with the same revision (the first is
// 1). Events reach listeners asynchronously, in order; a listener reading `snapshot()` may see later
// state.
//   - start and stopRegistration are single-flight, and a start never overlaps a stop: it waits for
//     the stop in flight first. A stop (or a newer start) cancels a start at its next check.
//   - Queued call operations run one at a time; reject, hangup, attendedTransfer and the lifecycle
//     operations run at once. Each call's signalling and media events are handled one at a time.
//   - After a loss of signalling with live calls (policy restrictUntilRestart) only ending calls
//     is allowed until those calls have ended or the registration is stopped.
//   - The client owns the media engine (made once through the factory) and the ringer and disposes
//     both; it never disposes the runtime, which must outlive it.
// Use it on the application's thread only. It is always held by a shared_ptr: an operation in
// flight keeps it alive until it ends.
//
//     auto client = RuntimeCallingClient::create(engines, onDiagnostic, std::move(ringer), runtime);
//     co_await client->start(configuration);
//     co_await client->dispose();

#include <QHash>
#include <QSet>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "vexo_calling/application/runtime_calling_message_channel.h"
#include "vexo_calling/contracts/calling_client.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_calling/contracts/calling_id_generator.h"
#include "vexo_calling/contracts/calling_runtime.h"
#include "vexo_calling/contracts/calling_session_limits.h"
#include "vexo_calling/contracts/incoming_call_ringer.h"
#include "vexo_calling/contracts/rtc_media_engine.h"

namespace vexo {

// What a refusal carries besides its code, kind and message.
struct CallingFailOptions {
    std::optional<CallId> callId = {};
    TextMap details = {};
    bool recoverable = false;
};

class RuntimeCallingClient final : public CallingClient,
                                   public CallingSessionLimitsSource,
                                   public std::enable_shared_from_this<RuntimeCallingClient> {
    struct PrivateTag {};

public:
    // Receives the client's own diagnostics; may be empty, and what it throws is dropped.
    using DiagnosticCallback = std::function<void(const CallingDiagnostic &)>;

    // The most calls that may be live at once.
    static constexpr int maxLiveCalls = 8;

    static std::shared_ptr<RuntimeCallingClient> create(const RtcMediaEngineFactory &mediaEngineFactory,
                                                        DiagnosticCallback onDiagnostic,
                                                        std::unique_ptr<IncomingCallRinger> ringer,
                                                        CallingRuntime &runtime);
    RuntimeCallingClient(PrivateTag, std::unique_ptr<RtcMediaEngine> mediaEngine,
                         DiagnosticCallback onDiagnostic, std::unique_ptr<IncomingCallRinger> ringer,
                         CallingRuntime &runtime);
    ~RuntimeCallingClient() override;
    RuntimeCallingClient(const RuntimeCallingClient &) = delete;
    RuntimeCallingClient &operator=(const RuntimeCallingClient &) = delete;

    const CallingSnapshot &snapshot() const override { return snapshot_; }
    async::Stream<CallingEvent> events() const override { return events_.stream(); }
    RuntimeCallingMessageChannel &messages() override { return messages_; }
    CallingSessionLimits sessionLimits() const override { return sessionLimits_; }

    // Lifecycle (runtime_calling_client.cpp).
    async::Future<void> start(CallingConfiguration configuration) override;
    async::Future<void> stopRegistration() override;
    async::Future<void> setIncomingCallAdmissionPolicy(IncomingCallAdmissionPolicy policy) override;
    async::Future<void> dispose() override;

    // Call operations (runtime_calling_client_calls.cpp).
    async::Future<CallId> startOutgoingCall(CallTarget target, OutgoingCallOptions options) override;
    async::Future<void> answer(CallId callId) override;
    async::Future<void> reject(CallId callId) override;
    async::Future<void> hangup(CallId callId) override;
    async::Future<void> setCallHeld(CallId callId, bool held) override;
    async::Future<void> swapCalls(CallId activeCallId, CallId heldCallId) override;
    async::Future<void> attendedTransfer(CallId activeCallId, CallId heldCallId) override;
    async::Future<void> sendDtmf(CallId callId, QString tones) override;
    async::Future<void> setMicrophoneMuted(bool muted) override;

    // The per-call records the client holds beside its snapshot (what was done for which call), for
    // the tests of their bound.
    std::size_t callRecordCount() const;

private:
    // The hold or resume that waits for its SIP confirmation. Its completion is settled once: by
    // the confirmation, or failed; a failure nobody waits for is not reported.
    struct PendingHoldOperation {
        PendingHoldOperation(bool held, SessionDescription offer);

        bool held;
        SessionDescription offer;
        async::Completer<void> completion;
        bool current = true;  // false from the moment the record leaves pendingHolds_
    };
    using PendingHold = std::shared_ptr<PendingHoldOperation>;

    // --- Publication and shared procedures (runtime_calling_client.cpp) ---

    DateTime now() const { return scheduler_.now(); }
    qint64 nextRevision() { return ++revision_; }
    // Dropped once the event stream is closed.
    void emitEvent(CallingEvent event);
    // The one way a call snapshot enters the snapshot: new calls at the end, replaced ones in place.
    // Ended calls leave it again (pruneEndedCalls).
    void publishCall(const CallSnapshot &call);
    // Ended calls stay in the snapshot for the application to show, but not without bound: every
    // change copies them, on the application's thread. Kept are the last `keptEndedCalls` to end,
    // and of those only the ones that ended within `keptEndedCallAge`; the per-call records of a
    // call that leaves go with it. Runs at every call change.
    CallSnapshotMap pruneEndedCalls(const CallSnapshotMap &calls);
    void forgetCallRecords(const CallSnapshotMap &kept);
    // Checks the transition; the given changes (their state ignored) replace the call's values.
    void updateCallState(const CallId &callId, CallState state, CallSnapshot::Changes changes = {});
    void emitFailure(const CallingFailure &failure, const std::optional<CallId> &callId = {});
    // Announces the failure, then throws it as a CallingException.
    [[noreturn]] void fail(const QString &code, CallingFailureKind kind, const QString &message,
                           CallingFailOptions options = {});
    // A CallingException's own failure; any other error becomes the given failure with its text
    // under "error".
    static CallingFailure failureFrom(const std::exception_ptr &error, const QString &code,
                                      CallingFailureKind kind, const QString &message);
    void completeOperation(const std::vector<CallId> &callIds);
    void reportDiagnostic(const CallingDiagnostic &diagnostic) const;

    // Guards; each refusal but the first goes through fail().
    void throwIfDisposed() const;
    CallSnapshot requireCall(const CallId &callId);
    CallSnapshot requireCallState(const CallId &callId, std::initializer_list<CallState> states);
    void requireControlsAllowed(const std::optional<CallId> &callId = {});
    void requireConnectedRegistration();
    void requireCapacity();
    std::size_t liveCallCount() const;

    // Runs `action` (returning a Future<T>) after every operation queued before it has ended; the
    // queue's tail never fails.
    template <class T, class F>
    async::Future<T> enqueueOperation(F action);

    static bool hasConfirmedDialog(const CallSnapshot &call);
    static bool hasLocalAudioContext(const CallSnapshot &call);
    static bool isNormalEnd(const std::optional<CallEndReason> &reason);

    PendingHold takePendingHold(const CallId &callId, const PendingHold &expected = nullptr);
    void failPendingHold(const CallId &callId, const QString &message, bool canceled = false);
    // One close per call; an immediate refusal by the engine becomes a failed future.
    async::Future<void> closeMedia(const CallId &callId);
    // A plain command about one call: "callId" and then `extra`; a refusal becomes a failed future.
    async::Future<void> sendCallCommand(const QString &type, async::Duration timeout, const CallId &callId,
                                        std::optional<value::ValueMap::Entry> extra = {});
    // One "hangupCall" per call.
    async::Future<void> hangupDialog(const CallId &callId);
    // One dialog clean-up per call after an unrecoverable local failure; never fails.
    async::Future<void> terminateAfterLocalFailure(const CallId &callId);
    async::Future<void> runDialogCleanup(CallId callId);
    // Closes the call's media and publishes it failed; never fails on its own account.
    async::Future<void> failCall(CallId callId, CallingFailure failure, CallEndReason endReason,
                                 std::optional<int> responseCode = {},
                                 std::optional<QString> responseReason = {});
    async::Future<void> applyMuteToNewCall(CallId callId);

    // Registration, connection and the control restriction.
    void updateRegistration(const RegistrationSnapshot &registration);
    void updateConnection(const SignalingConnectionSnapshot &connection);
    void restrictControlsAfterSignalingLoss(const SignalingConnectionSnapshot &connection);
    void clearRestrictionIfSettled();
    void clearControlRestriction();

    // Start and stop of registration.
    async::Future<void> runStart(CallingConfiguration configuration, async::Future<void> stopInFlight,
                                 qint64 generation);
    void expectStartGeneration(qint64 generation);
    // The first pass of a stop for one call, judged by its state when the stop began; a refusal is
    // a failed future.
    async::Future<void> endSignalingForStop(const CallSnapshot &call);
    async::Future<void> runStopSequence();
    async::Future<std::exception_ptr> stopRuntimeRegistration(async::Future<void> startInFlight);
    void markLocallyEnded(const CallId &callId);
    async::Future<void> runDispose();

    // --- Call operations (runtime_calling_client_calls.cpp) ---

    bool isStill(const CallId &callId, CallState state) const;
    bool isLiveCall(const CallId &callId) const;
    // Closes the call's media outside the one recorded close; an immediate refusal becomes a failed future.
    async::Future<void> closeMediaDirectly(CallId callId);
    void requireNoOtherSetup(const std::optional<CallId> &callId, const QString &message);
    async::Future<void> holdOtherActiveCalls(std::optional<CallId> callId);
    async::Future<CallId> runStartOutgoingCall(CallTarget target, OutgoingCallOptions options);
    async::Future<void> runAnswer(CallId callId);
    // The rejection without the control check, which hangup shares.
    async::Future<void> rejectIncoming(CallId callId);
    async::Future<void> hangupByState(const CallSnapshot &call);
    async::Future<void> cancelPreparingCall(CallId callId);
    async::Future<void> cancelOutgoingCall(CallId callId);
    async::Future<void> hangupDialogOf(CallId callId);
    async::Future<void> setCallHeldNow(CallId callId, bool held, bool coordinate = true);
    async::Future<void> runSwapCalls(CallId activeCallId, CallId heldCallId);
    void restoreStateAfterFailedTransfer(const CallId &callId, CallState state);
    async::Future<void> runDtmfSend(CallId callId, QString tones);
    async::Future<void> runSetMicrophoneMuted(bool muted);

    // --- Signalling and media events (runtime_calling_client_events.cpp) ---

    void queueSignalingEvent(const CallSignalingEvent &event);
    void queueMediaEvent(const RtcMediaEvent &event);
    // Stops the call's ringtone on its ringer chain; never fails.
    async::Future<void> stopRinging(CallId callId, QString reason);
    // Puts `action` on the call's event queue, behind everything queued for that call before it.
    void queueCallEvent(const CallId &callId, std::function<async::Future<void>()> action);
    async::Future<void> handleCallEventFailure(CallId callId, std::exception_ptr error);
    async::Future<void> handleSignalingEvent(CallSignalingEvent event);
    async::Future<void> applySignalingState(const CallSignalingEvent &event);
    async::Future<void> completeConfirmedDialog(CallSignalingEvent event);
    async::Future<void> endTerminatedCall(CallSignalingEvent event);
    async::Future<void> endFailedCall(CallSignalingEvent event);
    void handleRejectedBeforePresentation(const CallSignalingEvent &event);
    async::Future<void> applyRemoteAnswerOnce(CallSignalingEvent event);
    void applyRemoteHoldChange(const CallSignalingEvent &event);
    void reportRemoteOfferFailure(const CallSignalingEvent &event);
    async::Future<void> handleRemoteOffer(CallSignalingEvent event);
    // Turns the re-INVITE down with 488 "Not Acceptable Here" or 491 "Request Pending"; sends nothing
    // without a CSeq and never fails.
    async::Future<void> rejectRemoteOffer(CallId callId, std::optional<qint64> cseq, int statusCode);
    async::Future<void> applyHoldConfirmation(CallSignalingEvent event);
    // Throws "media.reoffer_answer_interrupted" once `pending` stopped being the call's current hold
    // or the call left `expected`.
    void ensurePendingCurrent(const CallId &callId, const PendingHold &pending, CallState expected);
    async::Future<void> handleMediaEvent(RtcMediaEvent event);
    void logMediaEvent(const RtcMediaEvent &event) const;
    async::Future<void> queueRingerCommand(const CallId &callId,
                                           std::function<async::Future<void>()> command);
    async::Future<void> startRinging(CallSnapshot call);
    async::Future<void> ringerStart(CallId callId);
    async::Future<void> ringerStop(CallId callId, QString reason);
    void logRingtone(const CallId &callId, const QString &event, const TextMap &details = {},
                     CallingDiagnosticSeverity severity = CallingDiagnosticSeverity::info,
                     std::exception_ptr error = nullptr) const;

    // --- State ---

    static constexpr std::size_t keptEndedCalls = 50;
    static constexpr std::chrono::hours keptEndedCallAge{1};

    CallingRuntime &runtime_;
    async::Scheduler &scheduler_;
    std::unique_ptr<RtcMediaEngine> mediaEngine_;
    SystemCallingIdGenerator idGenerator_;
    std::unique_ptr<IncomingCallRinger> ringer_;
    DiagnosticCallback onDiagnostic_;
    CallingSessionLimits sessionLimits_;
    async::StreamController<CallingEvent> events_{async::Delivery::asynchronous};
    RuntimeCallingMessageChannel messages_;

    QHash<CallId, async::Future<void>> callEventQueues_;
    QSet<CallId> remoteAnswerApplied_;
    QSet<CallId> mediaActiveCalls_;
    QSet<CallId> confirmedDialogs_;
    QHash<CallId, async::Future<void>> ringerQueues_;
    QHash<CallId, PendingHold> pendingHolds_;
    QHash<CallId, qint64> pendingRemoteOffers_;
    QHash<CallId, async::Future<void>> dtmfQueues_;
    // Recorded once per call, never replaced; removed only when the call leaves the snapshot.
    QHash<CallId, async::Future<void>> hangups_;
    QHash<CallId, async::Future<void>> localFailureTerminations_;
    QHash<CallId, async::Future<void>> mediaCloses_;
    async::Future<void> operationTail_;

    async::StreamSubscription registrationSubscription_;
    async::StreamSubscription connectionSubscription_;
    async::StreamSubscription callSubscription_;
    async::StreamSubscription mediaSubscription_;

    CallingSnapshot snapshot_;
    ActiveCallSignalingLossPolicy activeCallSignalingLossPolicy_ =
        ActiveCallSignalingLossPolicy::restrictUntilRestart;
    MicrophoneControlPolicy microphoneControlPolicy_ = MicrophoneControlPolicy::perCall;
    bool microphoneMuted_ = false;
    qint64 revision_ = 0;
    bool disposed_ = false;
    qint64 startGeneration_ = 0;
    async::Future<void> startOperation_;
    qint64 startSerial_ = 0;
    async::Future<void> stopOperation_;
    qint64 stopSerial_ = 0;
    bool registrationWanted_ = false;
    bool stopping_ = false;
    async::Future<void> disposeOperation_;
};

template <class T, class F>
async::Future<T> RuntimeCallingClient::enqueueOperation(F action) {
    async::Completer<T> completion;
    async::Future<T> result = completion.future();
    operationTail_ = [](async::Future<void> previous, F action,
                        async::Completer<T> completion) -> async::Future<void> {
        co_await previous;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await action();
                completion.complete();
            } else {
                completion.complete(co_await action());
            }
        } catch (...) {
            completion.completeError(std::current_exception());
        }
    }(operationTail_, std::move(action), std::move(completion));
    return result;
}

}  // namespace vexo
