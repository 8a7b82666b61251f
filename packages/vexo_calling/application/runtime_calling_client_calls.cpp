// The call operations of RuntimeCallingClient: placing, answering, rejecting and ending calls, hold
// and resume, swap, attended transfer, DTMF and the microphone mute. How calls move on after these
// operations have sent their commands is in runtime_calling_client_events.cpp.

#include <QStringList>
#include <algorithm>

#include "platform/async/future_utils.h"
#include "vexo_calling/application/runtime_calling_client.h"
#include "vexo_calling/contracts/dtmf.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

// The wait for one DTMF tone's INFO transaction.
constexpr std::chrono::seconds dtmfCommandTimeout{120};

bool isOneOf(CallState state, std::initializer_list<CallState> states) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

QString failureCode(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const CallingException &exception) {
        return exception.failure().code();
    } catch (...) {
        return {};
    }
}

// The engine could not put the call's outbound audio back into its confirmed state, so media and
// signalling may disagree about what the far end hears.
bool isAudioGateFailure(const std::exception_ptr &error) {
    const QString code = failureCode(error);
    return code == u"media.audio_sender_gate_rollback_failed" ||
           code == u"media.audio_sender_gate_restore_failed" || code == u"media.local_sdp_rollback_failed";
}

}  // namespace

bool RuntimeCallingClient::isStill(const CallId &callId, CallState state) const {
    const CallSnapshot *call = snapshot_.calls().find(callId);
    return call && call->state() == state;
}

bool RuntimeCallingClient::isLiveCall(const CallId &callId) const {
    const CallSnapshot *call = snapshot_.calls().find(callId);
    return call && call->isLive();
}

async::Future<void> RuntimeCallingClient::closeMediaDirectly(CallId callId) {
    try {
        return mediaEngine_->close(callId);
    } catch (...) {
        return async::Future<void>::failed(std::current_exception());
    }
}

// ---------------------------------------------------------------------------------------------
// Making room for a call to become active

void RuntimeCallingClient::requireNoOtherSetup(const std::optional<CallId> &callId, const QString &message) {
    for (const CallSnapshot &call : snapshot_.calls()) {
        if (callId && call.callId() == *callId) continue;
        if (!isOneOf(call.state(), {CallState::terminated, CallState::failed, CallState::incoming,
                                    CallState::held, CallState::active})) {
            fail(QStringLiteral("call.activation_busy"), CallingFailureKind::invalidState, message,
                 {.callId = callId, .recoverable = true});
        }
    }
}

