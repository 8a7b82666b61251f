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
        case CallSignalingState::remoteHeld:
        case CallSignalingState::remoteResumed:
        case CallSignalingState::remoteOfferFailed:
        case CallSignalingState::held:
        case CallSignalingState::resumed:
            // Remote re-INVITE offers and hold confirmations are not handled yet.
            break;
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
