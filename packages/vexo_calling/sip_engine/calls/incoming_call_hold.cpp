// The requests an answered call sends inside its dialog on the application's behalf: the hold and
// resume re-INVITE with its ACKs and glare back-off, and DTMF by INFO.

#include "platform/text/text.h"
#include "platform/text/utf8.h"
#include "vexo_calling/sip_engine/calls/glare_retry.h"
#include "vexo_calling/sip_engine/calls/incoming_call_session.h"
#include "vexo_calling/sip_engine/transaction/response_classifier.h"

namespace vexo {

using State = SipIncomingCallState;
using Kind = CallingFailureKind;

namespace {

const QString proxyAuthorization = QStringLiteral("Proxy-Authorization");
const QString dtmfTones = QStringLiteral("0123456789*#ABCD");

std::optional<QString> presentStackTrace(const QString &stackTrace) {
    if (stackTrace.isEmpty()) return std::nullopt;
    return stackTrace;
}

bool isTransactionTimeout(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const SipClientTransactionException &e) {
        return e.kind() == SipClientTransactionFailureKind::timeout;
    } catch (...) {
        return false;
    }
}

struct Challenge {
    std::optional<QString> value;
    QString headerName;
};

// 407 comes from a proxy and is answered with Proxy-Authorization, 401 from the peer's registrar.
Challenge challengeOf(const SipMessage &response, int status) {
    if (status == 407) return {response.headerValue(u"Proxy-Authenticate"), proxyAuthorization};
    return {response.headerValue(u"WWW-Authenticate"), QStringLiteral("Authorization")};
}

}  // namespace

bool SipIncomingCallSession::inDialogOperationInProgress() const {
    return holdOperation_.isValid() || (remoteReinvites_ && remoteReinvites_->hasOpenOffer()) ||
           byeTransaction_ != nullptr || dtmfOperation_.isValid();
}

SipHeader SipIncomingCallSession::newVia() {
    return SipHeader(QStringLiteral("Via"),
                     QStringLiteral("SIP/2.0/") + text::toUpperCase(settings_.transport()) + u' ' +
                         identity_.sentBy() + QStringLiteral(";branch=") + branches_.next());
}

// ---- hold and resume

async::Future<SipDialogNegotiationResult> SipIncomingCallSession::setHeld(
    bool held, SessionDescription localOffer, std::shared_ptr<SipReinviteOperationControl> control,
    bool refresh) {
    requireState({State::confirmed});
    if (localOffer.type() != SessionDescriptionType::offer) {
        throw ArgumentError(QStringLiteral("A hold re-INVITE requires an SDP offer."),
                            QStringLiteral("localOffer"));
    }
    if (!control)
        throw ArgumentError(QStringLiteral("A re-INVITE operation control is required."),
                            QStringLiteral("control"));
    if (held == held_ && !refresh) {
        throw StateError(QStringLiteral("The SIP dialog already has the requested hold state."));
    }
    if (inDialogOperationInProgress()) {
        throw StateError(QStringLiteral("Another in-dialog SIP operation is in progress."));
    }
    holdControl_ = control;
    auto result = std::make_shared<std::optional<SipDialogNegotiationResult>>();
    const async::Future<void> operation = runHoldReinvite(control, held, std::move(localOffer), result);
    holdOperation_ = operation;
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        co_await async::Future<void>(operation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        if (failure) throw toIncomingCallException(failure);
        throw StateError(QStringLiteral("Incoming SIP call is disposed."));
    }
    if (holdOperation_ == operation) {
        holdOperation_ = {};
        localReinvite_.reset();
        holdControl_.reset();
    }
    if (failure) throw toIncomingCallException(failure);
    if (!*result) throw StateError(QStringLiteral("Incoming SIP call is disposed."));
    co_return std::move(**result);
}

