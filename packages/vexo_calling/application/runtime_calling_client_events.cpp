// How RuntimeCallingClient turns the runtime's call signalling events and the media engine's events
// into call state, drives the incoming-call ringer, and reports its ringtone and media diagnostics.

#include <QStringList>
#include <typeinfo>

#include "platform/errors/errors.h"
#include "vexo_calling/application/runtime_calling_client.h"

namespace vexo {
namespace {

bool isOneOf(CallState state, std::initializer_list<CallState> states) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

// The name of the error's kind as the diagnostics view shows it.
QString errorTypeName(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const CallingException &) {
        return QStringLiteral("CallingException");
    } catch (const TimeoutError &) {
        return QStringLiteral("TimeoutException");
    } catch (const FormatError &) {
        return QStringLiteral("FormatException");
    } catch (const RangeError &) {
        return QStringLiteral("RangeError");
    } catch (const ArgumentError &) {
        return QStringLiteral("ArgumentError");
    } catch (const StateError &) {
        return QStringLiteral("StateError");
    } catch (const TypeError &) {
        return QStringLiteral("TypeError");
    } catch (const Error &) {
        return QStringLiteral("Error");
    } catch (const std::exception &e) {
        return QString::fromLatin1(typeid(e).name());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

QString mediaDetailsText(const TextMap &details) {
    if (details.isEmpty()) return {};
    QStringList entries;
    for (const auto &[key, value] : details) entries.append(key + u'=' + value);
    return QStringLiteral(" [") + entries.join(QStringLiteral(", ")) + u']';
}

CallingDiagnosticSeverity diagnosticSeverityOf(RtcMediaDiagnosticSeverity severity) {
    switch (severity) {
        case RtcMediaDiagnosticSeverity::debug:
            return CallingDiagnosticSeverity::trace;
        case RtcMediaDiagnosticSeverity::info:
            return CallingDiagnosticSeverity::info;
        case RtcMediaDiagnosticSeverity::warning:
        case RtcMediaDiagnosticSeverity::error:
            return CallingDiagnosticSeverity::warning;
    }
    return CallingDiagnosticSeverity::warning;
}

QString elapsedMs(const async::Scheduler &scheduler, async::Duration started) {
    return QString::number(
        std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.elapsed() - started).count());
}

// The re-INVITE answers we give when we cannot take a remote offer.
constexpr int notAcceptableHere = 488;
constexpr int requestPending = 491;

QString failureCodeOf(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const CallingException &exception) {
        return exception.failure().code();
    } catch (...) {
        return {};
    }
}

QString flagText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Why a call that failed in signalling ended, from its status code first, then the failure's kind.
CallEndReason endReasonForFailure(const CallingFailure &failure, std::optional<int> statusCode) {
    if (statusCode) {
        switch (*statusCode) {
            case 486:
                return CallEndReason::busy;
            case 600:
            case 603:
                return CallEndReason::rejected;
            case 404:
            case 410:
            case 480:
                return CallEndReason::unavailable;
            default:
                break;
        }
    }
    switch (failure.kind()) {
        case CallingFailureKind::canceled:
            return CallEndReason::canceled;
        case CallingFailureKind::timeout:
            return CallEndReason::timeout;
        case CallingFailureKind::transport:
            return CallEndReason::transportFailure;
        case CallingFailureKind::media:
            return CallEndReason::mediaFailure;
        case CallingFailureKind::rejected:
            return CallEndReason::rejected;
        case CallingFailureKind::invalidState:
        case CallingFailureKind::notFound:
        case CallingFailureKind::registration:
        case CallingFailureKind::authentication:
        case CallingFailureKind::protocol:
        case CallingFailureKind::unsupported:
        case CallingFailureKind::internal:
            return CallEndReason::protocolFailure;
    }
    return CallEndReason::protocolFailure;
}

// Built outside the coroutines: GCC 12 mishandles aggregate temporaries inside them.
CallSnapshot newIncomingCall(const CallSignalingEvent &event, bool muted) {
    return CallSnapshot({.callId = event.callId,
                         .direction = CallDirection::incoming,
                         .state = CallState::incoming,
                         .target = *event.remoteTarget,
                         .createdAt = event.occurredAt,
                         .muted = muted,
                         .signalingMetadata = event.signalingMetadata,
                         .remoteOffer = event.remoteDescription});
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Per-call event queue

void RuntimeCallingClient::queueSignalingEvent(const CallSignalingEvent &event) {
    queueCallEvent(event.callId, [this, event] { return handleSignalingEvent(event); });
}

void RuntimeCallingClient::queueMediaEvent(const RtcMediaEvent &event) {
    logMediaEvent(event);
    if (const auto *level = std::get_if<RtcMicrophoneLevelChangedEvent>(&event)) {
        const CallSnapshot *call = snapshot_.calls().find(level->callId);
        if (call && call->isLive()) {
            emitEvent(
                CallMicrophoneLevelChangedEvent{{nextRevision(), level->at}, level->callId, level->level});
        }
        return;
    }
    if (std::holds_alternative<RtcMediaDiagnosticEvent>(event)) return;
    queueCallEvent(callIdOf(event), [this, event] { return handleMediaEvent(event); });
}

void RuntimeCallingClient::queueCallEvent(const CallId &callId, std::function<async::Future<void>()> action) {
    const async::Future<void> previous = callEventQueues_.value(callId, async::Future<void>::completed());
    async::Future<void> tail = [](std::shared_ptr<RuntimeCallingClient> self, async::Future<void> previous,
                                  CallId callId,
                                  std::function<async::Future<void>()> action) -> async::Future<void> {
        co_await previous;
        std::exception_ptr error;
        try {
            co_await action();
        } catch (...) {
            error = std::current_exception();
        }
        if (error) co_await self->handleCallEventFailure(callId, error);
    }(shared_from_this(), previous, callId, std::move(action));
    callEventQueues_.insert(callId, tail);
    tail.onComplete([weak = weak_from_this(), callId, tail](const async::Future<void> &) {
        const auto self = weak.lock();
        if (!self) return;
        if (auto found = self->callEventQueues_.constFind(callId);
            found != self->callEventQueues_.constEnd() && *found == tail)
            self->callEventQueues_.remove(callId);
    });
}

async::Future<void> RuntimeCallingClient::handleCallEventFailure(CallId callId, std::exception_ptr error) {
    const auto self = shared_from_this();
    const CallSnapshot *call = snapshot_.calls().find(callId);
    if (!call || !call->isLive()) co_return;  // nothing left that the error could concern
    const CallingFailure failure =
        failureFrom(error, QStringLiteral("call.event_processing_failed"), CallingFailureKind::internal,
                    QStringLiteral("Failed to process a call event."));
    if (hasConfirmedDialog(*call) || confirmedDialogs_.contains(callId))
        co_await terminateAfterLocalFailure(callId);
    co_await failCall(callId, failure, CallEndReason::protocolFailure);
}

// ---------------------------------------------------------------------------------------------
// Signalling events

async::Future<void> RuntimeCallingClient::handleSignalingEvent(CallSignalingEvent event) {
    const auto self = shared_from_this();
    const CallId callId = event.callId;
    if (!snapshot_.calls().contains(callId)) {
        if (event.state == CallSignalingState::rejected) {
            handleRejectedBeforePresentation(event);
            co_return;
        }
        if (event.state != CallSignalingState::incoming) co_return;
        if (liveCallCount() >= static_cast<std::size_t>(maxLiveCalls)) {
            co_await runtime_.rejectIncomingCall(callId, CallRejectReason::busy);
            co_return;
        }
        if (!event.remoteTarget || !event.remoteDescription) {
            emitFailure(
                CallingFailure(QStringLiteral("call.incoming_event_incomplete"), CallingFailureKind::protocol,
                               QStringLiteral("Incoming call signaling data is incomplete.")),
                callId);
            co_return;
        }
        const CallSnapshot call = newIncomingCall(event, microphoneMuted_);
        publishCall(call);
        co_await startRinging(call);
    }
    const CallSnapshot *found = snapshot_.calls().find(callId);
    if (!found || !found->isLive()) co_return;
    if (event.signalingMetadata && event.signalingMetadata != found->signalingMetadata())
        publishCall(found->copyWith({.signalingMetadata = event.signalingMetadata}));
    co_await applySignalingState(event);
}

// Each state's step is a coroutine of its own: no co_await sits inside the switch.
async::Future<void> RuntimeCallingClient::applySignalingState(const CallSignalingEvent &event) {
    const CallId &callId = event.callId;
    const CallState state = snapshot_.calls().find(callId)->state();
    switch (event.state) {
        case CallSignalingState::incoming:
        case CallSignalingState::rejected:
            break;
        case CallSignalingState::answering:
            if (state == CallState::incoming) updateCallState(callId, CallState::connecting);
            break;
        case CallSignalingState::inviting:
            if (state == CallState::preparing) updateCallState(callId, CallState::inviting);
            break;
        case CallSignalingState::trying:
            if (isOneOf(state, {CallState::inviting, CallState::progressing})) {
                updateCallState(callId, CallState::progressing,
                                {.responseCode = event.statusCode, .responseReason = event.reason});
            }
            break;
        case CallSignalingState::ringing:
            // Whatever the state: a ringing that comes too late fails the event.
            if (snapshot_.calls().find(callId)->direction() == CallDirection::outgoing) {
                updateCallState(callId, CallState::ringing,
                                {.responseCode = event.statusCode, .responseReason = event.reason});
            }
            break;
        case CallSignalingState::earlyMedia:
            if (state == CallState::inviting) {
                updateCallState(callId, CallState::progressing,
                                {.responseCode = event.statusCode, .responseReason = event.reason});
            }
            return applyRemoteAnswerOnce(event);
        case CallSignalingState::confirmed:
            confirmedDialogs_.insert(callId);
            if (isOneOf(state, {CallState::inviting, CallState::progressing, CallState::ringing})) {
                updateCallState(callId, CallState::connecting,
                                {.responseCode = event.statusCode, .responseReason = event.reason});
            }
            return completeConfirmedDialog(event);
        case CallSignalingState::remoteOffer:
            return handleRemoteOffer(event);
        case CallSignalingState::remoteHeld:
        case CallSignalingState::remoteResumed:
            applyRemoteHoldChange(event);
            break;
        case CallSignalingState::remoteOfferFailed:
            reportRemoteOfferFailure(event);
            break;
        case CallSignalingState::held:
        case CallSignalingState::resumed:
            return applyHoldConfirmation(event);
        case CallSignalingState::canceling:
        case CallSignalingState::terminating:
            failPendingHold(callId, QStringLiteral("The call ended during hold setup."),
                            stopping_ || hangups_.contains(callId) || isNormalEnd(event.endReason));
            if (!isStill(callId, CallState::terminating)) updateCallState(callId, CallState::terminating);
            break;
        case CallSignalingState::terminated:
            return endTerminatedCall(event);
        case CallSignalingState::failed:
            return endFailedCall(event);
    }
    return async::Future<void>::completed();
}

async::Future<void> RuntimeCallingClient::completeConfirmedDialog(CallSignalingEvent event) {
    const auto self = shared_from_this();
    const CallId callId = event.callId;
    if (isStill(callId, CallState::connecting)) co_await applyRemoteAnswerOnce(event);
    if (mediaActiveCalls_.contains(callId) && isStill(callId, CallState::connecting))
        updateCallState(callId, CallState::active, {.connectedAt = now()});
}

async::Future<void> RuntimeCallingClient::endTerminatedCall(CallSignalingEvent event) {
    const auto self = shared_from_this();
    const CallId callId = event.callId;
    co_await stopRinging(callId, QStringLiteral("signaling_terminated"));
    confirmedDialogs_.remove(callId);
    failPendingHold(callId, QStringLiteral("The call ended during hold setup."),
                    isNormalEnd(event.endReason));
    pendingRemoteOffers_.remove(callId);
    co_await closeMedia(callId);
    if (!isLiveCall(callId)) co_return;
    if (!isStill(callId, CallState::terminating)) updateCallState(callId, CallState::terminating);
    updateCallState(callId, CallState::terminated,
                    {.endedAt = now(),
                     .endReason = event.endReason.value_or(CallEndReason::canceled),
                     .responseCode = event.statusCode,
                     .responseReason = event.reason});
}

async::Future<void> RuntimeCallingClient::endFailedCall(CallSignalingEvent event) {
    const auto self = shared_from_this();
    const CallId callId = event.callId;
    co_await stopRinging(callId, QStringLiteral("signaling_failed"));
    confirmedDialogs_.remove(callId);
    failPendingHold(callId, QStringLiteral("The call failed during hold setup."), false);
    pendingRemoteOffers_.remove(callId);
    const CallingFailure failure = event.failure.value_or(
        CallingFailure(QStringLiteral("call.signaling_failed"), CallingFailureKind::protocol,
                       event.reason.value_or(QStringLiteral("The SIP call failed."))));
    co_await failCall(callId, failure, endReasonForFailure(failure, event.statusCode), event.statusCode,
                      event.reason);
}

void RuntimeCallingClient::handleRejectedBeforePresentation(const CallSignalingEvent &event) {
    if (!event.remoteTarget) {
        emitFailure(
            CallingFailure(QStringLiteral("call.rejected_event_incomplete"), CallingFailureKind::protocol,
                           QStringLiteral("Rejected incoming call signaling data is incomplete.")),
            event.callId);
        return;
    }
    logRingtone(event.callId, QStringLiteral("not_started"),
                {{QStringLiteral("reason"), QStringLiteral("signaling_rejected_before_presentation")},
                 {QStringLiteral("status_code"), QString::number(event.statusCode.value_or(0))},
                 {QStringLiteral("end_reason"),
                  event.endReason ? wireName(*event.endReason) : QStringLiteral("rejected")}});
    publishCall(CallSnapshot({.callId = event.callId,
                              .direction = CallDirection::incoming,
                              .state = CallState::terminated,
                              .target = *event.remoteTarget,
                              .createdAt = event.occurredAt,
                              .endedAt = event.occurredAt,
                              .endReason = event.endReason.value_or(CallEndReason::rejected),
                              .responseCode = event.statusCode,
                              .responseReason = event.reason,
                              .signalingMetadata = event.signalingMetadata,
                              .remoteOffer = event.remoteDescription}));
}

async::Future<void> RuntimeCallingClient::applyRemoteAnswerOnce(CallSignalingEvent event) {
    const auto self = shared_from_this();
    if (!event.remoteDescription || remoteAnswerApplied_.contains(event.callId)) co_return;
    co_await mediaEngine_->applyRemoteDescription(event.callId, *event.remoteDescription);
    remoteAnswerApplied_.insert(event.callId);
}

// ---------------------------------------------------------------------------------------------
// Remote re-INVITEs

// The worker has settled the re-INVITE we answered: the far end now holds the call, or no longer.
void RuntimeCallingClient::applyRemoteHoldChange(const CallSignalingEvent &event) {
    pendingRemoteOffers_.remove(event.callId);
    publishCall(snapshot_.calls()
                    .find(event.callId)
                    ->copyWith({.remotelyHeld = event.state == CallSignalingState::remoteHeld,
                                .responseCode = event.statusCode,
                                .responseReason = event.reason}));
}

void RuntimeCallingClient::reportRemoteOfferFailure(const CallSignalingEvent &event) {
    const CallId &callId = event.callId;
    pendingRemoteOffers_.remove(callId);
    const CallSnapshot *call = snapshot_.calls().find(callId);
    if (event.remotelyHeld && *event.remotelyHeld != call->remotelyHeld())
        publishCall(call->copyWith({.remotelyHeld = event.remotelyHeld}));
    emitFailure(event.failure.value_or(CallingFailure(
                    QStringLiteral("call.remote_reinvite_failed"), CallingFailureKind::protocol,
                    event.reason.value_or(QStringLiteral("Remote re-INVITE failed.")), true)),
                callId);
}

async::Future<void> RuntimeCallingClient::handleRemoteOffer(CallSignalingEvent event) {
    const auto self = shared_from_this();
    const CallId callId = event.callId;
    if (!event.remoteDescription || !event.remoteOfferCSeq || !event.remotelyHeld) {
        co_await rejectRemoteOffer(callId, event.remoteOfferCSeq, notAcceptableHere);
        emitFailure(CallingFailure(QStringLiteral("call.remote_offer_invalid"), CallingFailureKind::protocol,
                                   QStringLiteral("Remote re-INVITE signaling data is incomplete."), true),
                    callId);
        co_return;
    }
    const qint64 cseq = *event.remoteOfferCSeq;
    // Our own re-offer is in flight: the far end retries once it has been settled.
    if (pendingHolds_.contains(callId) ||
        isOneOf(snapshot_.calls().find(callId)->state(), {CallState::holding, CallState::resuming})) {
        co_await rejectRemoteOffer(callId, cseq, requestPending);
        co_return;
    }
    pendingRemoteOffers_.insert(callId, cseq);

    std::optional<SessionDescription> answer;
    std::exception_ptr mediaError;
    try {
        answer = co_await mediaEngine_->answerRemoteOffer(callId, *event.remoteDescription);
    } catch (...) {
        mediaError = std::current_exception();
    }
    if (mediaError) {
        const CallingFailure failure =
            failureFrom(mediaError, QStringLiteral("call.remote_offer_failed"), CallingFailureKind::media,
                        QStringLiteral("Failed to process the remote SDP offer."));
        const int statusCode =
            failure.code() == u"media.offer_collision" ? requestPending : notAcceptableHere;
        co_await rejectRemoteOffer(callId, cseq, statusCode);
        pendingRemoteOffers_.remove(callId);
        if (failure.code() == u"media.remote_sdp_rollback_failed") {
            // The engine is left with a description the far end never agreed to.
            co_await terminateAfterLocalFailure(callId);
            co_await failCall(callId, failure, CallEndReason::mediaFailure);
        } else {
            emitFailure(failure, callId);
        }
        co_return;
    }

    std::exception_ptr error;
    try {
        co_await runtime_.answerRemoteOffer(callId, cseq, *answer);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) co_return;  // the entry stays until the worker settles the re-INVITE
    const CallingFailure failure =
        failureFrom(error, QStringLiteral("call.remote_offer_answer_failed"), CallingFailureKind::protocol,
                    QStringLiteral("Failed to send the committed remote re-INVITE answer."));
    co_await rejectRemoteOffer(callId, cseq, notAcceptableHere);
    pendingRemoteOffers_.remove(callId);
    // The media already plays the new description; the dialog cannot be trusted to match it.
    co_await terminateAfterLocalFailure(callId);
    co_await failCall(callId, failure, CallEndReason::protocolFailure);
}

async::Future<void> RuntimeCallingClient::rejectRemoteOffer(CallId callId, std::optional<qint64> cseq,
                                                            int statusCode) {
    const auto self = shared_from_this();
    if (!cseq) co_return;  // the worker has nothing it could answer
    const QString reason = statusCode == requestPending ? QStringLiteral("Request Pending")
                                                        : QStringLiteral("Not Acceptable Here");
    std::exception_ptr error;
    try {
        co_await runtime_.rejectRemoteOffer(callId, *cseq, reason, statusCode);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) co_return;
    emitFailure(
        CallingFailure(QStringLiteral("call.remote_offer_reject_failed"), CallingFailureKind::protocol,
                       QStringLiteral("Failed to reject the remote SDP offer."), false,
                       TextMap{{QStringLiteral("error"), async::errorText(error)}}),
        callId);
}

// ---------------------------------------------------------------------------------------------
// Hold confirmations

async::Future<void> RuntimeCallingClient::applyHoldConfirmation(CallSignalingEvent event) {
    const auto self = shared_from_this();
    const CallId callId = event.callId;
    const PendingHold pending = pendingHolds_.value(callId);
    if (!pending) {
        // A confirmation for a call being ended is late, not wrong.
        if (isLiveCall(callId) && !isStill(callId, CallState::terminating)) {
            throw CallingException(
                CallingFailure(QStringLiteral("call.hold_confirmation_invalid"), CallingFailureKind::protocol,
                               QStringLiteral("The SIP hold confirmation has no pending operation.")));
        }
        co_return;
    }
    if (!event.remoteDescription) {
        throw CallingException(CallingFailure(QStringLiteral("call.hold_confirmation_invalid"),
                                              CallingFailureKind::protocol,
                                              QStringLiteral("The SIP hold confirmation is incomplete.")));
    }
    const bool held = event.state == CallSignalingState::held;
    if (held != pending->held) {
        throw CallingException(
            CallingFailure(QStringLiteral("call.hold_confirmation_mismatch"), CallingFailureKind::protocol,
                           QStringLiteral("The SIP hold confirmation has the wrong state.")));
    }
    const CallState expected = held ? CallState::holding : CallState::resuming;
    if (!isStill(callId, expected) || pendingHolds_.value(callId) != pending) {
        takePendingHold(callId, pending);
        if (!pending->completion.isCompleted()) {
            pending->completion.completeError(CallingException(
                CallingFailure(QStringLiteral("call.hold_interrupted"), CallingFailureKind::invalidState,
                               QStringLiteral("The call left %1 before the hold confirmation was applied.")
                                   .arg(wireName(expected)),
                               true)));
        }
        co_return;
    }

    // Named, not built inside the co_await: GCC 12 destroys such temporaries of a co_await's operand twice.
    std::function<void()> ensureCurrent = [this, callId, pending, expected] {
        ensurePendingCurrent(callId, pending, expected);
    };
    std::exception_ptr error;
    try {
        co_await mediaEngine_->applyReofferAnswer(callId, ensureCurrent, held, pending->offer,
                                                  *event.remoteDescription);
        ensurePendingCurrent(callId, pending, expected);
        updateCallState(callId, held ? CallState::held : CallState::active,
                        {.remotelyHeld = event.remotelyHeld,
                         .responseCode = event.statusCode,
                         .responseReason = event.reason});
        takePendingHold(callId, pending);
        if (!pending->completion.isCompleted()) pending->completion.complete();
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) co_return;
    if (failureCodeOf(error) == u"media.reoffer_answer_interrupted") {
        // The hold was overtaken (the call ended, or another operation took its place): the hold
        // operation reports it, and the call goes on as that left it.
        takePendingHold(callId, pending);
        if (!pending->completion.isCompleted()) pending->completion.completeError(error);
        co_return;
    }
    if (!pending->completion.isCompleted()) pending->completion.completeError(error);
    co_await terminateAfterLocalFailure(callId);
    std::rethrow_exception(error);
}

void RuntimeCallingClient::ensurePendingCurrent(const CallId &callId, const PendingHold &pending,
                                                CallState expected) {
    const bool current = pending->current;
    if (current && pendingHolds_.value(callId) == pending && isStill(callId, expected)) return;
    if (current) takePendingHold(callId, pending);
    throw CallingException(
        CallingFailure(QStringLiteral("media.reoffer_answer_interrupted"), CallingFailureKind::invalidState,
                       QStringLiteral("The pending hold negotiation is no longer current."), true));
}

// ---------------------------------------------------------------------------------------------
// Media events

async::Future<void> RuntimeCallingClient::handleMediaEvent(RtcMediaEvent event) {
    const auto self = shared_from_this();
    const CallId callId = callIdOf(event);
    const CallSnapshot *found = snapshot_.calls().find(callId);
    if (!found || !found->isLive()) co_return;
    const CallSnapshot call = *found;
    if (const auto *failed = std::get_if<RtcMediaFailureEvent>(&event)) {
        const CallingFailure &failure = failed->failure;
        const bool remoteOfferPending = pendingRemoteOffers_.contains(callId);
        if (failure.recoverable() && (call.remotelyHeld() || remoteOfferPending)) {
            // Audio may stall while the far end holds the call or renegotiates it; that is no
            // reason to end the call.
            TextMap details = failure.details();
            details.insert(QStringLiteral("remoteHold"), flagText(call.remotelyHeld()));
            details.insert(QStringLiteral("remoteOfferPending"), flagText(remoteOfferPending));
            details.insert(QStringLiteral("iceRecoveryPending"), flagText(false));
            emitFailure(CallingFailure(failure.code(), failure.kind(), failure.message(), true, details),
                        callId);
            co_return;
        }
        co_await terminateAfterLocalFailure(callId);
        co_await failCall(callId, failure, CallEndReason::mediaFailure);
        co_return;
    }
    if (const auto *changed = std::get_if<RtcMediaStateChangedEvent>(&event);
        changed && changed->state == RtcMediaState::active) {
        mediaActiveCalls_.insert(callId);
        if (call.state() == CallState::connecting && confirmedDialogs_.contains(callId))
            updateCallState(callId, CallState::active, {.connectedAt = now()});
    }
}

void RuntimeCallingClient::logMediaEvent(const RtcMediaEvent &event) const {
    const QString prefix = QStringLiteral("Media ") + callIdOf(event).value() + QStringLiteral(": ");
    CallingDiagnostic diagnostic{.occurredAt = baseOf(event).at,
                                 .severity = CallingDiagnosticSeverity::info,
                                 .category = CallingDiagnosticCategory::media,
                                 .message = QString(),
                                 .runtimeState = std::nullopt,
                                 .ping = std::nullopt,
                                 .error = std::nullopt,
                                 .stackTrace = std::nullopt};
    if (const auto *changed = std::get_if<RtcMediaStateChangedEvent>(&event)) {
        diagnostic.severity = CallingDiagnosticSeverity::info;
        diagnostic.message = prefix + QStringLiteral("state changed to ") + wireName(changed->state) + u'.';
    } else if (const auto *failed = std::get_if<RtcMediaFailureEvent>(&event)) {
        diagnostic.severity = CallingDiagnosticSeverity::error;
        diagnostic.message = prefix + failed->failure.code() + QStringLiteral(": ") +
                             failed->failure.message() + mediaDetailsText(failed->failure.details());
        diagnostic.error = CallingException(failed->failure).toString();
    } else if (const auto *reported = std::get_if<RtcMediaDiagnosticEvent>(&event)) {
        diagnostic.severity = diagnosticSeverityOf(reported->severity);
        diagnostic.message = prefix + reported->code + mediaDetailsText(reported->details);
    } else {
        return;  // microphone levels are too frequent to log
    }
    reportDiagnostic(diagnostic);
}

// ---------------------------------------------------------------------------------------------
// Ringer

async::Future<void> RuntimeCallingClient::queueRingerCommand(const CallId &callId,
                                                             std::function<async::Future<void>()> command) {
    const async::Future<void> previous = ringerQueues_.value(callId, async::Future<void>::completed());
    async::Future<void> tail = [](async::Future<void> previous,
                                  std::function<async::Future<void>()> command) -> async::Future<void> {
        co_await previous;
        co_await command();
    }(previous, std::move(command));
    ringerQueues_.insert(callId, tail);
    tail.onComplete([weak = weak_from_this(), callId, tail](const async::Future<void> &) {
        const auto self = weak.lock();
        if (!self) return;
        if (auto found = self->ringerQueues_.constFind(callId);
            found != self->ringerQueues_.constEnd() && *found == tail)
            self->ringerQueues_.remove(callId);
    });
    return tail;
}

async::Future<void> RuntimeCallingClient::startRinging(CallSnapshot call) {
    const auto self = shared_from_this();
    const CallId callId = call.callId();
    logRingtone(callId, QStringLiteral("start.requested"),
                {{QStringLiteral("received_at"), call.createdAt().toUtc().toIso8601String()}});
    // Named, not built inside the co_await: GCC 12 destroys such temporaries of a co_await's operand twice.
    std::function<async::Future<void>()> command = [self, callId] { return self->ringerStart(callId); };
    co_await queueRingerCommand(callId, command);
}

async::Future<void> RuntimeCallingClient::ringerStart(CallId callId) {
    const auto self = shared_from_this();
    const async::Duration started = scheduler_.elapsed();
    logRingtone(callId, QStringLiteral("start.command_started"));
    std::exception_ptr error;
    try {
        IncomingCallRingRequest request{callId};
        co_await ringer_->startIncomingCallRing(request);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        logRingtone(callId, QStringLiteral("start.command_completed"),
                    {{QStringLiteral("elapsed_ms"), elapsedMs(scheduler_, started)}});
        co_return;
    }
    logRingtone(callId, QStringLiteral("start.command_failed"),
                {{QStringLiteral("error_type"), errorTypeName(error)}}, CallingDiagnosticSeverity::error,
                error);
    emitFailure(CallingFailure(QStringLiteral("call.ringtone_start_failed"), CallingFailureKind::media,
                               QStringLiteral("Failed to start the incoming call ringtone."), true,
                               TextMap{{QStringLiteral("error"), async::errorText(error)}}),
                callId);
}

async::Future<void> RuntimeCallingClient::stopRinging(CallId callId, QString reason) {
    const auto self = shared_from_this();
    const CallSnapshot *call = snapshot_.calls().find(callId);
    logRingtone(callId, QStringLiteral("stop.requested"),
                {{QStringLiteral("reason"), reason},
                 {QStringLiteral("call_state"), call ? wireName(call->state()) : QStringLiteral("absent")}});
    std::function<async::Future<void>()> command = [self, callId, reason] {
        return self->ringerStop(callId, reason);
    };
    co_await queueRingerCommand(callId, command);
}

async::Future<void> RuntimeCallingClient::ringerStop(CallId callId, QString reason) {
    const auto self = shared_from_this();
    const async::Duration started = scheduler_.elapsed();
    logRingtone(callId, QStringLiteral("stop.command_started"), {{QStringLiteral("reason"), reason}});
    std::exception_ptr error;
    try {
        co_await ringer_->stopIncomingCallRing(callId);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        logRingtone(callId, QStringLiteral("stop.command_completed"),
                    {{QStringLiteral("reason"), reason},
                     {QStringLiteral("elapsed_ms"), elapsedMs(scheduler_, started)}});
        co_return;
    }
    logRingtone(callId, QStringLiteral("stop.command_failed"),
                {{QStringLiteral("reason"), reason}, {QStringLiteral("error_type"), errorTypeName(error)}},
                CallingDiagnosticSeverity::error, error);
    emitFailure(CallingFailure(QStringLiteral("call.ringtone_stop_failed"), CallingFailureKind::media,
                               QStringLiteral("Failed to stop the incoming call ringtone."), true,
                               TextMap{{QStringLiteral("error"), async::errorText(error)}}),
                callId);
}

void RuntimeCallingClient::logRingtone(const CallId &callId, const QString &event, const TextMap &details,
                                       CallingDiagnosticSeverity severity, std::exception_ptr error) const {
    QString message =
        QStringLiteral("incoming_ringtone.") + event + QStringLiteral(" call_id=") + callId.value();
    for (const auto &[key, value] : details) message += u' ' + key + u'=' + value;
    CallingDiagnostic diagnostic{.occurredAt = now(),
                                 .severity = severity,
                                 .category = CallingDiagnosticCategory::call,
                                 .message = message,
                                 .runtimeState = std::nullopt,
                                 .ping = std::nullopt,
                                 .error = std::nullopt,
                                 .stackTrace = std::nullopt};
    if (error) {
        diagnostic.error = async::errorText(error);
        const QString stack = async::stackTraceOf(error);
        if (!stack.isEmpty()) diagnostic.stackTrace = stack;
    }
    reportDiagnostic(diagnostic);
}

}  // namespace vexo