async::Future<void> RuntimeCallingClient::holdOtherActiveCalls(std::optional<CallId> callId) {
    const auto self = shared_from_this();
    requireNoOtherSetup(callId,
                        QStringLiteral("Another call is still connecting, changing state or closing."));
    std::vector<CallId> others;
    for (const CallSnapshot &call : snapshot_.calls()) {
        if (callId && call.callId() == *callId) continue;
        if (call.state() == CallState::active) others.push_back(call.callId());
    }
    for (const CallId &other : others) {
        const CallSnapshot *current = snapshot_.calls().find(other);
        if (current && current->state() == CallState::active) co_await setCallHeldNow(other, true, true);
    }
    requireNoOtherSetup(callId,
                        QStringLiteral("Another call is still connecting, changing state or closing."));
    for (const CallSnapshot &call : snapshot_.calls()) {
        if (callId && call.callId() == *callId) continue;
        if (call.state() == CallState::active) {
            fail(QStringLiteral("call.activation_busy"), CallingFailureKind::invalidState,
                 QStringLiteral("Another call became active while preparing this call."),
                 {.callId = callId, .recoverable = true});
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Outgoing call

async::Future<CallId> RuntimeCallingClient::startOutgoingCall(CallTarget target,
                                                              OutgoingCallOptions options) {
    return enqueueOperation<CallId>(
        [self = shared_from_this(), target, options] { return self->runStartOutgoingCall(target, options); });
}

async::Future<CallId> RuntimeCallingClient::runStartOutgoingCall(CallTarget target,
                                                                 OutgoingCallOptions options) {
    const auto self = shared_from_this();
    throwIfDisposed();
    requireControlsAllowed();
    requireConnectedRegistration();
    requireCapacity();
    co_await holdOtherActiveCalls(std::nullopt);
    requireControlsAllowed();
    requireConnectedRegistration();
    requireCapacity();

    const CallId callId = idGenerator_.nextCallId();
    publishCall(CallSnapshot({.callId = callId,
                              .direction = CallDirection::outgoing,
                              .state = CallState::preparing,
                              .target = target,
                              .createdAt = now(),
                              .muted = microphoneMuted_}));
    std::exception_ptr error;
    try {
        if (options.deferOutboundAudioRecoveryUntilApplicationReady()) mediaEngine_->ensureNotDisposed();
        SessionDescription offer = co_await mediaEngine_->createOffer(callId);
        // A call hung up while its offer was made is already closing: muting it would only fail.
        if (isStill(callId, CallState::preparing)) co_await applyMuteToNewCall(callId);
        if (isStill(callId, CallState::preparing)) {
            updateCallState(callId, CallState::inviting);
            co_await runtime_.startOutgoingCall(callId, offer, options, target);
        } else {
            co_await closeMediaDirectly(callId);
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) co_return callId;
    const CallingFailure failure =
        failureFrom(error, QStringLiteral("call.start_failed"), CallingFailureKind::internal,
                    QStringLiteral("Failed to start the outgoing call."));
    co_await failCall(callId, failure, CallEndReason::protocolFailure);
    throw CallingException(failure);
}

// ---------------------------------------------------------------------------------------------
// Answer and reject

async::Future<void> RuntimeCallingClient::answer(CallId callId) {
    return enqueueOperation<void>([self = shared_from_this(), callId] { return self->runAnswer(callId); });
}

async::Future<void> RuntimeCallingClient::runAnswer(CallId callId) {
    const auto self = shared_from_this();
    requireControlsAllowed(callId);
    const CallSnapshot incoming = requireCallState(callId, {CallState::incoming});
    if (incoming.direction() != CallDirection::incoming || !incoming.remoteOffer()) {
        fail(QStringLiteral("call.incoming_offer_missing"), CallingFailureKind::protocol,
             QStringLiteral("The incoming call has no remote SDP offer."), {.callId = callId});
    }
    co_await holdOtherActiveCalls(callId);
    requireControlsAllowed(callId);
    requireCallState(callId, {CallState::incoming});
    co_await stopRinging(callId, QStringLiteral("operator_answer"));
    const CallSnapshot call = requireCallState(callId, {CallState::incoming});
    updateCallState(callId, CallState::connecting);

    std::exception_ptr mediaError;
    std::optional<SessionDescription> answer;
    try {
        answer = co_await mediaEngine_->createAnswer(callId, *call.remoteOffer());
        if (isStill(callId, CallState::connecting)) co_await applyMuteToNewCall(callId);
    } catch (...) {
        mediaError = std::current_exception();
    }
    if (mediaError) {
        try {
            co_await runtime_.rejectIncomingCall(callId, CallRejectReason::notAcceptable);
        } catch (...) {
            // The call fails here whatever the worker made of the rejection.
        }
        const CallingFailure failure =
            failureFrom(mediaError, QStringLiteral("call.answer_failed"), CallingFailureKind::media,
                        QStringLiteral("Failed to answer the incoming call."));
        co_await failCall(callId, failure, CallEndReason::mediaFailure);
        throw CallingException(failure);
    }
    if (!isStill(callId, CallState::connecting)) {
        // Ended (or being ended) while the answer was made: nothing is left to answer.
        co_await closeMediaDirectly(callId);
        co_return;
    }
    std::exception_ptr error;
    try {
        co_await runtime_.answerIncomingCall(callId, *answer);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        completeOperation({callId});
        co_return;
    }
    const CallingFailure failure =
        failureFrom(error, QStringLiteral("call.answer_signaling_failed"), CallingFailureKind::protocol,
                    QStringLiteral("Failed to send the incoming call answer."));
    co_await failCall(callId, failure, CallEndReason::protocolFailure);
    throw CallingException(failure);
}

async::Future<void> RuntimeCallingClient::reject(CallId callId) {
    const auto self = shared_from_this();
    requireControlsAllowed(callId);
    co_await rejectIncoming(callId);
}

async::Future<void> RuntimeCallingClient::rejectIncoming(CallId callId) {
    const auto self = shared_from_this();
    const CallSnapshot call = requireCallState(callId, {CallState::incoming});
    if (call.direction() != CallDirection::incoming) {
        fail(QStringLiteral("call.not_incoming"), CallingFailureKind::invalidState,
             QStringLiteral("Only an incoming call can be rejected."), {.callId = callId});
    }
    co_await stopRinging(callId, QStringLiteral("operator_reject"));
    updateCallState(callId, CallState::terminating);
    std::exception_ptr error;
    try {
        co_await runtime_.rejectIncomingCall(callId, CallRejectReason::declined);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        completeOperation({callId});
        co_return;
    }
    const CallingFailure failure =
        failureFrom(error, QStringLiteral("call.reject_failed"), CallingFailureKind::protocol,
                    QStringLiteral("Failed to reject the incoming call."));
    co_await failCall(callId, failure, CallEndReason::protocolFailure);
    throw CallingException(failure);
}

// ---------------------------------------------------------------------------------------------
// Hang up

async::Future<void> RuntimeCallingClient::hangup(CallId callId) {
    const auto self = shared_from_this();
    const CallSnapshot call = requireCall(callId);
    if (!call.isLive()) co_return;
    if (auto found = localFailureTerminations_.constFind(callId);
        found != localFailureTerminations_.constEnd()) {
        co_await async::Future<void>(*found);
        co_return;
    }
    if (auto found = hangups_.constFind(callId); found != hangups_.constEnd()) {
        co_await async::Future<void>(*found);
        co_return;
    }
    co_await hangupByState(call);
}

// Each state's way is a coroutine of its own: no co_await sits inside the switch.
async::Future<void> RuntimeCallingClient::hangupByState(const CallSnapshot &call) {
    switch (call.state()) {
        case CallState::incoming:
            // Like a rejection, but still allowed while controls are restricted.
            return rejectIncoming(call.callId());
        case CallState::preparing:
            return cancelPreparingCall(call.callId());
        case CallState::inviting:
        case CallState::progressing:
        case CallState::ringing:
            return cancelOutgoingCall(call.callId());
        case CallState::connecting:
        case CallState::active:
        case CallState::holding:
        case CallState::held:
        case CallState::resuming:
        case CallState::transferring:
            return hangupDialogOf(call.callId());
        case CallState::terminating:
        case CallState::terminated:
        case CallState::failed:
            break;
    }
    return async::Future<void>::completed();
}

// The offer is still being made: there is nothing to send yet.
async::Future<void> RuntimeCallingClient::cancelPreparingCall(CallId callId) {
    const auto self = shared_from_this();
    updateCallState(callId, CallState::terminating);
    co_await closeMediaDirectly(callId);
    updateCallState(callId, CallState::terminated, {.endedAt = now(), .endReason = CallEndReason::canceled});
}

async::Future<void> RuntimeCallingClient::cancelOutgoingCall(CallId callId) {
    const auto self = shared_from_this();
    updateCallState(callId, CallState::terminating);
    std::exception_ptr error;
    try {
        co_await runtime_.cancelCall(callId);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        completeOperation({callId});
        co_return;
    }
    const CallingFailure failure =
        failureFrom(error, QStringLiteral("call.cancel_failed"), CallingFailureKind::protocol,
                    QStringLiteral("Failed to cancel the outgoing call."));
    co_await failCall(callId, failure, CallEndReason::protocolFailure);
    throw CallingException(failure);
}

async::Future<void> RuntimeCallingClient::hangupDialogOf(CallId callId) {
    const auto self = shared_from_this();
    updateCallState(callId, CallState::terminating);
    failPendingHold(callId, QStringLiteral("The call ended during hold setup."), true);
    std::exception_ptr error;
    try {
        co_await hangupDialog(callId);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        completeOperation({callId});
        co_return;
    }
    const CallingFailure failure =
        failureFrom(error, QStringLiteral("call.hangup_failed"), CallingFailureKind::protocol,
                    QStringLiteral("Failed to terminate the SIP dialog."));
    co_await failCall(callId, failure, CallEndReason::protocolFailure);
    throw CallingException(failure);
}

// ---------------------------------------------------------------------------------------------
// Hold and resume

async::Future<void> RuntimeCallingClient::setCallHeld(CallId callId, bool held) {
    return enqueueOperation<void>(
        [self = shared_from_this(), callId, held] { return self->setCallHeldNow(callId, held, true); });
}

async::Future<void> RuntimeCallingClient::setCallHeldNow(CallId callId, bool held, bool coordinate) {
    const auto self = shared_from_this();
    requireControlsAllowed(callId);
    if (pendingRemoteOffers_.contains(callId)) {
        fail(QStringLiteral("call.remote_offer_pending"), CallingFailureKind::invalidState,
             QStringLiteral("A remote SDP offer is already being negotiated."), {.callId = callId});
    }
    if (pendingHolds_.contains(callId)) {
        fail(QStringLiteral("call.local_offer_pending"), CallingFailureKind::invalidState,
             QStringLiteral("A local SDP offer is already being negotiated."),
             {.callId = callId, .recoverable = true});
    }
    if (!held && requireCall(callId).remotelyHeld()) {
        fail(QStringLiteral("call.remote_hold_controlled_by_remote"), CallingFailureKind::invalidState,
             QStringLiteral("A remotely held call can only be resumed by the remote side."),
             {.callId = callId, .recoverable = true});
    }
    const CallState previous = requireCallState(callId, {held ? CallState::active : CallState::held}).state();
    if (!held && coordinate) {
        co_await holdOtherActiveCalls(callId);
        co_await setCallHeldNow(callId, false, false);
        co_return;
    }
    const CallState transitional = held ? CallState::holding : CallState::resuming;
    updateCallState(callId, transitional);
    PendingHold pending;
    std::exception_ptr error;
    try {
        SessionDescription offer = co_await mediaEngine_->createReoffer(callId, held);
        pending = std::make_shared<PendingHoldOperation>(held, offer);
        const async::Future<void> confirmed = pending->completion.future();
        pendingHolds_.insert(callId, pending);
        co_await runtime_.setCallHeld(callId, held, offer);
        co_await confirmed;
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        completeOperation({callId});
        takePendingHold(callId, pending);
        co_return;
    }

    takePendingHold(callId);
    if (failureCode(error) == u"call.hold_outcome_unknown") {
        // The worker cannot say whether the far end took the re-offer: end the call rather than
        // guess which audio it hears.
        co_await terminateAfterLocalFailure(callId);
        co_await failCall(
            callId,
            failureFrom(error, QStringLiteral("call.hold_outcome_unknown"), CallingFailureKind::protocol,
                        QStringLiteral("The SIP worker could not settle the canceled hold operation.")),
            CallEndReason::protocolFailure);
        std::rethrow_exception(error);
    }
    const bool dialogGone = failureCode(error) == u"call.dialog_gone";
    if (!dialogGone && pending && isStill(callId, transitional)) {
        try {
            co_await mediaEngine_->restoreHeldDirection(callId, previous == CallState::held);
        } catch (...) {
            if (isAudioGateFailure(std::current_exception())) error = std::current_exception();
        }
    }
    if (isAudioGateFailure(error)) {
        const CallingFailure failure = failureFrom(
            error, QStringLiteral("media.audio_sender_gate_restore_failed"), CallingFailureKind::media,
            QStringLiteral("Failed to restore the confirmed outbound audio state."));
        if (isLiveCall(callId)) {
            co_await terminateAfterLocalFailure(callId);
            co_await failCall(callId, failure, CallEndReason::mediaFailure);
        }
        throw CallingException(failure);
    }
    if (!dialogGone && isStill(callId, transitional)) updateCallState(callId, previous);
    CallingFailure failure =
        failureFrom(error, QStringLiteral("call.hold_failed"), CallingFailureKind::protocol,
                    held ? QStringLiteral("Failed to place the call on hold.")
                         : QStringLiteral("Failed to resume the held call."));
    if (failure.kind() == CallingFailureKind::canceled) {
        failure = CallingFailure(QStringLiteral("call.hold_canceled"), CallingFailureKind::canceled,
                                 failure.message(), false, failure.details());
    }
    if (pending) takePendingHold(callId, pending);
    throw CallingException(failure);
}

// ---------------------------------------------------------------------------------------------
// Swap and attended transfer

async::Future<void> RuntimeCallingClient::swapCalls(CallId activeCallId, CallId heldCallId) {
    return enqueueOperation<void>([self = shared_from_this(), activeCallId, heldCallId] {
        return self->runSwapCalls(activeCallId, heldCallId);
    });
}

async::Future<void> RuntimeCallingClient::runSwapCalls(CallId activeCallId, CallId heldCallId) {
    const auto self = shared_from_this();
    requireControlsAllowed(activeCallId);
    if (activeCallId == heldCallId) {
        fail(QStringLiteral("call.swap_same_call"), CallingFailureKind::invalidState,
             QStringLiteral("Call swap requires two different calls."), {.callId = activeCallId});
    }
    requireCallState(activeCallId, {CallState::active});
    if (requireCallState(heldCallId, {CallState::held}).remotelyHeld()) {
        fail(QStringLiteral("call.remote_hold_controlled_by_remote"), CallingFailureKind::invalidState,
             QStringLiteral("A remotely held call can only be resumed by the remote side."),
             {.callId = heldCallId, .recoverable = true});
    }
    co_await setCallHeldNow(activeCallId, true, true);
    co_await setCallHeldNow(heldCallId, false, true);
    completeOperation({activeCallId, heldCallId});
}

async::Future<void> RuntimeCallingClient::attendedTransfer(CallId activeCallId, CallId heldCallId) {
    const auto self = shared_from_this();
    requireControlsAllowed(heldCallId);
    if (activeCallId == heldCallId) {
        fail(QStringLiteral("call.transfer_same_call"), CallingFailureKind::invalidState,
             QStringLiteral("Attended transfer requires two different calls."), {.callId = heldCallId});
    }
    requireCallState(heldCallId, {CallState::held});
    requireCallState(activeCallId, {CallState::active});
    updateCallState(heldCallId, CallState::transferring);
    updateCallState(activeCallId, CallState::transferring);
    std::exception_ptr error;
    try {
        co_await runtime_.attendedTransfer(heldCallId, activeCallId);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        completeOperation({heldCallId, activeCallId});
        co_return;
    }
    restoreStateAfterFailedTransfer(heldCallId, CallState::held);
    restoreStateAfterFailedTransfer(activeCallId, CallState::active);
    std::rethrow_exception(error);
}

void RuntimeCallingClient::restoreStateAfterFailedTransfer(const CallId &callId, CallState state) {
    if (isStill(callId, CallState::transferring)) updateCallState(callId, state);
}

// ---------------------------------------------------------------------------------------------
// DTMF

async::Future<void> RuntimeCallingClient::sendDtmf(CallId callId, QString tones) {
    QString upper;
    try {
        requireControlsAllowed(callId);
        requireCallState(callId, {CallState::active});
        upper = tones.toUpper();
        if (!isDtmfSequence(upper)) {
            fail(QStringLiteral("call.invalid_dtmf"), CallingFailureKind::invalidState,
                 QStringLiteral("DTMF sequence contains an unsupported tone."), {.callId = callId});
        }
    } catch (...) {
        return async::Future<void>::failed(std::current_exception());
    }
    const async::Future<void> previous = dtmfQueues_.value(callId, async::Future<void>::completed());
    async::Future<void> send = [](std::shared_ptr<RuntimeCallingClient> self, async::Future<void> previous,
                                  CallId callId, QString tones) -> async::Future<void> {
        try {
            co_await previous;
        } catch (...) {
            // The previous send's outcome belongs to its own caller.
        }
        co_await self->runDtmfSend(callId, tones);
    }(shared_from_this(), previous, callId, upper);
    const async::Future<void> tail = send.catchError([](std::exception_ptr) {});
    dtmfQueues_.insert(callId, tail);
    tail.onComplete([weak = weak_from_this(), callId, tail](const async::Future<void> &) {
        const auto self = weak.lock();
        if (!self) return;
        if (auto found = self->dtmfQueues_.constFind(callId);
            found != self->dtmfQueues_.constEnd() && *found == tail)
            self->dtmfQueues_.remove(callId);
    });
    return send;
}

async::Future<void> RuntimeCallingClient::runDtmfSend(CallId callId, QString tones) {
    const auto self = shared_from_this();
    std::exception_ptr error;
    try {
        requireControlsAllowed(callId);
        requireCallState(callId, {CallState::active});
        for (const QChar tone : tones) {
            // Built outside the co_await: GCC mishandles string literals in a co_await's operands.
            CallingRuntimeCommandValues values{{QStringLiteral("callId"), callId.value()},
                                               {QStringLiteral("tone"), QString(tone)}};
            co_await runtime_.sendCommand(QStringLiteral("sendDtmf"), dtmfCommandTimeout, std::move(values));
        }
        completeOperation({callId});
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) co_return;
    throw CallingException(failureFrom(error, QStringLiteral("call.dtmf_failed"),
                                       CallingFailureKind::protocol, QStringLiteral("Failed to send DTMF.")));
}

// ---------------------------------------------------------------------------------------------
// Microphone mute

async::Future<void> RuntimeCallingClient::setMicrophoneMuted(bool muted) {
    return enqueueOperation<void>(
        [self = shared_from_this(), muted] { return self->runSetMicrophoneMuted(muted); });
}

async::Future<void> RuntimeCallingClient::runSetMicrophoneMuted(bool muted) {
    const auto self = shared_from_this();
    throwIfDisposed();
    const bool oldFlag = microphoneMuted_;
    microphoneMuted_ = muted;
    // Under a per-call microphone the flag only decides how new calls start.
    if (microphoneControlPolicy_ == MicrophoneControlPolicy::perCall) co_return;

    struct Taken {
        CallId callId;
        bool mutedBefore;
    };
    std::vector<Taken> taken;
    for (const CallSnapshot &call : snapshot_.calls()) {
        if (hasLocalAudioContext(call)) taken.push_back({call.callId(), call.muted()});
    }
    std::vector<Taken> changed;
    std::exception_ptr error;
    for (const Taken &call : taken) {
        if (!isLiveCall(call.callId)) continue;
        try {
            co_await mediaEngine_->setMuted(call.callId, muted);
        } catch (...) {
            error = std::current_exception();
            break;
        }
        if (const CallSnapshot *current = snapshot_.calls().find(call.callId); current && current->isLive()) {
            publishCall(current->copyWith({.muted = muted}));
            changed.push_back(call);
        }
    }
    if (!error) {
        if (!taken.empty()) {
            std::vector<CallId> ids;
            for (const Taken &call : taken) ids.push_back(call.callId);
            completeOperation(ids);
        }
        co_return;
    }
    microphoneMuted_ = oldFlag;
    for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
        if (!isLiveCall(it->callId)) continue;
        try {
            co_await mediaEngine_->setMuted(it->callId, it->mutedBefore);
        } catch (...) {
            continue;  // the roll-back does its best; the first failure is what the caller learns
        }
        if (const CallSnapshot *current = snapshot_.calls().find(it->callId); current && current->isLive())
            publishCall(current->copyWith({.muted = it->mutedBefore}));
    }
    std::rethrow_exception(error);
}

}  // namespace vexo
