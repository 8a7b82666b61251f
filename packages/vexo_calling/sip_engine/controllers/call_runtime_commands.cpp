#include <algorithm>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_calling/contracts/calling_id_generator.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/sip_engine/calls/remote_reinvite.h"
#include "vexo_calling/sip_engine/controllers/call_runtime_controller.h"

namespace vexo {

namespace {

using Kind = CallingFailureKind;

bool recoverableKind(Kind kind) {
    return kind == Kind::transport || kind == Kind::timeout;
}

bool dialogGone(const TextMap &details) {
    const QString *action = details.find(QStringLiteral("sipResponseAction"));
    return action && *action == u"ackAndTerminateDialog";
}

TextMap failureDetails(const std::optional<int> &statusCode, const TextMap &details) {
    TextMap out;
    if (statusCode) out.insert(QStringLiteral("statusCode"), QString::number(*statusCode));
    for (const auto &[key, value] : details) out.insert(key, value);
    return out;
}

Kind kindOf(SipOutgoingCallFailureKind kind) {
    switch (kind) {
        case SipOutgoingCallFailureKind::authorization:
            return Kind::authentication;
        case SipOutgoingCallFailureKind::rejected:
            return Kind::rejected;
        case SipOutgoingCallFailureKind::timeout:
            return Kind::timeout;
        case SipOutgoingCallFailureKind::transport:
            return Kind::transport;
        case SipOutgoingCallFailureKind::canceled:
            return Kind::canceled;
        case SipOutgoingCallFailureKind::protocol:
            break;
    }
    return Kind::protocol;
}

CallingFailure recoded(const CallingFailure &failure, const QString &code) {
    return CallingFailure(code, failure.kind(), failure.message(), failure.recoverable(), failure.details());
}

CallingException notFound(const CallId &callId) {
    return CallingException(
        CallingFailure(QStringLiteral("call.not_found"), Kind::notFound,
                       QStringLiteral("Call %1 does not exist in the SIP runtime.").arg(callId.value())));
}

CallingException incomingNotFound(const CallId &callId) {
    return CallingException(CallingFailure(
        QStringLiteral("call.incoming_not_found"), Kind::notFound,
        QStringLiteral("Incoming call %1 does not exist in the SIP runtime.").arg(callId.value())));
}

StateError plainNotFound(const CallId &callId) {
    return StateError(QStringLiteral("Call %1 does not exist in the SIP runtime.").arg(callId.value()));
}

TextMap transferIds(const CallId &primary, const CallId &consultation) {
    return TextMap{{QStringLiteral("primaryCallId"), primary.value()},
                   {QStringLiteral("consultationCallId"), consultation.value()}};
}

// Rethrows the session's error, with the outgoing and incoming exceptions as the given codes say.
[[noreturn]] void rethrowConverted(
    std::exception_ptr error, const std::optional<QString> &outgoingCode,
    const std::function<CallingFailure(const SipIncomingCallException &)> &incoming) {
    try {
        std::rethrow_exception(error);
    } catch (const SipOutgoingCallException &exception) {
        const CallingFailure failure = callingFailureOf(exception);
        throw CallingException(outgoingCode ? recoded(failure, *outgoingCode) : failure);
    } catch (const SipIncomingCallException &exception) {
        if (!incoming) throw;
        throw CallingException(incoming(exception));
    }
}

CallingFailure incomingCommandFailure(const SipIncomingCallException &exception, const QString &code) {
    return CallingFailure(code, exception.kind(), exception.message(), recoverableKind(exception.kind()),
                          failureDetails(exception.statusCode(), exception.details()));
}

}  // namespace

CallingFailure callingFailureOf(const SipOutgoingCallException &exception) {
    const Kind kind = kindOf(exception.kind());
    const QString code = dialogGone(exception.details())
                             ? QStringLiteral("call.dialog_gone")
                             : QStringLiteral("call.") + wireName(exception.kind());
    return CallingFailure(code, kind, exception.message(), recoverableKind(kind),
                          failureDetails(exception.statusCode(), exception.details()));
}

CallingFailure callingFailureOf(const SipIncomingCallException &exception) {
    return CallingFailure(QStringLiteral("call.incoming_") + wireName(exception.kind()), exception.kind(),
                          exception.message(), recoverableKind(exception.kind()));
}

// ---- commands

async::Future<void> SipCallRuntimeController::startOutgoingCall(CallId callId, CallTarget target,
                                                                SessionDescription offer,
                                                                OutgoingCallOptions options) {
    ensureNotDisposed();
    if (!isRegistered_ || !isRegistered_()) {
        throw CallingException(
            CallingFailure(QStringLiteral("call.registration_required"), Kind::registration,
                           QStringLiteral("A confirmed SIP registration is required to make a call."), true));
    }
    if (findOutgoing(callId)) {
        throw CallingException(
            CallingFailure(QStringLiteral("call.duplicate_id"), Kind::invalidState,
                           QStringLiteral("Call %1 already exists in the SIP runtime.").arg(callId.value())));
    }
    const QString localTag = randomHex(10);
    const QString address = text::trim(target.address());
    const QString lowered = text::toLowerCase(address);
    QString targetUri = address;
    if (!lowered.startsWith(u"sip:") && !lowered.startsWith(u"sips:")) {
        for (const QChar c : address) {
            if (c.isSpace() || c == u'\r' || c == u'\n')
                throw ArgumentError(QStringLiteral("SIP target is invalid."), QStringLiteral("target"));
        }
        if (address.contains(u'@')) {
            targetUri = QStringLiteral("sip:") + address;
        } else {
            // A bare address is dialled text ("*12#", "user_spy#42"): what RFC 3261 does not allow in
            // a user part goes %-escaped as its UTF-8 bytes, so "#" cannot end the URI on the wire.
            // The target keeps the text as dialled; only the Request-URI carries the escapes.
            const auto userPart = [](const QString &user) {
                const auto isHex = [](char c) {
                    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
                };
                const QByteArray bytes = user.toUtf8();
                QString escaped;
                for (qsizetype i = 0; i < bytes.size(); ++i) {
                    const char c = bytes[i];
                    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                      (c >= '0' && c <= '9') ||
                                      QByteArrayView("-_.!~*'()&=+$,;?/").contains(c);
                    const bool alreadyEscaped =
                        c == '%' && i + 2 < bytes.size() && isHex(bytes[i + 1]) && isHex(bytes[i + 2]);
                    if (kept || alreadyEscaped) {
                        escaped.append(QLatin1Char(c));
                    } else {
                        escaped.append(QStringLiteral("%%1")
                                           .arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0'))
                                           .toUpper());
                    }
                }
                return escaped;
            };
            const QString &registrar = identity_.registrarUri();
            const qsizetype colon = registrar.indexOf(u':');
            targetUri = QStringLiteral("sip:") + userPart(address) + u'@' +
                        (colon < 0 ? registrar : registrar.mid(colon + 1));
        }
    }
    auto session = std::make_unique<SipOutgoingCallSession>(SipOutgoingCallSession::Arguments{
        .authorizationStrategy = authorizationStrategy_,
        .branchGenerator = RandomBranchGenerator(random_),
        .callId = callId,
        .headers = options.headers(),
        .identity = identity_,
        .localOffer = offer,
        .localTag = localTag,
        .onDiagnostic = onDiagnostic_,
        .onRemoteOffer = alive_.guard(
            [this, callId](const SipRemoteReinviteOffer &remote) { publishRemoteOffer(callId, remote); }),
        .onRemoteOfferApplied = alive_.guard([this, callId](const SipRemoteReinviteOffer &remote) {
            publishRemoteOfferApplied(callId, remote);
        }),
        .onRemoteOfferFailed = alive_.guard(
            [this, callId](const SipRemoteReinviteOffer &remote, const QString &message, bool answerApplied) {
                publishRemoteOfferFailed(callId, remote, message, answerApplied);
            }),
        .random = random_,
        .scheduler = scheduler_,
        .settings = sessionSettings(),
        .targetUri = targetUri,
        .transport = transport_,
    });
    SipOutgoingCallSession &started = *session;
    outgoingCalls_.emplace_back(callId, std::make_unique<ManagedOutgoingCall>(ManagedOutgoingCall{
                                            .session = std::move(session),
                                            .subscription = started.snapshots().listen(alive_.guard(
                                                [this, callId](const SipOutgoingCallSnapshot &snapshot) {
                                                    publishOutgoing(callId, snapshot);
                                                })),
                                            .headers = options.headers(),
                                            .retireTimer = nullptr,
                                        }));
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        co_await started.start();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    if (alive) co_await removeOutgoing(callId);
    std::rethrow_exception(failure);
}

async::Future<void> SipCallRuntimeController::answerIncomingCall(CallId callId, SessionDescription answer) {
    ensureNotDisposed();
    ManagedIncomingCall *call = findIncoming(callId);
    if (!call) throw incomingNotFound(callId);
    co_await call->session->answer(std::move(answer));
}

async::Future<void> SipCallRuntimeController::rejectIncomingCall(CallId callId, CallRejectReason reason) {
    ensureNotDisposed();
    ManagedIncomingCall *call = findIncoming(callId);
    if (!call) throw incomingNotFound(callId);
    int code = 603;
    QString phrase = QStringLiteral("Decline");
    switch (reason) {
        case CallRejectReason::declined:
            break;
        case CallRejectReason::busy:
            code = 486;
            phrase = QStringLiteral("Busy Here");
            break;
        case CallRejectReason::unavailable:
            code = 480;
            phrase = QStringLiteral("Temporarily Unavailable");
            break;
        case CallRejectReason::notAcceptable:
            code = 488;
            phrase = QStringLiteral("Not Acceptable Here");
            break;
    }
    co_await call->session->reject(phrase, code);
}

async::Future<void> SipCallRuntimeController::cancelCall(CallId callId) {
    ensureNotDisposed();
    ManagedOutgoingCall *call = findOutgoing(callId);
    if (!call) throw notFound(callId);
    const SipOutgoingCallState state = call->session->snapshot().state();
    // Deliberate: cancelCall of a call answered meanwhile hangs it up rather than refusing.
    // The client cancels by the state it last heard of: a callee who answered meanwhile is hung up
    // on, since no CANCEL can end the dialog and a failed command would leave it connected.
    if (state == SipOutgoingCallState::confirmed) {
        co_await call->session->hangup();
        co_return;
    }
    if (state == SipOutgoingCallState::terminating || isTerminal(state)) co_return;
    co_await call->session->cancel();
}

async::Future<void> SipCallRuntimeController::hangupCall(CallId callId) {
    ensureNotDisposed();
    if (ManagedIncomingCall *call = findIncoming(callId)) {
        co_await call->session->hangup();
        co_return;
    }
    ManagedOutgoingCall *call = findOutgoing(callId);
    if (!call) throw notFound(callId);
    co_await call->session->hangup();
}

async::Future<void> SipCallRuntimeController::setCallHeld(CallId callId, bool held, SessionDescription offer,
                                                          DateTime deadline, qint64 operationId,
                                                          bool refresh) {
    ensureNotDisposed();
    if (pendingHoldOperations_.contains(callId.value())) {
        throw CallingException(
            CallingFailure(QStringLiteral("call.negotiation_in_progress"), Kind::invalidState,
                           QStringLiteral("Another hold operation still owns this dialog.")));
    }
    auto control = std::make_shared<SipReinviteOperationControl>(scheduler_, deadline);
    pendingHoldOperations_.insert(callId.value(), PendingHold{control, operationId});
    const auto alive = alive_.token();
    std::exception_ptr failure;
    std::optional<SipDialogNegotiationResult> result;
    try {
        if (ManagedIncomingCall *incoming = findIncoming(callId)) {
            result = co_await incoming->session->setHeld(held, offer, control, refresh);
        } else if (ManagedOutgoingCall *outgoing = findOutgoing(callId)) {
            result = co_await outgoing->session->setHeld(held, offer, control, refresh);
        } else {
            throw notFound(callId);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive) {
        auto pending = pendingHoldOperations_.find(callId.value());
        if (pending != pendingHoldOperations_.end() && pending->control == control)
            pendingHoldOperations_.erase(pending);
    }
    control->dispose();
    if (failure) {
        rethrowConverted(failure, std::nullopt, [](const SipIncomingCallException &exception) {
            return incomingCommandFailure(exception, dialogGone(exception.details())
                                                         ? QStringLiteral("call.dialog_gone")
                                                         : QStringLiteral("call.incoming_hold_failed"));
        });
    }
    if (!alive || disposed_) co_return;
    publish({.sequence = 0,
             .occurredAt = scheduler_.now(),
             .callId = callId,
             .state = held ? CallSignalingState::held : CallSignalingState::resumed,
             .remoteDescription = result->answer,
             .statusCode = result->statusCode,
             .reason = result->reasonPhrase,
             .remotelyHeld = sdpIndicatesRemoteHold(result->answer.sdp())});
}

void SipCallRuntimeController::cancelCallHeld(const CallId &callId, qint64 operationId) {
    if (disposed_) return;
    auto pending = pendingHoldOperations_.find(callId.value());
    if (pending == pendingHoldOperations_.end() || pending->id != operationId) return;
    const std::shared_ptr<SipReinviteOperationControl> control = pending->control;
    control->cancel();
}

async::Future<void> SipCallRuntimeController::sendDtmf(CallId callId, QString tone) {
    ensureNotDisposed();
    async::Future<void> sent;
    if (ManagedIncomingCall *incoming = findIncoming(callId)) {
        sent = incoming->session->sendDtmf(std::move(tone));
    } else if (ManagedOutgoingCall *outgoing = findOutgoing(callId)) {
        sent = outgoing->session->sendDtmf(std::move(tone));
    } else {
        throw notFound(callId);
    }
    std::exception_ptr failure;
    try {
        co_await sent;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        rethrowConverted(failure, QStringLiteral("call.dtmf_failed"),
                         [](const SipIncomingCallException &exception) {
                             return incomingCommandFailure(exception, QStringLiteral("call.dtmf_failed"));
                         });
    }
}

async::Future<void> SipCallRuntimeController::answerRemoteOffer(CallId callId, qint64 cseq,
                                                                SessionDescription answer) {
    ensureNotDisposed();
    if (ManagedIncomingCall *incoming = findIncoming(callId)) {
        co_await incoming->session->answerRemoteOffer(cseq, std::move(answer));
        co_return;
    }
    ManagedOutgoingCall *outgoing = findOutgoing(callId);
    if (!outgoing) throw plainNotFound(callId);
    co_await outgoing->session->answerRemoteOffer(cseq, std::move(answer));
}

async::Future<void> SipCallRuntimeController::rejectRemoteOffer(CallId callId, qint64 cseq,
                                                                QString reasonPhrase, int statusCode) {
    ensureNotDisposed();
    if (ManagedIncomingCall *incoming = findIncoming(callId)) {
        co_await incoming->session->rejectRemoteOffer(cseq, std::move(reasonPhrase), statusCode);
        co_return;
    }
    ManagedOutgoingCall *outgoing = findOutgoing(callId);
    if (!outgoing) throw plainNotFound(callId);
    co_await outgoing->session->rejectRemoteOffer(cseq, std::move(reasonPhrase), statusCode);
}

async::Future<void> SipCallRuntimeController::attendedTransfer(CallId primary, CallId consultation) {
    ensureNotDisposed();
    if (primary == consultation) {
        throw CallingException(
            CallingFailure(QStringLiteral("call.transfer_same_dialog"), Kind::invalidState,
                           QStringLiteral("Attended transfer requires two different calls.")));
    }
    ManagedOutgoingCall *primaryOutgoing = findOutgoing(primary);
    ManagedIncomingCall *primaryIncoming = findIncoming(primary);
    ManagedOutgoingCall *consultationOutgoing = findOutgoing(consultation);
    ManagedIncomingCall *consultationIncoming = findIncoming(consultation);
    if ((!primaryOutgoing && !primaryIncoming) || (!consultationOutgoing && !consultationIncoming)) {
        throw CallingException(CallingFailure(QStringLiteral("call.transfer_dialog_not_found"),
                                              Kind::notFound,
                                              QStringLiteral("Both calls must exist for attended transfer."),
                                              false, transferIds(primary, consultation)));
    }
    SipOutgoingCallSession *referDialog = consultationOutgoing ? consultationOutgoing->session.get()
                                          : primaryOutgoing    ? primaryOutgoing->session.get()
                                                               : nullptr;
    // Read before the REFER dialog is chosen: a replaced dialog that is not confirmed refuses here.
    SipDialogReference replaced = consultationOutgoing
                                      ? (primaryOutgoing ? primaryOutgoing->session->dialogReference()
                                                         : primaryIncoming->session->dialogReference())
                                      : consultationIncoming->session->dialogReference();
    if (!referDialog) {
        throw CallingException(
            CallingFailure(QStringLiteral("call.transfer_refer_dialog_not_available"), Kind::invalidState,
                           QStringLiteral("Attended transfer requires at least one outgoing SIP dialog."),
                           false, transferIds(primary, consultation)));
    }
    std::exception_ptr failure;
    const auto alive = alive_.token();
    try {
        co_await referDialog->attendedTransfer(std::move(replaced));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) rethrowConverted(failure, std::nullopt, {});
    if (!alive) co_return;
    // Looked up again: either call may have gone while the transfer ran.
    if (ManagedOutgoingCall *call = findOutgoing(primary)) call->session->markTransferred();
    if (ManagedIncomingCall *call = findIncoming(primary)) call->session->markTransferred();
    if (ManagedOutgoingCall *call = findOutgoing(consultation)) call->session->markTransferred();
    if (ManagedIncomingCall *call = findIncoming(consultation)) call->session->markTransferred();
}

void SipCallRuntimeController::setIncomingCallAdmissionPolicy(IncomingCallAdmissionPolicy policy) {
    ensureNotDisposed();
    admissionPolicy_ = policy;
}

// ---- stop and dispose

async::Future<void> SipCallRuntimeController::stop() {
    const auto alive = alive_.token();
    stopping_ = true;
    for (const PendingHold &pending : pendingHoldOperations_) pending.control->cancel();
    // Deliberate: stop ends what it removes at the far end, a BYE for each confirmed dialog.
    // A confirmed dialog removed without a BYE would leave the peer connected to silence, an
    // unanswered INVITE without a CANCEL or a final response would ring on at the far end.
    const auto withinBudget = [](CallingScheduler &scheduler,
                                 async::Future<void> ending) -> async::Future<void> {
        SipReinviteOperationControl budget(scheduler, sip_timers::transactionTimeout);
        co_await budget.guard(std::move(ending));
        budget.dispose();
    };
    std::vector<async::Future<void>> endings;
    for (const auto &[id, call] : outgoingCalls_) {
        SipOutgoingCallSession &session = *call->session;
        switch (session.snapshot().state()) {
            case SipOutgoingCallState::idle:
            case SipOutgoingCallState::inviting:
            case SipOutgoingCallState::trying:
            case SipOutgoingCallState::ringing:
            case SipOutgoingCallState::earlyMedia:
                endings.push_back(withinBudget(scheduler_, session.cancel()));
                break;
            case SipOutgoingCallState::confirmed:
                endings.push_back(session.sendByeWithoutTransaction());
                break;
            case SipOutgoingCallState::canceling:
            case SipOutgoingCallState::terminating:
            case SipOutgoingCallState::terminated:
            case SipOutgoingCallState::failed:
            case SipOutgoingCallState::disposed:
                break;
        }
    }
    for (const auto &[id, call] : incomingCalls_) {
        SipIncomingCallSession &session = *call->session;
        if (session.snapshot().state() == SipIncomingCallState::ringing) {
            endings.push_back(
                withinBudget(scheduler_, session.reject(QStringLiteral("Temporarily Unavailable"), 480)));
        } else {
            endings.push_back(session.sendByeWithoutTransaction());
        }
    }
    for (async::Future<void> &ending : endings) {
        try {
            co_await ending;
        } catch (...) {
        }
        if (!alive) co_return;
    }
    std::vector<CallId> outgoing;
    for (const auto &[id, call] : outgoingCalls_) outgoing.push_back(id);
    for (const CallId &id : outgoing) {
        co_await removeOutgoing(id);
        if (!alive) co_return;
    }
    std::vector<CallId> incoming;
    for (const auto &[id, call] : incomingCalls_) incoming.push_back(id);
    for (const CallId &id : incoming) {
        co_await removeIncoming(id);
        if (!alive) co_return;
    }
    for (auto &[key, rejected] : rejectedInvites_) {
        if (rejected.cleanupTimer) rejected.cleanupTimer->cancel();
    }
    rejectedInvites_.clear();
    decoder_.reset();
    stopping_ = false;
}

async::Future<void> SipCallRuntimeController::dispose() {
    if (disposing_.isValid()) return disposing_;
    disposed_ = true;
    disposing_ = [](SipCallRuntimeController *self) -> async::Future<void> {
        const auto alive = self->alive_.token();
        co_await self->stop();
        if (!alive) co_return;
        co_await self->transportSubscription_.cancel();
    }(this);
    return disposing_;
}

// ---- events

void SipCallRuntimeController::publish(CallSignalingEvent event) {
    if (stopping_) return;
    event.sequence = ++eventSequence_;
    if (onCallEvent_) {
        const auto callback = onCallEvent_;
        callback(event);
    }
}

void SipCallRuntimeController::publishOutgoing(const CallId &callId,
                                               const SipOutgoingCallSnapshot &snapshot) {
    if (disposed_) return;
    std::optional<CallSignalingState> state;
    switch (snapshot.state()) {
        case SipOutgoingCallState::idle:
        case SipOutgoingCallState::inviting:
            state = CallSignalingState::inviting;
            break;
        case SipOutgoingCallState::trying:
            state = CallSignalingState::trying;
            break;
        case SipOutgoingCallState::ringing:
            state = CallSignalingState::ringing;
            break;
        case SipOutgoingCallState::earlyMedia:
            state = CallSignalingState::earlyMedia;
            break;
        case SipOutgoingCallState::confirmed:
            state = CallSignalingState::confirmed;
            break;
        case SipOutgoingCallState::canceling:
            state = CallSignalingState::canceling;
            break;
        case SipOutgoingCallState::terminating:
            state = CallSignalingState::terminating;
            break;
        case SipOutgoingCallState::terminated:
            state = CallSignalingState::terminated;
            break;
        case SipOutgoingCallState::failed:
            state = CallSignalingState::failed;
            break;
        case SipOutgoingCallState::disposed:
            break;
    }
    if (!state) return;
    ManagedOutgoingCall *call = findOutgoing(callId);
    const SignalingHeaders headers = call ? call->headers : SignalingHeaders();
    std::optional<CallSignalingMetadata> metadata;
    if (*state == CallSignalingState::confirmed && call) {
        addDialog(call->session->dialog(), callId, true);
        try {
            const SipDialogReference dialog = call->session->dialogReference();
            metadata.emplace(SignalingDialogId(dialog.callId, dialog.localTag, dialog.remoteTag), headers);
        } catch (const std::exception &) {
        }
    }
    if (!metadata && !headers.values().empty()) metadata.emplace(std::nullopt, headers);
    publish({.sequence = 0,
             .occurredAt = snapshot.updatedAt(),
             .callId = callId,
             .state = *state,
             .remoteDescription = snapshot.remoteDescription(),
             .statusCode = snapshot.statusCode(),
             .reason = snapshot.reason(),
             .endReason = snapshot.endReason(),
             .failure = snapshot.failure()
                            ? std::optional<CallingFailure>(callingFailureOf(*snapshot.failure()))
                            : std::nullopt,
             .signalingMetadata = metadata});
    if (isTerminal(snapshot.state())) retireOutgoing(callId);
}

void SipCallRuntimeController::publishIncoming(const CallId &callId,
                                               const SipIncomingCallSnapshot &snapshot) {
    if (disposed_) return;
    ManagedIncomingCall *call = findIncoming(callId);
    if (!call) return;
    std::optional<CallSignalingState> state;
    switch (snapshot.state()) {
        case SipIncomingCallState::idle:
        case SipIncomingCallState::ringing:
            state = CallSignalingState::ringing;
            break;
        case SipIncomingCallState::answering:
        case SipIncomingCallState::waitingForAck:
            state = CallSignalingState::answering;
            break;
        case SipIncomingCallState::confirmed:
            state = CallSignalingState::confirmed;
            break;
        case SipIncomingCallState::terminating:
            state = CallSignalingState::terminating;
            break;
        case SipIncomingCallState::terminated:
            state = CallSignalingState::terminated;
            break;
        case SipIncomingCallState::failed:
            state = CallSignalingState::failed;
            break;
        case SipIncomingCallState::disposed:
            break;
    }
    if (!state) return;
    publish({.sequence = 0,
             .occurredAt = snapshot.updatedAt(),
             .callId = callId,
             .state = *state,
             .remoteDescription = *state == CallSignalingState::ringing
                                      ? std::optional<SessionDescription>(snapshot.remoteOffer())
                                      : std::nullopt,
             .statusCode = snapshot.statusCode(),
             .reason = snapshot.reason(),
             .endReason = snapshot.endReason(),
             .failure = snapshot.failure()
                            ? std::optional<CallingFailure>(callingFailureOf(*snapshot.failure()))
                            : std::nullopt,
             .signalingMetadata = call->metadata,
             .remoteTarget = call->remoteTarget});
    if (isTerminal(snapshot.state())) retireIncoming(callId);
}

void SipCallRuntimeController::publishRemoteOffer(const CallId &callId, const SipRemoteReinviteOffer &offer) {
    if (disposed_) return;
    publish({.sequence = 0,
             .occurredAt = scheduler_.now(),
             .callId = callId,
             .state = CallSignalingState::remoteOffer,
             .remoteDescription = offer.offer,
             .remoteOfferCSeq = offer.cseq,
             .remotelyHeld = offer.remoteHold});
}

void SipCallRuntimeController::publishRemoteOfferApplied(const CallId &callId,
                                                         const SipRemoteReinviteOffer &offer) {
    if (disposed_) return;
    publish({.sequence = 0,
             .occurredAt = scheduler_.now(),
             .callId = callId,
             .state = offer.remoteHold ? CallSignalingState::remoteHeld : CallSignalingState::remoteResumed,
             .statusCode = 200,
             .reason = QStringLiteral("OK"),
             .remoteOfferCSeq = offer.cseq,
             .remotelyHeld = offer.remoteHold});
}

void SipCallRuntimeController::publishRemoteOfferFailed(const CallId &callId,
                                                        const SipRemoteReinviteOffer &offer,
                                                        const QString &message, bool answerApplied) {
    if (disposed_) return;
    publish({.sequence = 0,
             .occurredAt = scheduler_.now(),
             .callId = callId,
             .state = CallSignalingState::remoteOfferFailed,
             .failure =
                 CallingFailure(QStringLiteral("call.remote_reinvite_failed"), Kind::protocol, message, true),
             .remoteOfferCSeq = offer.cseq,
             .remotelyHeld = answerApplied ? std::optional<bool>(offer.remoteHold) : std::nullopt});
}

// ---- retirement and removal

void SipCallRuntimeController::retireOutgoing(const CallId &callId) {
    ManagedOutgoingCall *call = findOutgoing(callId);
    if (!call) return;
    if (call->session->snapshot().endReason() != CallEndReason::transferred &&
        !call->session->hasCachedReinviteResponses()) {
        removeOutgoing(callId).ignore();
        return;
    }
    if (!call->retireTimer) startRetireTimer(callId, retireDelay);
}

void SipCallRuntimeController::retireIncoming(const CallId &callId) {
    ManagedIncomingCall *call = findIncoming(callId);
    if (call && !call->retireTimer) startRetireTimer(callId, retireDelay);
}

void SipCallRuntimeController::startRetireTimer(const CallId &callId, Duration delay) {
    auto timer = scheduler_.schedule(delay, alive_.guard([this, callId] { onRetireTimer(callId).ignore(); }));
    if (ManagedOutgoingCall *call = findOutgoing(callId)) {
        call->retireTimer = std::move(timer);
    } else if (ManagedIncomingCall *incoming = findIncoming(callId)) {
        incoming->retireTimer = std::move(timer);
    }
}

async::Future<void> SipCallRuntimeController::onRetireTimer(CallId callId) {
    const auto alive = alive_.token();
    const DateTime now = scheduler_.now();
    if (ManagedOutgoingCall *call = findOutgoing(callId)) {
        // A 2xx to one of our re-INVITEs may still be retransmitted and need its ACK.
        if (std::optional<DateTime> until = call->session->retainUntil(); until && *until > now) {
            startRetireTimer(callId, until->difference(now));
            co_return;
        }
        try {
            co_await call->session->sendByeAfterTransfer();
        } catch (...) {
        }
        if (!alive) co_return;
        co_await removeOutgoing(callId);
        co_return;
    }
    if (ManagedIncomingCall *call = findIncoming(callId)) {
        if (std::optional<DateTime> until = call->session->retainUntil(); until && *until > now) {
            startRetireTimer(callId, until->difference(now));
            co_return;
        }
        try {
            co_await call->session->sendByeAfterTransfer();
        } catch (...) {
        }
        if (!alive) co_return;
        co_await removeIncoming(callId);
    }
}

// The session outlives its place in the map until its disposal has run, so a removal started from
// inside one of its own callbacks never destroys it under its feet.
async::Future<void> SipCallRuntimeController::removeOutgoing(CallId callId) {
    auto found = std::find_if(outgoingCalls_.begin(), outgoingCalls_.end(),
                              [&callId](const auto &entry) { return entry.first == callId; });
    if (found == outgoingCalls_.end()) co_return;
    std::unique_ptr<ManagedOutgoingCall> call = std::move(found->second);
    outgoingCalls_.erase(found);
    forgetDialogs(callId);
    if (call->retireTimer) call->retireTimer->cancel();
    co_await call->subscription.cancel();
    co_await call->session->dispose();
}

async::Future<void> SipCallRuntimeController::removeIncoming(CallId callId) {
    auto found = std::find_if(incomingCalls_.begin(), incomingCalls_.end(),
                              [&callId](const auto &entry) { return entry.first == callId; });
    if (found == incomingCalls_.end()) co_return;
    std::unique_ptr<ManagedIncomingCall> call = std::move(found->second);
    incomingCalls_.erase(found);
    if (call->retireTimer) call->retireTimer->cancel();
    forgetDialogs(callId);
    co_await call->subscription.cancel();
    co_await call->session->dispose();
}

}  // namespace vexo
