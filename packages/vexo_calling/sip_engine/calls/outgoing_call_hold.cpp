// Hold and resume of the outgoing call by re-INVITE: one challenge answered, glare (491) retried
// after a random back-off, and the ends of the dialog that a re-INVITE can bring.

#include "platform/text/text.h"
#include "vexo_calling/sip_engine/calls/glare_retry.h"
#include "vexo_calling/sip_engine/calls/outgoing_call_session.h"
#include "vexo_calling/sip_engine/calls/outgoing_call_support.h"

namespace vexo {

using namespace outgoing_call_detail;
using State = SipOutgoingCallState;
using Kind = SipOutgoingCallFailureKind;
using TransactionKind = SipClientTransactionFailureKind;

namespace {

// The response's failure details with the classifier's over them.
TextMap failureDetailsOf(const SipMessage &response, const SipResponseDecision &decision,
                         const QString &callId, const QString &targetUri) {
    TextMap details = textMapOf(response.failureDetails(callId, targetUri));
    for (const auto &[key, value] : decision.details()) details.insert(key, value);
    return details;
}

bool isTransactionTimeout(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const SipClientTransactionException &e) {
        return e.kind() == TransactionKind::timeout;
    } catch (...) {
        return false;
    }
}

// Ends the attempt once nobody waits for its responses any more.
async::Future<void> retire(std::unique_ptr<SipLocalReinviteOperation> operation) {
    if (operation) co_await operation->dispose();
}

}  // namespace

