#include "vexo_calling/sip_engine/calls/incoming_call_session.h"

#include <algorithm>

#include "platform/text/text.h"
#include "platform/text/utf8.h"
#include "vexo_calling/contracts/dtmf.h"
#include "vexo_calling/sip_engine/message/header_values.h"
#include "vexo_calling/sip_engine/transaction/response_classifier.h"

namespace vexo {

using State = SipIncomingCallState;
using Kind = CallingFailureKind;
using TransactionKind = SipClientTransactionFailureKind;

namespace {

// Whether an address header value names a tag at all, even an empty one: only a value without one
// gets this side's tag.
bool carriesTagParameter(const QString &value) {
    try {
        const SipNameAddressValue address = SipNameAddressValue::parse(value);
        return std::any_of(address.parameters().items().begin(), address.parameters().items().end(),
                           [](const SipParameter &parameter) {
                               return parameter.name().compare(u"tag", Qt::CaseInsensitive) == 0;
                           });
    } catch (const std::exception &) {
        return false;
    }
}

QString withTag(const QString &value, const QString &tag) {
    return carriesTagParameter(value) ? value : value + QStringLiteral(";tag=") + tag;
}

// The route set of the dialog this side answers: the INVITE's Record-Route values in the order they
// arrived, one entry for each value even where a line joins several.
QStringList answeringRouteSet(const SipMessage &invite) {
    QStringList routes = recordRouteSet(invite);
    std::reverse(routes.begin(), routes.end());
    return routes;
}

CallEndReason rejectionEndReason(int statusCode) {
    switch (statusCode) {
        case 486:
            return CallEndReason::busy;
        case 480:
            return CallEndReason::unavailable;
        default:
            return CallEndReason::rejected;
    }
}

CallEndReason failureEndReason(CallingFailureKind kind) {
    switch (kind) {
        case Kind::transport:
            return CallEndReason::transportFailure;
        case Kind::timeout:
            return CallEndReason::timeout;
        default:
            return CallEndReason::protocolFailure;
    }
}

SipIncomingCallException sendFailure(const QString &message, const std::exception_ptr &error) {
    return SipIncomingCallException(Kind::transport, message, std::nullopt, {}, error,
                                    presentStackTrace(async::stackTraceOf(error)));
}

}  // namespace

SipIncomingCallSession::SipIncomingCallSession(Arguments arguments)
    : authorizationStrategy_(arguments.authorizationStrategy),
      callId_(std::move(arguments.callId)),
      identity_(std::move(arguments.identity)),
      invite_(std::move(arguments.invite)),
      localTag_(std::move(arguments.localTag)),
      onDiagnostic_(std::move(arguments.onDiagnostic)),
      onRemoteOffer_(std::move(arguments.onRemoteOffer)),
      onRemoteOfferApplied_(std::move(arguments.onRemoteOfferApplied)),
      onRemoteOfferFailed_(std::move(arguments.onRemoteOfferFailed)),
      remoteOffer_(std::move(arguments.remoteOffer)),
      scheduler_(arguments.scheduler),
      settings_(std::move(arguments.settings)),
      transport_(arguments.transport),
      inviteCSeq_(invite_.cseq()),
      inviteTransaction_(SipTransactionKey::fromMessage(invite_)),
      dialog_(transport_, scheduler_, authorizationStrategy_, arguments.random,
              {.role = SipDialogRole::callee,
               .branchGenerator = arguments.branchGenerator,
               .callId = invite_.callId(),
               .localTag = localTag_,
               .localAddress = withTag(invite_.requireSingleHeaderValue(QStringLiteral("To")), localTag_),
               .remoteAddress = invite_.requireSingleHeaderValue(QStringLiteral("From")),
               .remoteTarget = invite_.contactOrFromUri(),
               .routeSet = answeringRouteSet(invite_),
               .contact = identity_.contactUri(),
               .localCSeq = 0,
               .identity = identity_,
               .settings = settings_}),
      snapshot_({.callId = callId_,
                 .state = State::idle,
                 .updatedAt = scheduler_.now(),
                 .remoteOffer = remoteOffer_}) {}

SipIncomingCallSession::~SipIncomingCallSession() = default;

// ---- checks shared by the operations

void SipIncomingCallSession::ensureNotDisposed() const {
    if (disposed_) throw StateError(QStringLiteral("Incoming SIP call is disposed."));
}

void SipIncomingCallSession::requireState(std::initializer_list<State> accepted) const {
    ensureNotDisposed();
    const State state = snapshot_.state();
    if (std::find(accepted.begin(), accepted.end(), state) != accepted.end()) return;
    QStringList names;
    for (const State name : accepted) names << wireName(name);
    throw StateError(QStringLiteral("Incoming SIP call is ") + wireName(state) +
                     QStringLiteral("; expected ") + names.join(QStringLiteral(", ")) + u'.');
}

SipAuthorizationRequest SipIncomingCallSession::authorizationRequest(
    const QString &method, const QString &authorizationHeaderName) const {
    return dialog_.authorizationRequest(method, authorizationHeaderName);
}

std::optional<DateTime> SipIncomingCallSession::retainUntil() const {
    return dialog_.retainUntil();
}

// ---- publishing

void SipIncomingCallSession::publish(State state, Publication publication) {
    if (state == State::terminating || isTerminal(state)) {
        stopHoldWork(TransactionKind::canceled);
        dialog_.supersedeReinvite(QStringLiteral("SIP dialog termination superseded the re-INVITE."));
    }
    if (isTerminal(state)) ++generation_;
    snapshot_ = SipIncomingCallSnapshot({
        .callId = callId_,
        .state = state,
        .updatedAt = scheduler_.now(),
        .remoteOffer = remoteOffer_,
        .statusCode = publication.statusCode,
        .reason = std::move(publication.reason),
        .endReason = publication.endReason,
        .failure = std::move(publication.failure),
    });
    if (!snapshots_.isClosed()) snapshots_.add(snapshot_);
}

void SipIncomingCallSession::fail(SipIncomingCallException exception) {
    if (disposed_ || isOver()) return;
    ackTimer_.reset();
    const CallEndReason endReason = failureEndReason(exception.kind());
    publish(State::failed, {.endReason = endReason, .failure = std::move(exception)});
}

void SipIncomingCallSession::stopHoldWork(SipClientTransactionFailureKind kind) {
    dialog_.stopHoldWork(kind);
}

// ---- responses

SipMessage SipIncomingCallSession::buildResponse(const SipMessage &request, int statusCode,
                                                 const QString &reasonPhrase, QByteArray body,
                                                 const std::optional<QString> &contentType,
                                                 bool dialogHeaders) const {
    QList<SipHeader> headers;
    // The proxies that asked to stay on the path learn that they did from the dialog's responses;
    // 100 makes no dialog and a failure ends it.
    if (statusCode > 100 && statusCode < 300) headers += request.headersNamed(u"Record-Route").toList();
    headers += request.headersNamed(u"Via").toList();
    headers << SipHeader(QStringLiteral("From"), request.headerValue(u"From").value_or(QString()));
    const QString to = request.headerValue(u"To").value_or(QString());
    headers << SipHeader(QStringLiteral("To"), statusCode == 100 ? to : withTag(to, dialog_.localTag()));
    headers << SipHeader(QStringLiteral("Call-ID"), request.headerValue(u"Call-ID").value_or(QString()))
            << SipHeader(QStringLiteral("CSeq"), request.headerValue(u"CSeq").value_or(QString()));
    if (dialogHeaders) {
        headers << dialog_.contactHeader() << SipHeader(QStringLiteral("Allow"), sipDialogAllowedMethods)
                << SipHeader(QStringLiteral("Supported"), QStringLiteral("replaces,outbound"));
    }
    if (contentType) headers << SipHeader(QStringLiteral("Content-Type"), *contentType);
    headers << SipHeader(QStringLiteral("User-Agent"), settings_.userAgent());
    return SipMessage(SipStatusLine(statusCode, reasonPhrase), std::move(headers), std::move(body));
}

async::Future<void> SipIncomingCallSession::respondToInvite(int statusCode, QString reasonPhrase,
                                                            QByteArray body,
                                                            std::optional<QString> contentType,
                                                            bool dialogHeaders) {
    try {
        // Kept before it leaves, so that a retransmission arriving meanwhile already gets it.
        lastInviteResponse_ =
            buildResponse(invite_, statusCode, reasonPhrase, std::move(body), contentType, dialogHeaders);
    } catch (...) {
        return async::Future<void>::failed(std::current_exception());
    }
    return send(*lastInviteResponse_);
}

async::Future<void> SipIncomingCallSession::send(const SipMessage &message) {
    try {
        return transport_.send(encoder_.encode(message));
    } catch (...) {
        return async::Future<void>::failed(std::current_exception());
    }
}

void SipIncomingCallSession::sendInBackground(const SipMessage &message) {
    send(message).ignore();
}

// ---- start, answer, reject

async::Future<void> SipIncomingCallSession::start() {
    ensureNotDisposed();
    if (started_) throw StateError(QStringLiteral("Incoming SIP call already started."));
    started_ = true;
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        co_await respondToInvite(100, QStringLiteral("Trying"));
        if (!alive) co_return;
        // The 180 makes the early dialog, so it names this side's Contact as the 200 will: a peer
        // that finds none drops the 180, and its user never hears that the call rings.
        co_await respondToInvite(180, QStringLiteral("Ringing"), {}, std::nullopt, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
    if (failure) {
        fail(sendFailure(QStringLiteral("Unable to respond to the incoming SIP INVITE."), failure));
        std::rethrow_exception(failure);
    }
    // A transport loss, a CANCEL or disposal while the responses were on their way has decided.
    if (disposed_ || isOver()) co_return;
    publish(State::ringing, {.statusCode = 180, .reason = QStringLiteral("Ringing")});
}

async::Future<void> SipIncomingCallSession::answer(SessionDescription localAnswer) {
    requireState({State::ringing});
    if (localAnswer.type() != SessionDescriptionType::answer) {
        throw ArgumentError(QStringLiteral("A local SDP answer is required."), QStringLiteral("localAnswer"));
    }
    publish(State::answering);
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        co_await respondToInvite(200, QStringLiteral("OK"), text::encodeUtf8(localAnswer.sdp()),
                                 QStringLiteral("application/sdp"), true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
    if (failure) {
        fail(sendFailure(QStringLiteral("Unable to send the incoming call answer."), failure));
        std::rethrow_exception(failure);
    }
    if (disposed_ || snapshot_.state() != State::answering) co_return;
    ackTimer_ = scheduler_.schedule(ackTimeout, alive_.guard([this] { onAckTimeout(); }));
    publish(State::waitingForAck, {.statusCode = 200, .reason = QStringLiteral("OK")});
}

void SipIncomingCallSession::onAckTimeout() {
    if (snapshot_.state() != State::waitingForAck) return;
    // The peer's 200 may have been lost behind the proxy: the dialog is closed towards it all the
    // same, without waiting for an answer that may never come.
    [](SipIncomingCallSession *self) -> async::Future<void> {
        const auto alive = self->alive_.token();
        try {
            co_await self->sendBye();
        } catch (...) {
        }
        if (!alive) co_return;
        self->fail(SipIncomingCallException(
            Kind::timeout, QStringLiteral("ACK was not received for the accepted incoming call.")));
    }(this)
                                            .ignore();
}

async::Future<void> SipIncomingCallSession::reject(QString reasonPhrase, int statusCode) {
    requireState({State::ringing});
    if (statusCode < 300 || statusCode > 699) {
        throw ArgumentError(QString(), QStringLiteral("statusCode"), QString::number(statusCode));
    }
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        co_await respondToInvite(statusCode, reasonPhrase);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
    if (failure) {
        fail(sendFailure(QStringLiteral("Unable to reject the incoming call."), failure));
        std::rethrow_exception(failure);
    }
    if (disposed_ || isOver()) co_return;
    publish(State::terminated,
            {.statusCode = statusCode, .reason = reasonPhrase, .endReason = rejectionEndReason(statusCode)});
}

// ---- CANCEL and the peer's BYE

async::Future<void> SipIncomingCallSession::handleCancel(SipMessage cancel) {
    const auto alive = alive_.token();
    co_await send(buildResponse(cancel, 200, QStringLiteral("OK")));
    if (!alive || disposed_) co_return;
    const State state = snapshot_.state();
    if (state != State::ringing && state != State::answering) co_return;
    co_await respondToInvite(487, QStringLiteral("Request Terminated"));
    if (!alive || disposed_ || isOver()) co_return;
    publish(State::terminated, {.statusCode = 487,
                                .reason = QStringLiteral("Request Terminated"),
                                .endReason = CallEndReason::canceled});
}

async::Future<void> SipIncomingCallSession::handleRemoteBye(SipMessage bye) {
    if (disposed_) co_return;
    ackTimer_.reset();
    remoteByeReceived_ = true;
    stopHoldWork(TransactionKind::canceled);
    dialog_.supersedeReinvite(QStringLiteral("SIP dialog termination superseded the re-INVITE."));
    remoteByeAfterTransfer_ = transferred_;
    const auto alive = alive_.token();
    // The peer has ended the dialog whatever becomes of this 200: the call ends either way.
    try {
        co_await send(buildResponse(bye, 200, QStringLiteral("OK")));
    } catch (...) {
    }
    if (!alive || disposed_ || isOver()) co_return;
    if (remoteReinvites_) {
        co_await remoteReinvites_->dispose();
        if (!alive) co_return;
        remoteReinvites_.reset();
        if (disposed_ || isOver()) co_return;
    }
    dialog_.supersedeReinvite(QStringLiteral("Remote peer terminated the SIP dialog during negotiation."));
    dialog_.cancelDtmf(QStringLiteral("Remote peer terminated the SIP dialog."));
    publish(State::terminated, {.statusCode = 200,
                                .reason = QStringLiteral("Remote BYE"),
                                .endReason = CallEndReason::remoteHangup});
}

// ---- BYE of this side

async::Future<void> SipIncomingCallSession::hangup() {
    requireState({State::waitingForAck, State::confirmed});
    ackTimer_.reset();
    dialog_.cancelDtmf(QStringLiteral("Call termination superseded DTMF."));
    publish(State::terminating);
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        std::optional<SipAuthorizationHeader> header =
            co_await authorizationStrategy_.authorize(byeAuthorizationRequest());
        if (!alive) co_return;
        SipDialogRequest bye = dialog_.byeRequest([this] { return !disposed_ && !isOver(); });
        const std::optional<SipDialogOutcome> outcome =
            co_await dialog_.exchange(std::move(bye), std::move(header), byeTransaction_);
        if (!alive) co_return;
        if (!outcome) {
            byeTransaction_.reset();
            co_return;
        }
        const int status = outcome->statusCode();
        const QString reason = outcome->reasonPhrase();
        if (outcome->challengeRefused) {
            throw SipIncomingCallException(
                Kind::authentication,
                QStringLiteral("BYE authorization was rejected with %1 %2.").arg(status).arg(reason), status);
        }
        const SipResponseDecision decision = SipResponseClassifier::instance().classify(
            outcome->response, SipResponseContext::bye, QStringLiteral("BYE"));
        if (decision.action() != SipResponseAction::success) {
            throw SipIncomingCallException(Kind::rejected,
                                           QStringLiteral("BYE was rejected with %1.").arg(status), status,
                                           decision.details());
        }
        byeTransaction_.reset();
        publish(State::terminated,
                {.statusCode = status, .reason = reason, .endReason = CallEndReason::localHangup});
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) std::rethrow_exception(failure);
    byeTransaction_.reset();
    SipIncomingCallException mapped = toIncomingCallException(failure);
    fail(mapped);
    throw mapped;
}

async::Future<void> SipIncomingCallSession::sendBye(bool allowTransferredState) {
    SipReinviteOperationControl control(scheduler_, unansweredByeBudget);
    const auto alive = alive_.token();
    const std::optional<SipAuthorizationHeader> header =
        co_await control.guard(authorizationStrategy_.authorize(byeAuthorizationRequest()));
    if (!alive || disposed_) co_return;
    const bool closesTransferredDialog = allowTransferredState && transferred_ && !remoteByeAfterTransfer_;
    if (isOver() && !closesTransferredDialog) co_return;
    co_await control.guard(send(dialog_.buildRequest(QStringLiteral("BYE"), header)));
}

// ---- attended transfer

void SipIncomingCallSession::markTransferred() {
    if (disposed_ || isOver()) return;
    transferred_ = true;
    ackTimer_.reset();
    publish(State::terminated, {.reason = QStringLiteral("Attended transfer completed"),
                                .endReason = CallEndReason::transferred});
}

async::Future<void> SipIncomingCallSession::sendByeWithoutTransaction() {
    if (disposed_ || (snapshot_.state() != State::waitingForAck && snapshot_.state() != State::confirmed))
        co_return;
    co_await sendBye();
}

async::Future<void> SipIncomingCallSession::sendByeAfterTransfer() {
    if (disposed_ || !transferred_ || remoteByeAfterTransfer_ || transferByeSent_) co_return;
    transferByeSent_ = true;
    try {
        co_await sendBye(true);
    } catch (...) {
        // The transfer has completed either way; the peer's dialog times out at its own end.
    }
}

SipDialogReference SipIncomingCallSession::dialogReference() const {
    requireState({State::confirmed});
    const std::optional<QString> remoteTag = dialog_.remoteTag();
    if (!remoteTag) throw StateError(QStringLiteral("The incoming SIP dialog has no remote tag."));
    return SipDialogReference{.remoteUri = SipNameAddressValue::parse(dialog_.remoteAddress()).uri(),
                              .callId = dialog_.callId(),
                              .localTag = dialog_.localTag(),
                              .remoteTag = *remoteTag};
}

// ---- the peer's re-INVITEs

SipRemoteReinviteController *SipIncomingCallSession::remoteReinvites() {
    if (remoteReinvites_) return remoteReinvites_.get();
    const std::optional<QString> remoteTag = dialog_.remoteTag();
    if (!remoteTag) return nullptr;
    remoteReinvites_ = std::make_unique<SipRemoteReinviteController>(
        transport_, scheduler_,
        SipRemoteReinviteDialog{.sipCallId = dialog_.callId(),
                                .localTag = dialog_.localTag(),
                                .remoteTag = *remoteTag,
                                .contact = identity_.contactUri(),
                                .userAgent = settings_.userAgent(),
                                .initialRemoteCSeq = inviteCSeq_.sequence()},
        SipRemoteReinviteCallbacks{
            .onRemoteOffer = onRemoteOffer_,
            .onOfferApplied = onRemoteOfferApplied_,
            .onOfferFailed = onRemoteOfferFailed_,
            .onRemoteTarget = alive_.guard([this](const QString &uri) { dialog_.setRemoteTarget(uri); }),
            .onDiagnostic = onDiagnostic_,
        });
    return remoteReinvites_.get();
}

async::Future<void> SipIncomingCallSession::answerRemoteOffer(qint64 cseq, SessionDescription localAnswer) {
    try {
        ensureNotDisposed();
        if (!remoteReinvites_) throw StateError(QStringLiteral("No remote re-INVITE is pending."));
        return remoteReinvites_->answer(cseq, std::move(localAnswer));
    } catch (...) {
        return async::Future<void>::failed(std::current_exception());
    }
}

async::Future<void> SipIncomingCallSession::rejectRemoteOffer(qint64 cseq, QString reasonPhrase,
                                                              int statusCode) {
    try {
        ensureNotDisposed();
        if (!remoteReinvites_) throw StateError(QStringLiteral("No remote re-INVITE is pending."));
        return remoteReinvites_->reject(cseq, std::move(reasonPhrase), statusCode);
    } catch (...) {
        return async::Future<void>::failed(std::current_exception());
    }
}

// ---- received messages, transport loss, disposal

bool SipIncomingCallSession::handleMessage(const SipMessage &message) {
    if (disposed_) return false;
    if (message.isResponse()) {
        if (dialog_.handleReinviteResponse(message)) return true;
        if (dialog_.handleDtmfResponse(message)) return true;
        if (byeTransaction_) return byeTransaction_->handleResponse(message);
        return false;
    }

    QString method;
    std::optional<SipCSeqValue> cseq;
    try {
        method = text::toUpperCase(message.requestLine()->method());
        if (message.callId() != dialog_.callId()) return false;
        cseq = message.cseq();
    } catch (const std::exception &) {
        return false;
    }
    const bool invite = method == QLatin1String("INVITE");
    const bool ack = method == QLatin1String("ACK");
    const bool cancel = method == QLatin1String("CANCEL");
    const State state = snapshot_.state();

    if (state == State::confirmed && (invite || ack || cancel)) {
        SipRemoteReinviteController *controller = remoteReinvites();
        if (!controller) {
            // Without the caller's tag no re-INVITE can be matched to this dialog.
            if (!ack) {
                try {
                    sendInBackground(
                        buildResponse(message, 481, QStringLiteral("Call/Transaction Does Not Exist")));
                } catch (const std::exception &) {
                }
            }
            return true;
        }
        if (controller->handleRequest(message, dialog_.holdRunning())) return true;
    }
    if (invite) {
        try {
            if (SipTransactionKey::fromMessage(message) != inviteTransaction_) return false;
        } catch (const std::exception &) {
            return false;
        }
        if (lastInviteResponse_) sendInBackground(*lastInviteResponse_);
        return true;
    }
    if (ack && cseq->sequence() == inviteCSeq_.sequence()) {
        if (state == State::waitingForAck) {
            ackTimer_.reset();
            publish(State::confirmed, {.statusCode = 200, .reason = QStringLiteral("OK")});
        }
        return true;
    }
    if (cancel && cseq->sequence() == inviteCSeq_.sequence()) {
        handleCancel(message).ignore();
        return true;
    }
    if (method == QLatin1String("BYE") &&
        (state == State::waitingForAck || state == State::confirmed || transferred_)) {
        handleRemoteBye(message).ignore();
        return true;
    }
    return false;
}

void SipIncomingCallSession::handleTransportLost() {
    dialog_.clearReinviteResponses();
    stopHoldWork(TransactionKind::transport);
    if (!started_ || disposed_ || isOver()) return;
    ++generation_;
    switch (snapshot_.state()) {
        case State::idle:
        case State::ringing:
        case State::answering:
        case State::terminating:
            fail(SipIncomingCallException(
                Kind::transport, QStringLiteral("SIP transport disconnected during incoming INVITE.")));
            break;
        case State::waitingForAck:
        case State::confirmed:
            // The dialog outlives the connection: the proxy keeps it, and the transport reconnects.
            if (byeTransaction_) {
                byeTransaction_->fail(SipClientTransactionException(
                    TransactionKind::transport,
                    QStringLiteral("SIP transport disconnected during dialog termination.")));
            }
            dialog_.reinviteTransportLost();
            dialog_.dtmfTransportLost();
            break;
        case State::terminated:
        case State::failed:
        case State::disposed:
            break;
    }
}

async::Future<void> SipIncomingCallSession::dispose() {
    if (disposing_.isValid()) return disposing_;
    disposed_ = true;
    dialog_.clearReinviteResponses();
    ++generation_;
    stopHoldWork(TransactionKind::canceled);
    ackTimer_.reset();
    if (byeTransaction_) byeTransaction_->cancel(QStringLiteral("Incoming SIP call disposed."));
    dialog_.supersedeReinvite(QStringLiteral("Incoming SIP call disposed."));
    dialog_.cancelDtmf(QStringLiteral("Incoming SIP DTMF disposed."));
    disposing_ = [](SipIncomingCallSession *self) -> async::Future<void> {
        const auto alive = self->alive_.token();
        if (self->remoteReinvites_) {
            co_await self->remoteReinvites_->dispose();
            if (!alive) co_return;
            self->remoteReinvites_.reset();
        }
        for (async::Future<void> operation : {self->dialog_.holdSettled(), self->dialog_.dtmfOperation()}) {
            if (!operation.isValid()) continue;
            try {
                co_await std::move(operation);
            } catch (...) {
            }
            if (!alive) co_return;
        }
        co_await self->snapshots_.close();
    }(this);
    return disposing_;
}

// ---- hold and resume, DTMF

bool SipIncomingCallSession::inDialogOperationInProgress() const {
    return dialog_.holdRunning() || (remoteReinvites_ && remoteReinvites_->hasOpenOffer()) ||
           byeTransaction_ != nullptr || dialog_.dtmfRunning();
}

async::Future<SipDialogNegotiationResult> SipIncomingCallSession::setHeld(
    bool held, SessionDescription localOffer, std::shared_ptr<SipReinviteOperationControl> control,
    bool refresh) {
    requireState({State::confirmed});
    dialog_.requireHoldRequest(held, localOffer, control, refresh);
    if (inDialogOperationInProgress()) {
        throw StateError(QStringLiteral("Another in-dialog SIP operation is in progress."));
    }
    const auto alive = alive_.token();
    std::optional<SipDialogNegotiationResult> result;
    std::exception_ptr failure;
    try {
        result = co_await dialog_.hold(held, std::move(localOffer), std::move(control), holdHooks());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) throw toIncomingCallException(failure);
    if (!alive || !result) throw StateError(QStringLiteral("Incoming SIP call is disposed."));
    co_return std::move(*result);
}

SipDialogHooks SipIncomingCallSession::holdHooks() {
    return {
        .usable =
            [this] { return !disposed_ && !remoteByeReceived_ && snapshot_.state() == State::confirmed; },
        .terminateAfterFailure =
            [this](CallEndReason endReason, QString reason) {
                return terminateAfterReinviteFailure(endReason, std::move(reason));
            },
        .terminateGone =
            [this](int statusCode, QString reasonPhrase) {
                return terminateDialogGone(statusCode, std::move(reasonPhrase));
            },
    };
}

async::Future<void> SipIncomingCallSession::terminateAfterReinviteFailure(CallEndReason endReason,
                                                                          QString reason) {
    if (disposed_ || snapshot_.state() != State::confirmed) co_return;
    publish(State::terminating, {.reason = reason});
    const auto alive = alive_.token();
    try {
        co_await sendBye();
    } catch (...) {
    }
    if (!alive || disposed_ || isOver()) co_return;
    publish(State::terminated, {.reason = reason, .endReason = endReason});
}

async::Future<void> SipIncomingCallSession::terminateDialogGone(int statusCode, QString reasonPhrase) {
    if (disposed_ || isOver()) co_return;
    publish(State::terminating, {.statusCode = statusCode, .reason = reasonPhrase});
    const auto alive = alive_.token();
    try {
        co_await sendBye();
    } catch (...) {
    }
    if (!alive || disposed_ || isOver()) co_return;
    publish(State::terminated,
            {.statusCode = statusCode, .reason = reasonPhrase, .endReason = CallEndReason::protocolFailure});
}

async::Future<void> SipIncomingCallSession::sendDtmf(QString tone) {
    requireState({State::confirmed});
    if (!isDtmfTone(tone)) {
        throw ArgumentError(QStringLiteral("Unsupported DTMF tone."), QStringLiteral("tone"));
    }
    if (inDialogOperationInProgress()) {
        throw StateError(QStringLiteral("Another in-dialog SIP operation is in progress."));
    }
    if (transport_.state() != SipTransportState::connected) {
        throw SipIncomingCallException(
            Kind::transport, QStringLiteral("SIP transport is not connected for a dialog request."));
    }
    const int generation = generation_;
    std::exception_ptr failure;
    try {
        // Named, not a temporary inside the co_await: GCC 12 destroys such a temporary twice.
        std::function<void()> ensureUsable = [this, generation] { ensureDtmfStillUsable(generation); };
        co_await dialog_.sendDtmf(std::move(tone), std::move(ensureUsable));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) throw toIncomingCallException(failure);
}

void SipIncomingCallSession::ensureDtmfStillUsable(int generation) const {
    if (disposed_ || snapshot_.state() != State::confirmed) {
        throw SipIncomingCallException(Kind::canceled,
                                       QStringLiteral("SIP dialog ended before authorization completed."));
    }
    if (generation != generation_) {
        throw SipIncomingCallException(
            Kind::transport, QStringLiteral("SIP transport changed before authorization completed."));
    }
}

}  // namespace vexo