async::Future<void> SipIncomingCallSession::runHoldReinvite(
    std::shared_ptr<SipReinviteOperationControl> control, bool held, SessionDescription offer,
    std::shared_ptr<std::optional<SipDialogNegotiationResult>> result) {
    const auto alive = alive_.token();
    // Every authorization of this operation names the target the dialog had when it began.
    const QString requestUri = dialogRoute().requestUri;
    std::optional<SipAuthorizationHeader> header = co_await control->guard(authorizationStrategy_.authorize(
        SipAuthorizationRequest(QStringLiteral("INVITE"), requestUri, false, proxyAuthorization)));
    if (!alive) co_return;
    if (disposed_ || snapshot_.state() != State::confirmed) {
        throw SipIncomingCallException(Kind::canceled,
                                       QStringLiteral("SIP dialog ended before authorization completed."));
    }
    int attempt = 0;
    bool retried = false;
    for (;;) {
        control->throwIfUnavailable(settings_.operationTimeout());
        const qint64 number = ++localCSeq_;
        const SipMessage reinvite = buildReinvite(number, header, offer);
        auto operation = std::make_shared<SipLocalReinviteOperation>(reinvite, scheduler_, transport_);
        localReinvite_ = operation;
        // The 2xx's ACK follows the dialog as it was when the re-INVITE left, unless the 2xx itself
        // names a new target.
        reinviteResponses().registerReinvite(
            [this, number, authorization = reinvite.headersIn({u"authorization", u"proxy-authorization"}),
             target = remoteTarget_, routes = routeSet_](const SipMessage &response) {
                return buildReinviteSuccessAck(response, authorization, number, target, routes);
            },
            reinvite);

        std::optional<SipMessage> final;
        std::exception_ptr runFailure;
        try {
            final = co_await operation->run();
        } catch (...) {
            runFailure = std::current_exception();
        }
        if (!alive) co_return;
        if (runFailure) {
            if (operation->timedOut() || isTransactionTimeout(runFailure)) {
                co_await terminateAfterReinviteFailure(
                    CallEndReason::timeout, QStringLiteral("Local re-INVITE final response timeout"));
                if (!alive) co_return;
            }
            co_await finishReinviteAttempt(operation);
            if (!alive) co_return;
            std::rethrow_exception(runFailure);
        }
        co_await finishReinviteAttempt(operation);
        if (!alive) co_return;

        const SipMessage &response = *final;
        const SipResponseDecision decision = SipResponseClassifier::instance().classify(
            response, held ? SipResponseContext::localReinviteHold : SipResponseContext::localReinviteUnhold,
            QStringLiteral("INVITE"));
        const int status = decision.statusCode();
        const QString reason = response.statusLine()->reasonPhrase();

        if (decision.action() == SipResponseAction::authenticateAndRetry) {
            co_await send(buildReinviteFailureAck(reinvite, response));
            if (!alive) co_return;
            control->throwIfUnavailable();
            const Challenge challenge = challengeOf(response, status);
            const SipAuthorizationRequest retry(QStringLiteral("INVITE"), requestUri, false,
                                                challenge.headerName);
            const bool answerable =
                !retried && co_await authorizationStrategy_.canRespondToChallenge(retry, challenge.value);
            if (!alive) co_return;
            if (!answerable) {
                throw SipIncomingCallException(Kind::authentication,
                                               QStringLiteral("SIP authorization rejected the re-INVITE."));
            }
            std::exception_ptr authorizationFailure;
            try {
                header = co_await control->guard(
                    authorizationStrategy_.respondToChallenge(retry, challenge.value));
            } catch (...) {
                authorizationFailure = std::current_exception();
            }
            if (!alive) co_return;
            if (authorizationFailure) {
                try {
                    std::rethrow_exception(authorizationFailure);
                } catch (const SipClientTransactionException &) {
                    throw;
                } catch (...) {
                    throw SipIncomingCallException(
                        Kind::authentication, QStringLiteral("Unable to authorize the hold re-INVITE."),
                        std::nullopt, {}, authorizationFailure,
                        presentStackTrace(async::stackTraceOf(authorizationFailure)));
                }
            }
            retried = true;
            if (disposed_ || snapshot_.state() != State::confirmed) {
                throw SipIncomingCallException(
                    Kind::canceled, QStringLiteral("SIP dialog ended before authorization completed."));
            }
            continue;
        }

        if (decision.action() == SipResponseAction::ackAndRetryGlare) {
            const std::optional<Duration> delay =
                glareRetryDelay(attempt, false, random_, response.headerValue(u"Retry-After"));
            if (delay) {
                co_await send(buildReinviteFailureAck(reinvite, response));
                if (!alive) co_return;
                control->throwIfUnavailable(*delay + settings_.operationTimeout());
                co_await waitGlareDelay(*delay, control);
                if (!alive) co_return;
                ensureGlareRetryAllowed();
                ++attempt;
                continue;
            }
        }

        if (decision.action() == SipResponseAction::ackAndTerminateDialog) {
            co_await send(buildReinviteFailureAck(reinvite, response));
            if (!alive) co_return;
            co_await terminateDialogGone(status, reason);
            if (!alive) co_return;
            throw SipIncomingCallException(
                Kind::protocol,
                QStringLiteral("The remote peer no longer has the SIP dialog (%1 %2).")
                    .arg(status)
                    .arg(reason),
                status, decision.details());
        }

        if (decision.action() == SipResponseAction::success) {
            co_await reinviteResponses().sendAck(response);
            if (!alive) co_return;
            if (disposed_ || remoteByeReceived_ || snapshot_.state() != State::confirmed) {
                throw SipIncomingCallException(
                    Kind::canceled, QStringLiteral("The SIP dialog ended before the re-INVITE completed."));
            }
            if (const std::optional<QString> contact = response.firstContactUri()) remoteTarget_ = *contact;
            if (control->isDone()) {
                co_await terminateAfterReinviteFailure(
                    CallEndReason::canceled,
                    QStringLiteral("Canceled re-INVITE was accepted by the remote peer"));
                if (!alive) co_return;
                control->throwIfUnavailable();
            }
            std::optional<SessionDescription> answer;
            std::exception_ptr unreadable;
            try {
                answer = response.sdpAnswer();
            } catch (const FormatError &) {
                unreadable = std::current_exception();
            }
            if (unreadable) {
                co_await terminateAfterReinviteFailure(
                    CallEndReason::protocolFailure,
                    QStringLiteral("Accepted re-INVITE has an invalid SDP answer"));
                if (!alive) co_return;
                throw SipIncomingCallException(
                    Kind::protocol,
                    QStringLiteral("Successful hold re-INVITE response has an invalid SDP answer."),
                    std::nullopt, {}, unreadable, presentStackTrace(async::stackTraceOf(unreadable)));
            }
            if (!answer) {
                co_await terminateAfterReinviteFailure(
                    CallEndReason::protocolFailure, QStringLiteral("Accepted re-INVITE has no SDP answer"));
                if (!alive) co_return;
                throw SipIncomingCallException(
                    Kind::protocol, QStringLiteral("Successful hold re-INVITE response has no SDP answer."));
            }
            held_ = held;
            *result = SipDialogNegotiationResult{
                .answer = std::move(*answer), .statusCode = status, .reasonPhrase = reason};
            co_return;
        }

        // Any other final response, a 491 past its retries among them.
        co_await send(buildReinviteFailureAck(reinvite, response));
        if (!alive) co_return;
        if (status == 408) {
            co_await terminateAfterReinviteFailure(CallEndReason::timeout,
                                                   QStringLiteral("Remote re-INVITE timeout"));
            if (!alive) co_return;
        } else {
            control->throwIfUnavailable();
        }
        throw SipIncomingCallException(
            Kind::rejected, QStringLiteral("Hold re-INVITE was rejected with %1 %2.").arg(status).arg(reason),
            status, decision.details());
    }
}