async::Future<SipDialogNegotiationResult> SipOutgoingCallSession::setHeld(
    bool held, SessionDescription localOffer, std::shared_ptr<SipReinviteOperationControl> control,
    bool refresh) {
    ensureNotDisposed();
    if (snapshot_.state() != State::confirmed) {
        throw StateError(QStringLiteral("Only a confirmed SIP dialog can be renegotiated."));
    }
    if (localOffer.type() != SessionDescriptionType::offer) {
        throw ArgumentError(QStringLiteral("A hold re-INVITE requires an SDP offer."),
                            QStringLiteral("localOffer"));
    }
    if (held == held_ && !refresh) {
        throw StateError(QStringLiteral("The SIP dialog already has the requested hold state."));
    }
    ensureNotBusy(true);
    const auto alive = alive_.token();
    holdControl_ = control;
    const async::Future<SipDialogNegotiationResult> operation =
        runHoldReinvite(std::move(control), held, std::move(localOffer));
    async::Future<void> running = operation.then([](const SipDialogNegotiationResult &) {});
    running.ignore();
    holdOperation_ = running;
    std::optional<SipDialogNegotiationResult> result;
    std::exception_ptr failure;
    try {
        result = co_await async::Future<SipDialogNegotiationResult>(operation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive && holdOperation_ == running) {
        holdOperation_ = {};
        localReinvite_.reset();
        holdControl_.reset();
    }
    if (failure) throw toOutgoingFailure(failure);
    co_return std::move(*result);
}

async::Future<SipDialogNegotiationResult> SipOutgoingCallSession::runHoldReinvite(
    std::shared_ptr<SipReinviteOperationControl> control, bool held, SessionDescription offer) {
    const auto alive = alive_.token();
    const auto ensureAlive = [&alive] {
        if (!alive) throw StateError(QStringLiteral("Outgoing SIP call is disposed."));
    };
    const auto ensureConfirmed = [this] {
        if (disposed_ || byePreparing_ || snapshot_.state() != State::confirmed) {
            throw SipOutgoingCallException(
                Kind::canceled, QStringLiteral("SIP dialog ended before authorization completed."));
        }
    };
    const QString requestUri = dialogRequestUri();
    SipRegistrationAuthorizationStrategy &strategy = authorizationStrategy_;
    std::optional<SipAuthorizationHeader> header = co_await control->guard(
        strategy.authorize(SipAuthorizationRequest(inviteMethod, requestUri, false, proxyAuthorization)));
    ensureAlive();
    ensureConfirmed();
    if (!reinviteResponses_)
        reinviteResponses_ = std::make_unique<SipReinviteResponseCache>(scheduler_, transport_);
    int attempt = 0;
    bool retried = false;
    for (;;) {
        control->throwIfUnavailable(settings_.operationTimeout());
        ++localCSeq_;
        const qint64 number = localCSeq_;
        const SipMessage reinvite = buildReinvite(header, number, offer);
        localReinvite_ = std::make_unique<SipLocalReinviteOperation>(reinvite, scheduler_, transport_);
        SipLocalReinviteOperation *const operation = localReinvite_.get();
        const QList<SipHeader> authorization = reinvite.headersIn({u"authorization", u"proxy-authorization"});
        const QStringList routeSet = routeSet_;
        reinviteResponses_->registerReinvite(
            [this, authorization, number, routeSet](const SipMessage &response) {
                const QString target = contactTargetOf(response).value_or(remoteTarget_.value_or(targetUri_));
                return buildReinviteSuccessAck(response, authorization, number, target, routeSet);
            },
            reinvite);
        // The attempt leaves the session's hands before anything is awaited on its end.
        const auto release = [this, operation] {
            if (reinviteResponses_) reinviteResponses_->markInactive(operation->request());
            return localReinvite_.get() == operation ? std::move(localReinvite_)
                                                     : std::unique_ptr<SipLocalReinviteOperation>();
        };
        std::optional<SipMessage> response;
        std::exception_ptr error;
        try {
            response = co_await operation->run();
        } catch (...) {
            error = std::current_exception();
        }
        ensureAlive();
        if (error) {
            if (operation->timedOut() || isTransactionTimeout(error)) {
                co_await terminateAfterReinviteFailure();
                ensureAlive();
            }
            co_await retire(release());
            ensureAlive();
            throw toOutgoingFailure(error);
        }
        co_await retire(release());
        ensureAlive();

        const SipResponseDecision decision = SipResponseClassifier::instance().classify(
            *response, held ? SipResponseContext::localReinviteHold : SipResponseContext::localReinviteUnhold,
            inviteMethod);
        const int status = decision.statusCode();
        const QString reason = response->statusLine()->reasonPhrase();
        SipResponseAction action = decision.action();
        std::optional<Duration> glareDelay;
        if (action == SipResponseAction::ackAndRetryGlare) {
            glareDelay = glareRetryDelay(attempt, true, random_, response->headerValue(u"Retry-After"),
                                         settings_.maxGlareRetries());
            if (!glareDelay) action = SipResponseAction::ackAndFailOperationKeepDialog;
        }
        if (action == SipResponseAction::success) {
            co_await reinviteResponses_->sendAck(*response);
            ensureAlive();
            if (disposed_ || remoteByeReceived_ || byePreparing_ || snapshot_.state() != State::confirmed) {
                throw SipOutgoingCallException(
                    Kind::canceled, QStringLiteral("The SIP dialog ended before the re-INVITE completed."));
            }
            updateRemoteTarget(*response);
            if (control->isDone()) {
                // The peer holds the new media state though this side gave the change up.
                co_await terminateAfterReinviteFailure(
                    CallEndReason::canceled,
                    QStringLiteral("Canceled re-INVITE was accepted by the remote peer"));
                ensureAlive();
                control->throwIfUnavailable();
            }
            std::optional<SessionDescription> answer;
            std::exception_ptr undecodable;
            try {
                // A blank body counts as no answer at all.
                answer = response->sdpAnswer();
            } catch (const FormatError &) {
                undecodable = std::current_exception();
            }
            if (undecodable) {
                co_await terminateAfterReinviteFailure(
                    CallEndReason::protocolFailure,
                    QStringLiteral("Accepted re-INVITE has an invalid SDP answer"));
                ensureAlive();
                throw SipOutgoingCallException(
                    Kind::protocol,
                    QStringLiteral("Successful hold re-INVITE response has an invalid SDP answer."),
                    std::nullopt, {}, undecodable, presentStackTrace(async::stackTraceOf(undecodable)));
            }
            if (!answer) {
                co_await terminateAfterReinviteFailure(
                    CallEndReason::protocolFailure, QStringLiteral("Accepted re-INVITE has no SDP answer"));
                ensureAlive();
                throw SipOutgoingCallException(
                    Kind::protocol, QStringLiteral("Successful hold re-INVITE response has no SDP answer."),
                    status, decision.details());
            }
            held_ = held;
            co_return SipDialogNegotiationResult{
                .answer = std::move(*answer), .statusCode = status, .reasonPhrase = reason};
        }
        sendQuietly(buildReinviteFailureAck(reinvite, *response));
        switch (action) {
            case SipResponseAction::authenticateAndRetry: {
                control->throwIfUnavailable();
                const std::optional<QString> challenge =
                    response->headerValue(status == 407 ? u"Proxy-Authenticate" : u"WWW-Authenticate");
                const SipAuthorizationRequest request(
                    inviteMethod, requestUri, false,
                    status == 407 ? proxyAuthorization : QStringLiteral("Authorization"));
                const bool answerable =
                    !retried && co_await control->guard(strategy.canRespondToChallenge(request, challenge));
                ensureAlive();
                if (!answerable) {
                    throw SipOutgoingCallException(
                        Kind::authorization, QStringLiteral("SIP authorization rejected the re-INVITE."),
                        status, decision.details());
                }
                header = co_await control->guard(strategy.respondToChallenge(request, challenge));
                ensureAlive();
                ensureConfirmed();
                retried = true;
                continue;
            }
            case SipResponseAction::ackAndRetryGlare:
                control->throwIfUnavailable(*glareDelay + settings_.operationTimeout());
                co_await waitGlareDelay(*glareDelay, *control);
                ensureAlive();
                ensureNotDisposed();
                ensureGlareRetryAllowed();
                ++attempt;
                continue;
            case SipResponseAction::ackAndTerminateDialog:
                co_await terminateDialogGone(decision);
                ensureAlive();
                throw SipOutgoingCallException(
                    Kind::protocol,
                    QStringLiteral("The remote peer no longer has the SIP dialog (%1 %2).")
                        .arg(status)
                        .arg(reason),
                    status, failureDetailsOf(*response, decision, callId_.value(), targetUri_));
            default:
                if (status == 408) {
                    co_await terminateAfterReinviteFailure(CallEndReason::timeout,
                                                           QStringLiteral("Remote re-INVITE timeout"));
                    ensureAlive();
                } else {
                    control->throwIfUnavailable();
                }
                throw SipOutgoingCallException(
                    Kind::rejected,
                    QStringLiteral("Hold re-INVITE was rejected with %1 %2.").arg(status).arg(reason), status,
                    failureDetailsOf(*response, decision, callId_.value(), targetUri_));
        }
    }
}

void SipOutgoingCallSession::updateRemoteTarget(const SipMessage &response) {
    if (std::optional<QString> target = contactTargetOf(response)) remoteTarget_ = target;
}

SipMessage SipOutgoingCallSession::buildReinvite(const std::optional<SipAuthorizationHeader> &header,
                                                 qint64 number, const SessionDescription &offer) {
    const SipDialogRoute route = dialogRoute();
    QList<SipHeader> headers{
        viaHeader(),
        maxForwardsHeader(),
        SipHeader(QStringLiteral("To"), remoteTo_.value_or(QString())),
        fromHeader(),
        SipHeader(QStringLiteral("Call-ID"), callId_.value()),
        SipHeader(QStringLiteral("CSeq"), QString::number(number) + QStringLiteral(" INVITE")),
    };
    for (const QString &value : route.routes) headers.append(SipHeader(QStringLiteral("Route"), value));
    headers.append(
        SipHeader(QStringLiteral("Contact"), u'<' + withOutboundParameter(identity_.contactUri()) + u'>'));
    headers.append(SipHeader(QStringLiteral("Allow"), allowedMethods));
    headers.append(SipHeader(QStringLiteral("Supported"), QStringLiteral("ice,replaces,outbound")));
    headers.append(userAgentHeader());
    if (header) headers.append(SipHeader(header->name(), header->value()));
    headers.append(SipHeader(QStringLiteral("Content-Type"), QStringLiteral("application/sdp")));
    return SipMessage(SipRequestLine(inviteMethod, route.requestUri), std::move(headers),
                      offer.sdp().toUtf8());
}

SipMessage SipOutgoingCallSession::buildReinviteFailureAck(const SipMessage &reinvite,
                                                           const SipMessage &response) const {
    QList<SipHeader> headers = reinvite.headersIn({u"via", u"max-forwards", u"from", u"call-id", u"route"});
    headers.append(
        SipHeader(QStringLiteral("To"), response.headerValue(u"To").value_or(remoteTo_.value_or(QString()))));
    headers.append(SipHeader(QStringLiteral("CSeq"),
                             QString::number(reinvite.cseq().sequence()) + QStringLiteral(" ACK")));
    headers.append(userAgentHeader());
    return SipMessage(SipRequestLine(QStringLiteral("ACK"), reinvite.requestLine()->requestUri()),
                      std::move(headers));
}

SipMessage SipOutgoingCallSession::buildReinviteSuccessAck(const SipMessage &response,
                                                           const QList<SipHeader> &authorization,
                                                           qint64 number, const QString &target,
                                                           const QStringList &routeSet) {
    const SipDialogRoute route = resolveDialogRoute(target, routeSet);
    QList<SipHeader> headers{
        viaHeader(),
        maxForwardsHeader(),
        SipHeader(QStringLiteral("To"), response.headerValue(u"To").value_or(remoteTo_.value_or(QString()))),
        fromHeader(),
        SipHeader(QStringLiteral("Call-ID"), callId_.value()),
        SipHeader(QStringLiteral("CSeq"), QString::number(number) + QStringLiteral(" ACK")),
    };
    headers += authorization;
    for (const QString &value : route.routes) headers.append(SipHeader(QStringLiteral("Route"), value));
    headers.append(userAgentHeader());
    return SipMessage(SipRequestLine(QStringLiteral("ACK"), route.requestUri), std::move(headers));
}

void SipOutgoingCallSession::ensureGlareRetryAllowed() const {
    ensureNotDisposed();
    if (remoteByeReceived_ || byePreparing_ || snapshot_.state() != State::confirmed) {
        throw SipOutgoingCallException(Kind::canceled,
                                       QStringLiteral("SIP dialog ended before the re-INVITE glare retry."));
    }
}

async::Future<void> SipOutgoingCallSession::waitGlareDelay(Duration delay,
                                                           const SipReinviteOperationControl &control) {
    ensureGlareRetryAllowed();
    const auto alive = alive_.token();
    // Kept by this wait: a BYE or the end of the dialog cuts it short (and forgets it) meanwhile.
    auto wait = std::make_shared<CancellableCallingDelay>(scheduler_, delay);
    glareDelay_ = wait;
    std::exception_ptr error;
    try {
        co_await control.guard(wait->future());
    } catch (...) {
        error = std::current_exception();
    }
    wait->cancel();
    if (alive && glareDelay_ == wait) glareDelay_.reset();
    if (error) std::rethrow_exception(error);
}

async::Future<void> SipOutgoingCallSession::terminateDialogGone(const SipResponseDecision &decision) {
    if (disposed_ || isEnded()) co_return;
    const auto alive = alive_.token();
    const QString reason = decision.reasonPhrase();
    const int status = decision.statusCode();
    publish(State::terminating, {.reason = reason, .statusCode = status});
    co_await settled(sendByeWithinBudget(false));
    if (!alive || disposed_ || isEnded()) co_return;
    publish(State::terminated,
            {.reason = reason, .statusCode = status, .endReason = CallEndReason::protocolFailure});
}

async::Future<void> SipOutgoingCallSession::terminateAfterReinviteFailure(CallEndReason endReason,
                                                                          QString reason) {
    if (disposed_ || snapshot_.state() != State::confirmed) co_return;
    const auto alive = alive_.token();
    publish(State::terminating, {.reason = reason});
    co_await settled(sendByeWithinBudget(false));
    if (!alive || disposed_ || isEnded()) co_return;
    publish(State::terminated, {.reason = reason, .endReason = endReason});
}

}  // namespace vexo
