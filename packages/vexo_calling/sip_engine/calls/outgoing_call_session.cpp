#include "vexo_calling/sip_engine/calls/outgoing_call_session.h"

#include <QRegularExpression>

#include "platform/text/text.h"
#include "vexo_calling/sip_engine/calls/outgoing_call_support.h"
#include "vexo_calling/sip_engine/message/header_values.h"
#include "vexo_calling/sip_engine/message/text.h"
#include "vexo_calling/sip_engine/transaction/response_classifier.h"

namespace vexo {

using State = SipOutgoingCallState;
using Kind = SipOutgoingCallFailureKind;
using TransactionKind = SipClientTransactionFailureKind;

namespace outgoing_call_detail {

const QString inviteMethod = QStringLiteral("INVITE");

SipOutgoingCallException toOutgoingFailure(const std::exception_ptr &error) {
    const std::optional<QString> stackTrace = presentStackTrace(async::stackTraceOf(error));
    try {
        std::rethrow_exception(error);
    } catch (const SipTransportException &e) {
        return SipOutgoingCallException(Kind::transport, e.message(), std::nullopt, {},
                                        e.cause() ? e.cause() : error,
                                        e.causeStackTrace() ? e.causeStackTrace() : stackTrace);
    } catch (const SipAuthorizationException &e) {
        return SipOutgoingCallException(Kind::authorization, e.message(), std::nullopt, {}, error,
                                        stackTrace);
    } catch (const SipOutgoingCallException &e) {
        return e;
    } catch (const SipDialogException &e) {
        static constexpr std::array<Kind, 4> kinds{Kind::canceled, Kind::authorization, Kind::protocol,
                                                   Kind::rejected};
        return SipOutgoingCallException(kinds[static_cast<std::size_t>(e.kind())], e.message(),
                                        e.statusCode(), e.details(), e.cause(), e.causeStackTrace());
    } catch (const SipClientTransactionException &e) {
        static constexpr std::array<Kind, 4> kinds{Kind::timeout, Kind::transport, Kind::protocol,
                                                   Kind::canceled};
        return SipOutgoingCallException(kinds[static_cast<std::size_t>(e.kind())], e.message(), std::nullopt,
                                        {}, e.cause() ? e.cause() : error,
                                        e.causeStackTrace() ? e.causeStackTrace() : stackTrace);
    } catch (...) {
        return SipOutgoingCallException(Kind::protocol,
                                        QStringLiteral("Unexpected outgoing SIP call failure."), std::nullopt,
                                        {}, error, stackTrace);
    }
}

TextMap textMapOf(const SipFailureDetails &details) {
    TextMap map;
    for (const auto &[key, value] : details) map.insert(key, value);
    return map;
}

// "x-call-tag" is written "X-Call-Tag": each piece between hyphens starts upper-cased.
QString applicationHeaderName(const QString &name) {
    QStringList pieces = name.split(u'-');
    for (QString &piece : pieces) {
        if (!piece.isEmpty()) piece = text::toUpperCase(piece.left(1)) + piece.mid(1);
    }
    return pieces.join(u'-');
}

// The Contact URI with the outbound parameter, unless it carries one already.
QString withOutboundParameter(const QString &uri) {
    static const QRegularExpression outbound(QStringLiteral("(?:^|;)ob(?:[;=]|$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    return outbound.match(uri).hasMatch() ? uri : uri + QStringLiteral(";ob");
}

// The tag of the To header, none when the header is missing, unreadable or has no tag.
std::optional<QString> toTagOf(const SipMessage &response) {
    try {
        return response.to().tag();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The SDP answer of a response. A body declared as SDP that is not UTF-8 carries no answer: a
// provisional one must not end a call that may still be answered properly, and a 2xx must still be
// acknowledged and its dialog ended.
std::optional<SessionDescription> answerOf(const SipMessage &response) {
    try {
        return response.sdpAnswer();
    } catch (const FormatError &) {
        return std::nullopt;
    }
}

// Completes when `operation` ends, whatever its outcome.
async::Future<void> settled(async::Future<void> operation) {
    try {
        co_await std::move(operation);
    } catch (...) {
    }
}

// Resolves on the scheduler's next turn, after whatever is already due.
async::Future<void> nextTurn(CallingScheduler &scheduler) {
    CancellableCallingDelay turn(scheduler, Duration(0));
    co_await turn.future();
}

}  // namespace outgoing_call_detail

using namespace outgoing_call_detail;

SipOutgoingCallSession::SipOutgoingCallSession(Arguments arguments)
    : transport_(arguments.transport),
      scheduler_(arguments.scheduler),
      authorizationStrategy_(arguments.authorizationStrategy),
      identity_(std::move(arguments.identity)),
      callId_(arguments.callId),
      targetUri_((requireSipToken(arguments.localTag, QStringLiteral("localTag")),
                  requireSipUri(arguments.targetUri))),
      localOffer_(arguments.localOffer),
      settings_(std::move(arguments.settings)),
      applicationHeaders_(std::move(arguments.headers)),
      onDiagnostic_(std::move(arguments.onDiagnostic)),
      onRemoteOffer_(std::move(arguments.onRemoteOffer)),
      onRemoteOfferApplied_(std::move(arguments.onRemoteOfferApplied)),
      onRemoteOfferFailed_(std::move(arguments.onRemoteOfferFailed)),
      snapshot_({.callId = callId_, .state = State::idle, .updatedAt = scheduler_.now()}),
      dialog_(
          transport_, scheduler_, authorizationStrategy_, arguments.random,
          {.role = SipDialogRole::caller,
           .branchGenerator = arguments.branchGenerator,
           .callId = callId_.value(),
           .localTag = arguments.localTag,
           .localAddress = u'<' + identity_.addressOfRecord() + QStringLiteral(">;tag=") + arguments.localTag,
           .remoteAddress = QString(),
           .remoteTarget = targetUri_,
           .routeSet = {},
           .contact = withOutboundParameter(identity_.contactUri()),
           .localCSeq = 1,
           .identity = identity_,
           .settings = settings_}) {
    requireSipToken(callId_.value(), QStringLiteral("callId"));
    if (localOffer_.type() != SessionDescriptionType::offer) {
        throw ArgumentError(QStringLiteral("Outgoing INVITE requires an SDP offer."),
                            QStringLiteral("localOffer"));
    }
    SignalingHeaders::ensureApplicationOwned(applicationHeaders_);
}

SipOutgoingCallSession::~SipOutgoingCallSession() = default;

// ---- checks shared by the operations

void SipOutgoingCallSession::ensureNotDisposed() const {
    if (disposed_) throw StateError(QStringLiteral("Outgoing SIP call is disposed."));
}

void SipOutgoingCallSession::ensureTransportConnected() const {
    if (transport_.state() != SipTransportState::connected) {
        throw SipOutgoingCallException(
            Kind::transport, QStringLiteral("SIP transport is not connected for a dialog request."));
    }
}

void SipOutgoingCallSession::ensureDialogStillUsable(int generation) const {
    if (disposed_ || byePhase_ != ByePhase::none || snapshot_.state() != State::confirmed) {
        throw SipOutgoingCallException(Kind::canceled,
                                       QStringLiteral("SIP dialog ended before authorization completed."));
    }
    if (generation_ != generation) {
        throw SipOutgoingCallException(
            Kind::transport, QStringLiteral("SIP transport changed before authorization completed."));
    }
}

QString SipOutgoingCallSession::dialogRequestUri() const {
    return dialog_.requestUri();
}

SipAuthorizationRequest SipOutgoingCallSession::authorizationRequest(
    const QString &method, const QString &authorizationHeaderName) const {
    return dialog_.authorizationRequest(method, authorizationHeaderName);
}

bool SipOutgoingCallSession::hasCachedReinviteResponses() const {
    return dialog_.hasCachedReinviteResponses();
}

std::optional<DateTime> SipOutgoingCallSession::retainUntil() const {
    return dialog_.retainUntil();
}

// ---- start and the INVITE

async::Future<void> SipOutgoingCallSession::start() {
    ensureNotDisposed();
    if (invitePhase_ != InvitePhase::notStarted)
        throw StateError(QStringLiteral("Outgoing SIP call already started."));
    if (transport_.state() != SipTransportState::connected) {
        throw SipOutgoingCallException(Kind::transport, QStringLiteral("SIP transport is not connected."));
    }
    invitePhase_ = InvitePhase::authorizing;
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        const SipAuthorizationRequest request(inviteMethod, targetUri_, false, SipDialog::proxyAuthorization);
        std::optional<SipAuthorizationHeader> header = co_await authorizationStrategy_.authorize(request);
        if (!alive) co_return;
        if (disposed_) {
            throw SipOutgoingCallException(
                Kind::canceled, QStringLiteral("Outgoing SIP call stopped before authorization completed."));
        }
        // A cancel meanwhile has ended the call.
        if (isEnded()) {
            invitePhase_ = InvitePhase::notStarted;
            co_return;
        }
        invitePhase_ = InvitePhase::sent;
        SipInviteClientTransaction *transaction = co_await sendInvite(std::move(header));
        if (!alive) co_return;
        publish(State::inviting);
        track(inviteOperation_, awaitInviteFinal(transaction, request));
        co_await nextTurn(scheduler_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    if (alive && invitePhase_ == InvitePhase::authorizing) invitePhase_ = InvitePhase::notStarted;
    std::rethrow_exception(failure);
}

async::Future<SipInviteClientTransaction *> SipOutgoingCallSession::sendInvite(
    std::optional<SipAuthorizationHeader> header) {
    const auto alive = alive_.token();
    if (provisionalSubscription_.isActive()) {
        co_await provisionalSubscription_.cancel();
        if (!alive)
            throw SipOutgoingCallException(Kind::canceled,
                                           QStringLiteral("Outgoing SIP INVITE operation was canceled."));
    }
    if (disposed_ || invitePhase_ == InvitePhase::canceling || isEnded()) {
        throw SipOutgoingCallException(Kind::canceled,
                                       QStringLiteral("Outgoing SIP INVITE operation was canceled."));
    }
    invite_ = buildInitialInvite(header);
    inviteTransaction_ = std::make_unique<SipInviteClientTransaction>(*invite_, transport_, scheduler_);
    provisionalSubscription_ = inviteTransaction_->provisionalResponses().listen(
        alive_.guard([this](const SipMessage &response) { handleProvisional(response); }));
    co_return inviteTransaction_.get();
}

async::Future<void> SipOutgoingCallSession::awaitInviteFinal(SipInviteClientTransaction *transaction,
                                                             SipAuthorizationRequest request) {
    const auto alive = alive_.token();
    bool retried = false;
    std::exception_ptr failure;
    try {
        for (;;) {
            const SipMessage response = co_await transaction->start();
            if (!alive) co_return;
            const int status = response.statusLine()->statusCode();
            const QString reason = response.statusLine()->reasonPhrase();
            if (status != 401 && status != 407) {
                co_await handleFinal(response);
                co_return;
            }
            sendQuietly(buildFailureAck(response));
            if (invitePhase_ == InvitePhase::canceling) {
                publish(State::terminated,
                        {.reason = reason, .statusCode = status, .endReason = CallEndReason::canceled});
                co_return;
            }
            const std::optional<QString> challenge =
                response.headerValue(status == 407 ? u"Proxy-Authenticate" : u"WWW-Authenticate");
            const SipAuthorizationRequest retry(
                request.method(), request.requestUri(), request.forced(),
                status == 407 ? SipDialog::proxyAuthorization : QStringLiteral("Authorization"));
            const bool answerable =
                !retried && co_await authorizationStrategy_.canRespondToChallenge(retry, challenge);
            if (!alive) co_return;
            if (!answerable) {
                throw SipOutgoingCallException(
                    Kind::authorization, QStringLiteral("SIP call authorization was rejected."), status);
            }
            std::optional<SipAuthorizationHeader> header;
            std::exception_ptr refused;
            try {
                header = co_await authorizationStrategy_.respondToChallenge(retry, challenge);
            } catch (...) {
                refused = std::current_exception();
            }
            if (!alive) co_return;
            if (refused) {
                throw SipOutgoingCallException(
                    Kind::authorization, QStringLiteral("Unable to authorize the outgoing SIP call."), status,
                    {}, refused, presentStackTrace(async::stackTraceOf(refused)));
            }
            if (disposed_ || isEnded()) co_return;
            if (invitePhase_ == InvitePhase::canceling) {
                publish(State::terminated,
                        {.reason = reason, .statusCode = status, .endReason = CallEndReason::canceled});
                co_return;
            }
            dialog_.nextLocalCSeq();
            transaction = co_await sendInvite(std::move(header));
            if (!alive) co_return;
            retried = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || disposed_ || isEnded()) co_return;
    if (invitePhase_ == InvitePhase::canceling) {
        publish(State::terminated, {.reason = QStringLiteral("Outgoing SIP call canceled."),
                                    .endReason = CallEndReason::canceled});
    } else {
        publish(State::failed, {.failure = toOutgoingFailure(failure)});
    }
}

void SipOutgoingCallSession::handleProvisional(const SipMessage &response) {
    if (disposed_ || isEnded()) return;
    if (!inviteCeiling_) {
        inviteCeiling_ = scheduler_.schedule(sip_timers::timerC, alive_.guard([this] {
            const State state = snapshot_.state();
            if (state == State::trying || state == State::ringing || state == State::earlyMedia)
                cancel().ignore();
        }));
    }
    std::optional<SessionDescription> answer = answerOf(response);
    if (answer) {
        remoteDescription_ = answer;
        const std::optional<QString> tag = toTagOf(response);
        if (tag && (earlyAnswers_.contains(*tag) || earlyAnswers_.size() < maxForks))
            earlyAnswers_.insert(*tag, *answer);
    }
    const int status = response.statusLine()->statusCode();
    const State state = status == 180 ? State::ringing : status == 183 ? State::earlyMedia : State::trying;
    publish(
        state,
        {.reason = response.statusLine()->reasonPhrase(), .statusCode = status, .remoteDescription = answer});
}

async::Future<void> SipOutgoingCallSession::handleFinal(SipMessage response) {
    const int status = response.statusLine()->statusCode();
    const QString reason = response.statusLine()->reasonPhrase();
    if (status < 200 || status > 299) {
        sendQuietly(buildFailureAck(response));
        if (invitePhase_ == InvitePhase::canceling && status == 487) {
            publish(State::terminated,
                    {.reason = reason, .statusCode = status, .endReason = CallEndReason::canceled});
        } else {
            publish(State::failed,
                    {.reason = reason,
                     .statusCode = status,
                     .failure = SipOutgoingCallException(
                         Kind::rejected,
                         QStringLiteral("INVITE was rejected with %1 %2.").arg(status).arg(reason), status,
                         textMapOf(response.failureDetails(callId_.value(), targetUri_)))});
        }
        co_return;
    }

    if (!toTagOf(response)) {
        // Deliberately beyond the rule of failing alone: a 2xx without a To tag is still acknowledged.
        // No dialog came of this answer, yet the peer keeps resending it until it sees an ACK: the
        // ACK goes where the dialog would have gone, with the To as received.
        if (const std::optional<QString> to = response.headerValue(u"To")) {
            const SipDialogRoute route =
                resolveDialogRoute(response.firstContactUri(dialog_.remoteTarget()).value_or(targetUri_),
                                   recordRouteSet(response));
            sendQuietly(buildAck(*to, route));
        }
        throw SipOutgoingCallException(
            Kind::protocol, QStringLiteral("Successful INVITE response is missing the remote To tag."));
    }
    establishDialog(response);
    // Only the answer of the fork that answered counts: another fork's early SDP is not this callee's.
    remoteDescription_ = answerOf(response);
    if (!remoteDescription_) {
        if (const auto early = earlyAnswers_.constFind(*toTagOf(response)); early != earlyAnswers_.constEnd())
            remoteDescription_ = *early;
    }
    earlyAnswers_.clear();
    const SipMessage ack = buildAck(dialog_.remoteAddress(), dialog_.route());
    const QByteArray ackBytes = encoder_.encode(ack);
    sentAck_ = SentAck{response.cseq(), *toTagOf(response), ackBytes};
    try {
        transport_.send(ackBytes).ignore();
    } catch (...) {
    }

    if (!remoteDescription_) {
        // Deliberately beyond failing alone: a 2xx without SDP is acknowledged, then ended by BYE.
        // The peer has answered and stays in the call until it is ended by BYE. What the BYE meets
        // changes nothing: the call fails either way.
        const auto alive = alive_.token();
        co_await settled(sendByeWithinBudget(false));
        if (!alive) co_return;
        throw SipOutgoingCallException(
            Kind::protocol, QStringLiteral("Successful INVITE response did not contain an SDP answer."),
            status);
    }
    if (invitePhase_ == InvitePhase::canceling) {
        publish(State::terminating,
                {.reason = reason, .statusCode = status, .remoteDescription = remoteDescription_});
        co_await sendBye(CallEndReason::canceled, false);
        co_return;
    }
    publish(State::confirmed,
            {.reason = reason, .statusCode = status, .remoteDescription = remoteDescription_});
}

void SipOutgoingCallSession::establishDialog(const SipMessage &response) {
    dialog_.establish(response.headerValue(u"To").value_or(QString()), response.firstContactUri(),
                      recordRouteSet(response));
}

bool SipOutgoingCallSession::handleForked2xx(const SipMessage &response) {
    const SipStatusLine *status = response.statusLine();
    if (!sentAck_ || !invite_ || !status || status->statusCode() < 200 || status->statusCode() > 299)
        return false;
    std::optional<QString> tag;
    std::optional<QString> to;
    try {
        if (response.cseq() != sentAck_->cseq || response.topVia().branch() != invite_->topVia().branch())
            return false;
        tag = toTagOf(response);
        to = response.headerValue(u"To");
    } catch (const std::exception &) {
        return false;
    }
    if (!tag || tag->isEmpty() || *tag == sentAck_->remoteTag || !to) return false;
    if (const auto known = forkAcks_.constFind(*tag); known != forkAcks_.constEnd()) {
        // A retransmission: the ACK again, the BYE has gone.
        try {
            transport_.send(*known).ignore();
        } catch (...) {
        }
        return true;
    }
    // The callee of this fork answered too and waits for its ACK; the call is another fork's, so
    // its dialog is ended at once, along the route and target its own 2xx names.
    SipDialogRoute route;
    try {
        route = resolveDialogRoute(response.firstContactUri(targetUri_).value_or(targetUri_),
                                   recordRouteSet(response));
    } catch (const std::exception &) {
        return true;
    }
    const qint64 number = sentAck_->cseq.sequence();
    const auto request = [&](const QString &method, qint64 sequence) {
        QList<SipHeader> headers{
            dialog_.viaHeader(),
            dialog_.maxForwardsHeader(),
            SipHeader(QStringLiteral("To"), *to),
            fromHeader(),
            SipHeader(QStringLiteral("Call-ID"), callId_.value()),
            SipHeader(QStringLiteral("CSeq"), QString::number(sequence) + u' ' + method)};
        for (const QString &value : route.routes) headers.append(SipHeader(QStringLiteral("Route"), value));
        headers.append(dialog_.userAgentHeader());
        return SipMessage(SipRequestLine(method, route.requestUri), std::move(headers));
    };
    const QByteArray ack = encoder_.encode(request(QStringLiteral("ACK"), number));
    if (forkAcks_.size() < maxForks) forkAcks_.insert(*tag, ack);
    try {
        transport_.send(ack).ignore();
    } catch (...) {
    }
    sendQuietly(request(QStringLiteral("BYE"), number + 1));
    return true;
}

bool SipOutgoingCallSession::handleCancelResponse(const SipMessage &response) {
    const SipStatusLine *status = response.statusLine();
    if (!status || !invite_ || invitePhase_ != InvitePhase::canceling) return false;
    try {
        if (response.cseq().method() != u"CANCEL" || response.topVia().branch() != invite_->topVia().branch())
            return false;
    } catch (const std::exception &) {
        return false;
    }
    if (status->statusCode() == 481) {
        giveUpInvite(QStringLiteral("The callee no longer has the INVITE that was cancelled."));
    }
    return true;
}

void SipOutgoingCallSession::giveUpInvite(const QString &reason) {
    cancelTimer_.reset();
    if (disposed_ || isEnded() || snapshot_.state() == State::confirmed || !inviteTransaction_) return;
    // The INVITE's wait ends as cancelled, and the call with it.
    inviteTransaction_->cancel(reason);
}

// Deliberate: a retransmitted 2xx of the first INVITE gets the same ACK again, so that the callee stops.
bool SipOutgoingCallSession::resendAckOfRetransmitted2xx(const SipMessage &response) {
    if (!sentAck_) return false;
    const SipStatusLine *status = response.statusLine();
    if (!status || status->statusCode() < 200 || status->statusCode() > 299) return false;
    try {
        if (response.cseq() != sentAck_->cseq || response.to().tag() != sentAck_->remoteTag) return false;
    } catch (const std::exception &) {
        return false;
    }
    try {
        transport_.send(sentAck_->bytes).ignore();
    } catch (...) {
    }
    return true;
}

// ---- cancel

async::Future<void> SipOutgoingCallSession::cancel() {
    ensureNotDisposed();
    if (invitePhase_ == InvitePhase::notStarted) co_return;
    // A dialog already being ended by BYE has nothing left to cancel.
    if (isEnded() || snapshot_.state() == State::terminating) co_return;
    if (snapshot_.state() == State::confirmed) {
        throw StateError(QStringLiteral("Confirmed calls require a BYE dialog transaction."));
    }
    if (invitePhase_ == InvitePhase::canceling) co_return;
    if (!invite_) {
        publish(State::terminated,
                {.reason = QStringLiteral("Canceled before INVITE authorization completed"),
                 .endReason = CallEndReason::canceled});
        co_return;
    }
    invitePhase_ = InvitePhase::canceling;
    publish(State::canceling);
    // A callee that lost the transaction answers neither the CANCEL nor the INVITE: after 64*T1
    // the INVITE counts as cancelled all the same.
    cancelTimer_ = scheduler_.schedule(sip_timers::transactionTimeout, alive_.guard([this] {
        giveUpInvite(QStringLiteral("The INVITE got no final response after its CANCEL."));
    }));
    co_await transport_.send(encoder_.encode(buildCancel(*invite_)));
}

// ---- BYE

async::Future<void> SipOutgoingCallSession::sendBye(CallEndReason endReason, bool emitTerminating) {
    if (byePhase_ != ByePhase::none) co_return;
    byePhase_ = ByePhase::preparing;
    dialog_.stopHoldWork();
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        std::optional<SipAuthorizationHeader> header =
            co_await authorizationStrategy_.authorize(byeAuthorizationRequest());
        if (!alive) co_return;
        if (!disposed_ && !isEnded()) {
            if (emitTerminating) publish(State::terminating);
            byePhase_ = ByePhase::sent;
            track(byeOperation_, awaitByeFinal(std::move(header), endReason));
            co_await nextTurn(scheduler_);
            if (!alive) co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
    if (failure && !disposed_ && !isEnded()) publish(State::failed, {.failure = toOutgoingFailure(failure)});
    if (byePhase_ == ByePhase::preparing) byePhase_ = ByePhase::none;
    if (failure) std::rethrow_exception(failure);
}

async::Future<void> SipOutgoingCallSession::awaitByeFinal(std::optional<SipAuthorizationHeader> header,
                                                          CallEndReason endReason) {
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        SipDialogRequest bye = dialog_.byeRequest([this] { return !disposed_ && !isEnded(); });
        const std::optional<SipDialogOutcome> outcome =
            co_await dialog_.exchange(std::move(bye), std::move(header), byeTransaction_);
        if (!alive || !outcome || disposed_ || isEnded()) co_return;
        const int status = outcome->statusCode();
        const QString reason = outcome->reasonPhrase();
        if (outcome->challengeRefused) {
            publish(State::failed,
                    {.failure = SipOutgoingCallException(
                         Kind::authorization,
                         QStringLiteral("BYE authorization was rejected with %1 %2.").arg(status).arg(reason),
                         status)});
            co_return;
        }
        const SipResponseDecision decision = SipResponseClassifier::instance().classify(
            outcome->response, SipResponseContext::bye, QStringLiteral("BYE"));
        if (decision.action() == SipResponseAction::success) {
            publish(State::terminated, {.reason = reason, .statusCode = status, .endReason = endReason});
        } else {
            publish(State::failed,
                    {.reason = reason,
                     .statusCode = status,
                     .failure = SipOutgoingCallException(
                         Kind::protocol,
                         QStringLiteral("BYE was rejected with %1 %2.").arg(status).arg(reason), status)});
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || disposed_ || isEnded()) co_return;
    publish(State::failed, {.failure = toOutgoingFailure(failure)});
}

async::Future<void> SipOutgoingCallSession::sendByeWithinBudget(bool allowTransferredState) {
    SipReinviteOperationControl control(scheduler_, sip_timers::transactionTimeout);
    const auto alive = alive_.token();
    const std::optional<SipAuthorizationHeader> header =
        co_await control.guard(authorizationStrategy_.authorize(byeAuthorizationRequest()));
    if (!alive) co_return;
    // After a transfer the call has ended here while the peer still holds the dialog.
    const bool afterTransfer = allowTransferredState && (endPhase_ == EndPhase::transferredAwaitingBye ||
                                                         endPhase_ == EndPhase::transferredByeSent);
    if (!disposed_ && (!isEnded() || afterTransfer)) {
        co_await control.guard(
            transport_.send(encoder_.encode(dialog_.buildRequest(QStringLiteral("BYE"), header))));
    }
    control.dispose();
}

// ---- received messages, transport loss, disposal

bool SipOutgoingCallSession::handleMessage(const SipMessage &message) {
    if (!inviteLeft() || disposed_) return false;
    try {
        if (message.callId() != callId_.value()) return false;
    } catch (const std::exception &) {
        return false;
    }
    if (message.isRequest()) {
        const QString method = text::toUpperCase(message.requestLine()->method());
        if (method == u"BYE") {
            const State state = snapshot_.state();
            if (state != State::confirmed && state != State::terminating && !isTransferred()) return false;
            handleRemoteBye(message).ignore();
            return true;
        }
        if (method == u"NOTIFY") {
            if (!operation_ || !operation_->completer || !operation_->subscriptionActive) return false;
            handleReferNotify(message);
            return true;
        }
        if (method == u"INVITE" || method == u"ACK" || method == u"CANCEL") {
            // A dialog this side is ending opens no new offer: its owner answers such a re-INVITE 481.
            if (method == u"INVITE" && (snapshot_.state() != State::confirmed || byePhase_ != ByePhase::none))
                return false;
            if (!remoteReinvites_) createRemoteReinviteController();
            return remoteReinvites_ && remoteReinvites_->handleRequest(message, dialog_.holdRunning());
        }
    }
    if (resendAckOfRetransmitted2xx(message)) return true;
    if (handleForked2xx(message)) return true;
    if (handleCancelResponse(message)) return true;
    if (dialog_.handleReinviteResponse(message)) return true;
    if (inviteTransaction_ && inviteTransaction_->handleResponse(message)) return true;
    if (operation_ && operation_->transaction && operation_->transaction->handleResponse(message))
        return true;
    if (dialog_.handleDtmfResponse(message)) return true;
    if (byeTransaction_ && byeTransaction_->handleResponse(message)) return true;
    return false;
}

void SipOutgoingCallSession::handleTransportLost() {
    dialog_.clearReinviteResponses();
    dialog_.stopHoldWork(TransactionKind::transport);
    if (!inviteLeft() || isEnded()) return;
    ++generation_;
    const State state = snapshot_.state();
    if (state != State::confirmed && state != State::terminating) {
        if (inviteTransaction_) {
            inviteTransaction_->fail(SipClientTransactionException(
                TransactionKind::transport, QStringLiteral("SIP transport disconnected during INVITE.")));
        }
        return;
    }
    if (byeTransaction_) {
        byeTransaction_->fail(SipClientTransactionException(
            TransactionKind::transport,
            QStringLiteral("SIP transport disconnected during dialog termination.")));
    }
    dialog_.reinviteTransportLost();
    const QString transferLost = QStringLiteral("SIP transport disconnected during attended transfer.");
    if (operation_ && operation_->transaction) {
        operation_->transaction->fail(
            SipClientTransactionException(TransactionKind::transport, transferLost));
    }
    dialog_.dtmfTransportLost();
    failTransfer(SipOutgoingCallException(Kind::transport, transferLost));
}

void SipOutgoingCallSession::failInviteTransaction(const SipOutgoingCallException &exception) {
    if (!inviteLeft() || disposed_ || isEnded() || !inviteTransaction_) return;
    TransactionKind kind = TransactionKind::protocol;
    switch (exception.kind()) {
        case Kind::timeout:
            kind = TransactionKind::timeout;
            break;
        case Kind::transport:
            kind = TransactionKind::transport;
            break;
        case Kind::canceled:
            kind = TransactionKind::canceled;
            break;
        case Kind::authorization:
        case Kind::rejected:
        case Kind::protocol:
            kind = TransactionKind::protocol;
            break;
    }
    inviteTransaction_->fail(SipClientTransactionException(kind, exception.message(), exception.cause(),
                                                           exception.causeStackTrace()
                                                               ? exception.causeStackTrace()
                                                               : presentStackTrace(exception.stackTrace())));
}

async::Future<void> SipOutgoingCallSession::dispose() {
    if (disposing_.isValid()) return disposing_;
    disposed_ = true;
    dialog_.clearReinviteResponses();
    ++generation_;
    dialog_.stopHoldWork();
    if (inviteTransaction_) inviteTransaction_->cancel(QStringLiteral("Outgoing SIP call disposed."));
    dialog_.supersedeReinvite(QStringLiteral("Outgoing SIP re-INVITE disposed."));
    if (byeTransaction_) byeTransaction_->cancel(QStringLiteral("Outgoing SIP dialog disposed."));
    if (operation_ && operation_->transaction)
        operation_->transaction->cancel(QStringLiteral("Outgoing SIP REFER disposed."));
    dialog_.cancelDtmf(QStringLiteral("Outgoing SIP DTMF disposed."));
    disposing_ = [](SipOutgoingCallSession *self) -> async::Future<void> {
        const auto alive = self->alive_.token();
        if (std::unique_ptr<SipRemoteReinviteController> remote = std::move(self->remoteReinvites_)) {
            co_await remote->dispose();
            if (!alive) co_return;
        }
        self->failTransfer(
            SipOutgoingCallException(Kind::canceled, QStringLiteral("Attended transfer was disposed.")));
        if (self->provisionalSubscription_.isActive()) {
            co_await self->provisionalSubscription_.cancel();
            if (!alive) co_return;
        }
        const std::vector<async::Future<void>> operations{
            self->inviteOperation_, self->byeOperation_, self->dialog_.holdSettled(),
            self->operation_ ? self->operation_->future : async::Future<void>(),
            self->dialog_.dtmfOperation()};
        for (const async::Future<void> &operation : operations) {
            if (!operation.isValid()) continue;
            co_await settled(operation);
            if (!alive) co_return;
        }
        self->publish(State::disposed);
        co_await self->snapshots_.close();
    }(this);
    return disposing_;
}

// ---- the messages

SipHeader SipOutgoingCallSession::fromHeader() const {
    return SipHeader(QStringLiteral("From"), dialog_.localAddress());
}

SipMessage SipOutgoingCallSession::buildInitialInvite(const std::optional<SipAuthorizationHeader> &header) {
    QList<SipHeader> headers{
        dialog_.viaHeader(),
        dialog_.maxForwardsHeader(),
        SipHeader(QStringLiteral("To"), u'<' + targetUri_ + u'>'),
        fromHeader(),
        SipHeader(QStringLiteral("Call-ID"), callId_.value()),
        SipHeader(QStringLiteral("CSeq"), QString::number(dialog_.localCSeq()) + QStringLiteral(" INVITE")),
        dialog_.contactHeader(),
        SipHeader(QStringLiteral("Allow"), sipDialogAllowedMethods),
        SipHeader(QStringLiteral("Supported"), QStringLiteral("ice,replaces,outbound")),
        dialog_.userAgentHeader(),
    };
    if (header) headers.append(SipHeader(header->name(), header->value()));
    for (const auto &[name, values] : applicationHeaders_.values()) {
        const QString written = applicationHeaderName(name);
        for (const QString &value : values) headers.append(SipHeader(written, value));
    }
    headers.append(SipHeader(QStringLiteral("Content-Type"), QStringLiteral("application/sdp")));
    return SipMessage(SipRequestLine(inviteMethod, targetUri_), std::move(headers),
                      localOffer_.sdp().toUtf8());
}

SipMessage SipOutgoingCallSession::buildAck(const QString &to, const SipDialogRoute &route) {
    QList<SipHeader> headers{
        dialog_.viaHeader(),
        dialog_.maxForwardsHeader(),
        SipHeader(QStringLiteral("To"), to),
        fromHeader(),
        SipHeader(QStringLiteral("Call-ID"), callId_.value()),
        SipHeader(QStringLiteral("CSeq"), QString::number(dialog_.localCSeq()) + QStringLiteral(" ACK")),
    };
    for (const QString &value : route.routes) headers.append(SipHeader(QStringLiteral("Route"), value));
    headers.append(dialog_.userAgentHeader());
    return SipMessage(SipRequestLine(QStringLiteral("ACK"), route.requestUri), std::move(headers));
}

SipMessage SipOutgoingCallSession::buildFailureAck(const SipMessage &response) const {
    QList<SipHeader> headers = invite_->headersIn({u"via", u"max-forwards", u"from", u"call-id"});
    headers.append(SipHeader(QStringLiteral("To"), response.requireSingleHeaderValue(QStringLiteral("To"))));
    headers.append(
        SipHeader(QStringLiteral("CSeq"), QString::number(dialog_.localCSeq()) + QStringLiteral(" ACK")));
    headers.append(dialog_.userAgentHeader());
    return SipMessage(SipRequestLine(QStringLiteral("ACK"), targetUri_), std::move(headers));
}

SipMessage SipOutgoingCallSession::buildCancel(const SipMessage &invite) const {
    QList<SipHeader> headers = invite.headersIn({u"via", u"max-forwards", u"to", u"from", u"call-id"});
    headers.append(
        SipHeader(QStringLiteral("CSeq"), QString::number(dialog_.localCSeq()) + QStringLiteral(" CANCEL")));
    headers.append(dialog_.userAgentHeader());
    return SipMessage(SipRequestLine(QStringLiteral("CANCEL"), invite.requestLine()->requestUri()),
                      std::move(headers));
}

void SipOutgoingCallSession::sendQuietly(const SipMessage &message) {
    const QByteArray bytes = encoder_.encode(message);
    try {
        transport_.send(bytes).ignore();
    } catch (...) {
        // A transport that refuses at once is about to report its loss, which ends the call.
    }
}

// ---- publishing

void SipOutgoingCallSession::publish(State state, Publication publication) {
    if (state == State::terminating) supersedeLocalReinvite();
    if (state == State::terminated || state == State::failed || state == State::disposed) {
        supersedeLocalReinvite();
        ++generation_;
        cancelTimer_.reset();
        inviteCeiling_.reset();
    }
    if (state == State::confirmed || state == State::terminating) inviteCeiling_.reset();
    snapshot_ = SipOutgoingCallSnapshot({
        .callId = callId_,
        .state = state,
        .updatedAt = scheduler_.now(),
        .remoteDescription =
            publication.remoteDescription ? publication.remoteDescription : remoteDescription_,
        .statusCode = publication.statusCode,
        .reason = std::move(publication.reason),
        .endReason = publication.endReason,
        .failure = std::move(publication.failure),
    });
    if (!snapshots_.isClosed()) snapshots_.add(snapshot_);
}

void SipOutgoingCallSession::publish(State state) {
    publish(state, Publication{});
}

void SipOutgoingCallSession::supersedeLocalReinvite() {
    dialog_.stopHoldWork();
    dialog_.supersedeReinvite(QStringLiteral("SIP dialog termination superseded the re-INVITE."));
}

void SipOutgoingCallSession::track(async::Future<void> &slot, async::Future<void> operation) {
    operation.ignore();
    slot = operation;
    operation.onComplete(alive_.guard([&slot](const async::Future<void> &done) {
        if (slot == done) slot = {};
    }));
}

}  // namespace vexo