async::Future<void> SipIncomingCallSession::finishReinviteAttempt(
    std::shared_ptr<SipLocalReinviteOperation> operation) {
    reinviteResponses().markInactive(operation->request());
    if (localReinvite_ == operation) localReinvite_.reset();
    co_await operation->dispose();
}

void SipIncomingCallSession::ensureGlareRetryAllowed() const {
    ensureNotDisposed();
    if (remoteByeReceived_ || snapshot_.state() != State::confirmed) {
        throw SipIncomingCallException(Kind::canceled,
                                       QStringLiteral("SIP dialog ended before the re-INVITE glare retry."));
    }
}

async::Future<void> SipIncomingCallSession::waitGlareDelay(
    Duration delay, std::shared_ptr<SipReinviteOperationControl> control) {
    ensureGlareRetryAllowed();
    glareDelay_ = std::make_unique<CancellableCallingDelay>(scheduler_, delay);
    CancellableCallingDelay *const waiting = glareDelay_.get();
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        co_await control->guard(waiting->future());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (glareDelay_.get() == waiting) {
        glareDelay_->cancel();
        glareDelay_.reset();
    }
    if (failure) std::rethrow_exception(failure);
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

SipMessage SipIncomingCallSession::buildReinvite(qint64 number,
                                                 const std::optional<SipAuthorizationHeader> &header,
                                                 const SessionDescription &offer) {
    const SipDialogRoute route = dialogRoute();
    QList<SipHeader> headers{
        newVia(),
        SipHeader(QStringLiteral("Max-Forwards"), QString::number(settings_.maxForwards())),
        SipHeader(QStringLiteral("From"), localTo_),
        SipHeader(QStringLiteral("To"), remoteFrom_),
        SipHeader(QStringLiteral("Call-ID"), sipCallId_),
        SipHeader(QStringLiteral("CSeq"), QString::number(number) + QStringLiteral(" INVITE")),
    };
    for (const QString &value : route.routes) headers.append(SipHeader(QStringLiteral("Route"), value));
    headers << SipHeader(QStringLiteral("Contact"), u'<' + identity_.contactUri() + u'>')
            << SipHeader(QStringLiteral("Allow"),
                         QStringLiteral("INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY"))
            << SipHeader(QStringLiteral("Supported"), QStringLiteral("ice,replaces,outbound"))
            << SipHeader(QStringLiteral("User-Agent"), settings_.userAgent());
    if (header) headers.append(SipHeader(header->name(), header->value()));
    headers.append(SipHeader(QStringLiteral("Content-Type"), QStringLiteral("application/sdp")));
    return SipMessage(SipRequestLine(QStringLiteral("INVITE"), route.requestUri), std::move(headers),
                      text::encodeUtf8(offer.sdp()));
}

SipMessage SipIncomingCallSession::buildReinviteFailureAck(const SipMessage &reinvite,
                                                           const SipMessage &response) const {
    // The same branch as the re-INVITE: this ACK belongs to its transaction.
    QList<SipHeader> headers = reinvite.headersIn({u"via", u"max-forwards", u"from", u"call-id", u"route"});
    headers << SipHeader(QStringLiteral("To"), response.headerValue(u"To").value_or(remoteFrom_))
            << SipHeader(QStringLiteral("CSeq"),
                         QString::number(reinvite.cseq().sequence()) + QStringLiteral(" ACK"))
            << SipHeader(QStringLiteral("User-Agent"), settings_.userAgent());
    return SipMessage(SipRequestLine(QStringLiteral("ACK"), reinvite.requestLine()->requestUri()),
                      std::move(headers));
}

SipMessage SipIncomingCallSession::buildReinviteSuccessAck(const SipMessage &response,
                                                           const QList<SipHeader> &authorization,
                                                           qint64 number, const QString &target,
                                                           const QStringList &routeSet) {
    const SipDialogRoute route =
        resolveDialogRoute(response.firstContactUri(target).value_or(target), routeSet);
    QList<SipHeader> headers{
        newVia(),
        SipHeader(QStringLiteral("Max-Forwards"), QString::number(settings_.maxForwards())),
        SipHeader(QStringLiteral("From"), localTo_),
        SipHeader(QStringLiteral("To"), response.headerValue(u"To").value_or(remoteFrom_)),
        SipHeader(QStringLiteral("Call-ID"), sipCallId_),
        SipHeader(QStringLiteral("CSeq"), QString::number(number) + QStringLiteral(" ACK")),
    };
    headers += authorization;
    for (const QString &value : route.routes) headers.append(SipHeader(QStringLiteral("Route"), value));
    headers.append(SipHeader(QStringLiteral("User-Agent"), settings_.userAgent()));
    return SipMessage(SipRequestLine(QStringLiteral("ACK"), route.requestUri), std::move(headers));
}

// ---- DTMF

async::Future<void> SipIncomingCallSession::sendDtmf(QString tone) {
    requireState({State::confirmed});
    if (tone.size() != 1 || !dtmfTones.contains(tone.front())) {
        throw ArgumentError(QStringLiteral("Unsupported DTMF tone."), QStringLiteral("tone"));
    }
    if (inDialogOperationInProgress()) {
        throw StateError(QStringLiteral("Another in-dialog SIP operation is in progress."));
    }
    if (transport_.state() != SipTransportState::connected) {
        throw SipIncomingCallException(
            Kind::transport, QStringLiteral("SIP transport is not connected for a dialog request."));
    }
    const async::Future<void> operation = runDtmf(std::move(tone));
    dtmfOperation_ = operation;
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        co_await async::Future<void>(operation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive && dtmfOperation_ == operation) {
        dtmfOperation_ = {};
        dtmfTransaction_.reset();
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

async::Future<void> SipIncomingCallSession::runDtmf(QString tone) {
    const auto alive = alive_.token();
    const int generation = generation_;
    std::optional<SipAuthorizationHeader> header =
        co_await authorizationStrategy_.authorize(authorizationRequest(QStringLiteral("INFO")));
    if (!alive) co_return;
    ensureDtmfStillUsable(generation);
    bool retried = false;
    for (;;) {
        dtmfTransaction_ = std::make_unique<SipNonInviteClientTransaction>(
            buildInfo(++localCSeq_, header, tone), transport_, scheduler_);
        const SipMessage response = co_await dtmfTransaction_->start();
        if (!alive) co_return;
        const int status = response.statusLine()->statusCode();
        const QString reason = response.statusLine()->reasonPhrase();
        if (status >= 200 && status < 300) co_return;
        if (status != 401 && status != 407) {
            throw SipIncomingCallException(
                Kind::rejected, QStringLiteral("DTMF INFO was rejected with %1 %2.").arg(status).arg(reason),
                status);
        }
        const Challenge challenge = challengeOf(response, status);
        const SipAuthorizationRequest retry =
            authorizationRequest(QStringLiteral("INFO"), challenge.headerName);
        const bool answerable =
            !retried && co_await authorizationStrategy_.canRespondToChallenge(retry, challenge.value);
        if (!alive) co_return;
        if (!answerable) {
            throw SipIncomingCallException(
                Kind::authentication,
                QStringLiteral("DTMF INFO authorization was rejected with %1 %2.").arg(status).arg(reason),
                status);
        }
        header = co_await authorizationStrategy_.respondToChallenge(retry, challenge.value);
        if (!alive) co_return;
        ensureDtmfStillUsable(generation);
        retried = true;
    }
}

SipMessage SipIncomingCallSession::buildInfo(qint64 number,
                                             const std::optional<SipAuthorizationHeader> &header,
                                             const QString &tone) {
    const SipDialogRoute route = dialogRoute();
    QList<SipHeader> headers{
        newVia(),
        SipHeader(QStringLiteral("Max-Forwards"), QString::number(settings_.maxForwards())),
        SipHeader(QStringLiteral("From"), localTo_),
        SipHeader(QStringLiteral("To"), remoteFrom_),
        SipHeader(QStringLiteral("Call-ID"), sipCallId_),
        SipHeader(QStringLiteral("CSeq"), QString::number(number) + QStringLiteral(" INFO")),
    };
    if (header) headers.append(SipHeader(header->name(), header->value()));
    for (const QString &value : route.routes) headers.append(SipHeader(QStringLiteral("Route"), value));
    headers << SipHeader(QStringLiteral("Content-Type"), QStringLiteral("application/dtmf-relay"))
            << SipHeader(QStringLiteral("User-Agent"), settings_.userAgent());
    return SipMessage(
        SipRequestLine(QStringLiteral("INFO"), route.requestUri), std::move(headers),
        text::encodeUtf8(QStringLiteral("Signal=") + tone + QStringLiteral("\r\nDuration=160\r\n")));
}

}  // namespace vexo
