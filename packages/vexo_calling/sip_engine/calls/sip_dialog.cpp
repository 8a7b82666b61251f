#include "vexo_calling/sip_engine/calls/sip_dialog.h"

#include "platform/text/text.h"
#include "platform/text/utf8.h"
#include "vexo_calling/sip_engine/calls/glare_retry.h"
#include "vexo_calling/sip_engine/message/header_values.h"

namespace vexo {

using TransactionKind = SipClientTransactionFailureKind;
using Kind = SipDialogFailureKind;

const QString sipDialogAllowedMethods =
    QStringLiteral("INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY");
const QString SipDialog::proxyAuthorization = QStringLiteral("Proxy-Authorization");

namespace {

const QString inviteMethod = QStringLiteral("INVITE");

}  // namespace

std::optional<QString> presentStackTrace(const QString &stackTrace) {
    if (stackTrace.isEmpty()) return std::nullopt;
    return stackTrace;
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

SipDialogException::SipDialogException(SipDialogFailureKind kind, QString message,
                                       std::optional<int> statusCode, TextMap details,
                                       std::exception_ptr cause, std::optional<QString> causeStackTrace)
    : Error(std::move(message)),
      kind_(kind),
      statusCode_(statusCode),
      details_(std::move(details)),
      cause_(std::move(cause)),
      causeStackTrace_(std::move(causeStackTrace)) {}

SipDialog::SipDialog(SipTransport &transport, CallingScheduler &scheduler,
                     SipRegistrationAuthorizationStrategy &authorizationStrategy, QRandomGenerator &random,
                     Arguments arguments)
    : transport_(transport),
      scheduler_(scheduler),
      authorizationStrategy_(authorizationStrategy),
      random_(random),
      role_(arguments.role),
      branches_(arguments.branchGenerator),
      callId_(std::move(arguments.callId)),
      localTag_(std::move(arguments.localTag)),
      localAddress_(std::move(arguments.localAddress)),
      remoteAddress_(std::move(arguments.remoteAddress)),
      remoteTarget_(std::move(arguments.remoteTarget)),
      routeSet_(std::move(arguments.routeSet)),
      contact_(std::move(arguments.contact)),
      localCSeq_(arguments.localCSeq),
      identity_(std::move(arguments.identity)),
      settings_(std::move(arguments.settings)) {}

SipDialog::~SipDialog() = default;

// ---- identity and route

std::optional<QString> SipDialog::remoteTag() const {
    if (remoteAddress_.isEmpty()) return std::nullopt;
    try {
        std::optional<QString> tag = SipNameAddressValue::parse(remoteAddress_).tag();
        if (tag && !tag->isEmpty()) return tag;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

SipDialogRoute SipDialog::route() const {
    return resolveDialogRoute(remoteTarget_, routeSet_);
}

SipAuthorizationRequest SipDialog::authorizationRequest(const QString &method,
                                                        const QString &headerName) const {
    return SipAuthorizationRequest(method, requestUri(), false, headerName);
}

void SipDialog::establish(const QString &remoteAddress, std::optional<QString> target, QStringList routeSet) {
    remoteAddress_ = remoteAddress;
    if (target) remoteTarget_ = *target;
    routeSet_ = std::move(routeSet);
}

// ---- requests

SipHeader SipDialog::viaHeader() {
    return SipHeader(QStringLiteral("Via"),
                     QStringLiteral("SIP/2.0/") + text::toUpperCase(settings_.transport()) + u' ' +
                         identity_.sentBy() + QStringLiteral(";branch=") + branches_.next());
}

SipHeader SipDialog::maxForwardsHeader() const {
    return SipHeader(QStringLiteral("Max-Forwards"), QString::number(settings_.maxForwards()));
}

SipHeader SipDialog::userAgentHeader() const {
    return SipHeader(QStringLiteral("User-Agent"), settings_.userAgent());
}

SipHeader SipDialog::contactHeader() const {
    return SipHeader(QStringLiteral("Contact"), u'<' + contact_ + u'>');
}

void SipDialog::appendAddresses(QList<SipHeader> &headers, const QString &remoteAddress) const {
    // Each side keeps the order of the dialog's first message: the caller's INVITE names the callee
    // first, the callee's responses keep the caller's From first.
    const SipHeader from(QStringLiteral("From"), localAddress_);
    const SipHeader to(QStringLiteral("To"), remoteAddress);
    if (role_ == SipDialogRole::caller) {
        headers << to << from;
    } else {
        headers << from << to;
    }
}

SipMessage SipDialog::buildRequest(const QString &method, const std::optional<SipAuthorizationHeader> &header,
                                   const QList<SipHeader> &ownHeaders, QByteArray body) {
    const SipDialogRoute dialogRoute = route();
    ++localCSeq_;
    QList<SipHeader> headers{viaHeader(), maxForwardsHeader()};
    appendAddresses(headers, remoteAddress_);
    headers << SipHeader(QStringLiteral("Call-ID"), callId_)
            << SipHeader(QStringLiteral("CSeq"), QString::number(localCSeq_) + u' ' + method);
    if (header) headers.append(SipHeader(header->name(), header->value()));
    for (const QString &value : dialogRoute.routes) headers.append(SipHeader(QStringLiteral("Route"), value));
    headers += ownHeaders;
    headers.append(userAgentHeader());
    return SipMessage(SipRequestLine(method, dialogRoute.requestUri), std::move(headers), std::move(body));
}

SipMessage SipDialog::buildDtmfInfo(const std::optional<SipAuthorizationHeader> &header,
                                    const QString &tone) {
    return buildRequest(
        QStringLiteral("INFO"), header,
        {SipHeader(QStringLiteral("Content-Type"), QStringLiteral("application/dtmf-relay"))},
        text::encodeUtf8(QStringLiteral("Signal=") + tone + QStringLiteral("\r\nDuration=160\r\n")));
}

SipMessage SipDialog::buildReinvite(const std::optional<SipAuthorizationHeader> &header, qint64 number,
                                    const SessionDescription &offer) {
    const SipDialogRoute dialogRoute = route();
    QList<SipHeader> headers{viaHeader(), maxForwardsHeader()};
    appendAddresses(headers, remoteAddress_);
    headers << SipHeader(QStringLiteral("Call-ID"), callId_)
            << SipHeader(QStringLiteral("CSeq"), QString::number(number) + QStringLiteral(" INVITE"));
    for (const QString &value : dialogRoute.routes) headers.append(SipHeader(QStringLiteral("Route"), value));
    headers << contactHeader() << SipHeader(QStringLiteral("Allow"), sipDialogAllowedMethods)
            << SipHeader(QStringLiteral("Supported"), QStringLiteral("ice,replaces,outbound"))
            << userAgentHeader();
    if (header) headers.append(SipHeader(header->name(), header->value()));
    headers.append(SipHeader(QStringLiteral("Content-Type"), QStringLiteral("application/sdp")));
    return SipMessage(SipRequestLine(inviteMethod, dialogRoute.requestUri), std::move(headers),
                      text::encodeUtf8(offer.sdp()));
}

SipMessage SipDialog::buildFailureAck(const SipMessage &invite, const SipMessage &response) const {
    // The same branch as the INVITE: this ACK belongs to its transaction.
    QList<SipHeader> headers = invite.headersIn({u"via", u"max-forwards", u"from", u"call-id", u"route"});
    headers << SipHeader(QStringLiteral("To"), response.headerValue(u"To").value_or(remoteAddress_))
            << SipHeader(QStringLiteral("CSeq"),
                         QString::number(invite.cseq().sequence()) + QStringLiteral(" ACK"))
            << userAgentHeader();
    return SipMessage(SipRequestLine(QStringLiteral("ACK"), invite.requestLine()->requestUri()),
                      std::move(headers));
}

SipMessage SipDialog::buildSuccessAck(const SipMessage &response, const QList<SipHeader> &authorization,
                                      qint64 number, const QString &target, const QStringList &routeSet) {
    const SipDialogRoute ackRoute =
        resolveDialogRoute(response.firstContactUri(target).value_or(target), routeSet);
    QList<SipHeader> headers{viaHeader(), maxForwardsHeader()};
    appendAddresses(headers, response.headerValue(u"To").value_or(remoteAddress_));
    headers << SipHeader(QStringLiteral("Call-ID"), callId_)
            << SipHeader(QStringLiteral("CSeq"), QString::number(number) + QStringLiteral(" ACK"));
    headers += authorization;
    for (const QString &value : ackRoute.routes) headers.append(SipHeader(QStringLiteral("Route"), value));
    headers.append(userAgentHeader());
    return SipMessage(SipRequestLine(QStringLiteral("ACK"), ackRoute.requestUri), std::move(headers));
}

async::Future<void> SipDialog::send(const SipMessage &message) {
    try {
        return transport_.send(encoder_.encode(message));
    } catch (...) {
        return async::Future<void>::failed(std::current_exception());
    }
}

void SipDialog::sendQuietly(const SipMessage &message) {
    try {
        transport_.send(encoder_.encode(message)).ignore();
    } catch (...) {
        // A transport that refuses at once is about to report its loss, which decides the call.
    }
}

async::Future<std::optional<SipAuthorizationHeader>> SipDialog::answerChallenge(QString method,
                                                                                SipMessage response,
                                                                                bool retried) {
    if (retried) co_return std::nullopt;
    // 407 comes from a proxy and is answered with Proxy-Authorization, 401 from the peer's registrar.
    const bool proxy = response.statusLine()->statusCode() == 407;
    const std::optional<QString> challenge =
        response.headerValue(proxy ? u"Proxy-Authenticate" : u"WWW-Authenticate");
    const SipAuthorizationRequest request =
        authorizationRequest(method, proxy ? proxyAuthorization : QStringLiteral("Authorization"));
    SipRegistrationAuthorizationStrategy &strategy = authorizationStrategy_;
    if (!co_await strategy.canRespondToChallenge(request, challenge)) co_return std::nullopt;
    co_return co_await strategy.respondToChallenge(request, challenge);
}

async::Future<std::optional<SipDialogOutcome>> SipDialog::exchange(
    SipDialogRequest request, std::optional<SipAuthorizationHeader> header,
    std::unique_ptr<SipNonInviteClientTransaction> &transaction) {
    const auto alive = alive_.token();
    bool retried = false;
    for (;;) {
        if (request.proceed && !request.proceed()) co_return std::nullopt;
        transaction =
            std::make_unique<SipNonInviteClientTransaction>(request.build(header), transport_, scheduler_);
        const SipMessage response = co_await transaction->start();
        if (!alive) co_return std::nullopt;
        if (request.keepResponse && !request.keepResponse()) co_return std::nullopt;
        const int status = response.statusLine()->statusCode();
        if (status != 401 && status != 407) co_return SipDialogOutcome{.response = response};
        header = co_await answerChallenge(request.method, response, retried);
        if (!alive) co_return std::nullopt;
        if (!header) co_return SipDialogOutcome{.response = response, .challengeRefused = true};
        retried = true;
    }
}

SipDialogRequest SipDialog::byeRequest(std::function<bool()> open) {
    const QString method = QStringLiteral("BYE");
    return {.method = method,
            .build =
                [this, method](const std::optional<SipAuthorizationHeader> &header) {
                    return buildRequest(method, header);
                },
            .proceed = open,
            .keepResponse = open};
}

// ---- DTMF

async::Future<void> SipDialog::sendDtmf(QString tone, std::function<void()> ensureUsable,
                                        std::function<TextMap(const SipMessage &)> rejectionDetails) {
    const auto alive = alive_.token();
    const async::Future<void> operation =
        runDtmf(std::move(tone), std::move(ensureUsable), std::move(rejectionDetails));
    dtmfOperation_ = operation;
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
    if (failure) std::rethrow_exception(failure);
}

async::Future<void> SipDialog::runDtmf(QString tone, std::function<void()> ensureUsable,
                                       std::function<TextMap(const SipMessage &)> rejectionDetails) {
    const auto alive = alive_.token();
    const QString method = QStringLiteral("INFO");
    std::optional<SipAuthorizationHeader> header =
        co_await authorizationStrategy_.authorize(authorizationRequest(method));
    if (!alive) co_return;
    // Named, not a temporary inside the co_await: GCC 12 destroys such a temporary twice.
    SipDialogRequest request{
        .method = method,
        .build = [this,
                  tone](const std::optional<SipAuthorizationHeader> &h) { return buildDtmfInfo(h, tone); },
        .proceed =
            [&ensureUsable] {
                ensureUsable();
                return true;
            }};
    const std::optional<SipDialogOutcome> outcome =
        co_await exchange(std::move(request), std::move(header), dtmfTransaction_);
    if (!outcome) co_return;
    const int status = outcome->statusCode();
    if (status >= 200 && status <= 299) co_return;
    const QString reason = outcome->reasonPhrase();
    if (outcome->challengeRefused) {
        throw SipDialogException(
            Kind::authorization,
            QStringLiteral("DTMF INFO authorization was rejected with %1 %2.").arg(status).arg(reason),
            status);
    }
    throw SipDialogException(Kind::rejected,
                             QStringLiteral("DTMF INFO was rejected with %1 %2.").arg(status).arg(reason),
                             status, rejectionDetails ? rejectionDetails(outcome->response) : TextMap());
}

bool SipDialog::handleDtmfResponse(const SipMessage &response) {
    return dtmfTransaction_ && dtmfTransaction_->handleResponse(response);
}

void SipDialog::cancelDtmf(const QString &reason) {
    if (dtmfTransaction_) dtmfTransaction_->cancel(reason);
}

void SipDialog::dtmfTransportLost() {
    if (dtmfTransaction_) {
        dtmfTransaction_->fail(SipClientTransactionException(
            TransactionKind::transport, QStringLiteral("SIP transport disconnected while sending DTMF.")));
    }
}

// ---- hold and resume

void SipDialog::requireHoldRequest(bool held, const SessionDescription &localOffer,
                                   const std::shared_ptr<SipReinviteOperationControl> &control,
                                   bool refresh) const {
    if (localOffer.type() != SessionDescriptionType::offer) {
        throw ArgumentError(QStringLiteral("A hold re-INVITE requires an SDP offer."),
                            QStringLiteral("localOffer"));
    }
    if (!control) {
        throw ArgumentError(QStringLiteral("A re-INVITE operation control is required."),
                            QStringLiteral("control"));
    }
    if (held == held_ && !refresh) {
        throw StateError(QStringLiteral("The SIP dialog already has the requested hold state."));
    }
}

async::Future<SipDialogNegotiationResult> SipDialog::hold(
    bool held, SessionDescription localOffer, std::shared_ptr<SipReinviteOperationControl> control,
    SipDialogHooks hooks) {
    const auto alive = alive_.token();
    holdControl_ = control;
    const async::Future<SipDialogNegotiationResult> operation =
        runHold(std::move(control), held, std::move(localOffer), std::move(hooks));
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
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*result);
}

async::Future<void> SipDialog::holdSettled() const {
    if (!holdOperation_.isValid()) return {};
    return [](async::Future<void> operation) -> async::Future<void> {
        try {
            co_await std::move(operation);
        } catch (...) {
        }
    }(holdOperation_);
}

void SipDialog::stopHoldWork(SipClientTransactionFailureKind kind) {
    if (holdControl_) holdControl_->cancel(kind);
    if (glareDelay_) {
        glareDelay_->cancel();
        glareDelay_.reset();
    }
}

void SipDialog::supersedeReinvite(const QString &reason) {
    if (!localReinvite_) return;
    if (reinviteResponses_) reinviteResponses_->markInactive(localReinvite_->request());
    localReinvite_->cancel(reason);
}

void SipDialog::reinviteTransportLost() {
    if (localReinvite_) localReinvite_->handleTransportLost();
}

bool SipDialog::handleReinviteResponse(const SipMessage &response) {
    return reinviteResponses_ && reinviteResponses_->handleResponse(response, [this](const SipMessage &r) {
        return localReinvite_ && localReinvite_->handleResponse(r);
    });
}

void SipDialog::clearReinviteResponses() {
    if (reinviteResponses_) reinviteResponses_->clear();
}

bool SipDialog::hasCachedReinviteResponses() const {
    return reinviteResponses_ && reinviteResponses_->hasEntries();
}

std::optional<DateTime> SipDialog::retainUntil() const {
    return reinviteResponses_ ? reinviteResponses_->latestExpiry() : std::nullopt;
}

SipReinviteResponseCache &SipDialog::reinviteResponses() {
    if (!reinviteResponses_)
        reinviteResponses_ = std::make_unique<SipReinviteResponseCache>(scheduler_, transport_);
    return *reinviteResponses_;
}

TextMap SipDialog::failureDetails(const SipMessage &response, const SipResponseDecision &decision) const {
    TextMap details;
    for (const auto &[key, value] : response.failureDetails(callId_, remoteTarget_))
        details.insert(key, value);
    for (const auto &[key, value] : decision.details()) details.insert(key, value);
    return details;
}

async::Future<void> SipDialog::finishAttempt(std::shared_ptr<SipLocalReinviteOperation> operation) {
    // The attempt leaves the dialog's hands before anything is awaited on its end.
    if (reinviteResponses_) reinviteResponses_->markInactive(operation->request());
    if (localReinvite_ == operation) localReinvite_.reset();
    co_await operation->dispose();
}

async::Future<SipDialogNegotiationResult> SipDialog::runHold(
    std::shared_ptr<SipReinviteOperationControl> control, bool held, SessionDescription offer,
    SipDialogHooks hooks) {
    const auto alive = alive_.token();
    const auto ensureAlive = [&alive] {
        if (!alive) throw StateError(QStringLiteral("The SIP dialog is gone."));
    };
    const auto ensureUsable = [&hooks](const QString &message) {
        if (!hooks.usable()) throw SipDialogException(Kind::canceled, message);
    };
    const QString authorizationEnded = QStringLiteral("SIP dialog ended before authorization completed.");
    // Every authorization of this operation names the target the dialog had when it began.
    const QString uri = requestUri();
    SipRegistrationAuthorizationStrategy &strategy = authorizationStrategy_;
    std::optional<SipAuthorizationHeader> header = co_await control->guard(
        strategy.authorize(SipAuthorizationRequest(inviteMethod, uri, false, proxyAuthorization)));
    ensureAlive();
    ensureUsable(authorizationEnded);
    int attempt = 0;
    bool retried = false;
    for (;;) {
        control->throwIfUnavailable(settings_.operationTimeout());
        const qint64 number = ++localCSeq_;
        const SipMessage reinvite = buildReinvite(header, number, offer);
        auto operation = std::make_shared<SipLocalReinviteOperation>(reinvite, scheduler_, transport_);
        localReinvite_ = operation;
        // The 2xx's ACK follows the dialog as it was when the re-INVITE left, unless the 2xx itself
        // names a new target.
        reinviteResponses().registerReinvite(
            [this, number, authorization = reinvite.headersIn({u"authorization", u"proxy-authorization"}),
             target = remoteTarget_, routes = routeSet_](const SipMessage &response) {
                return buildSuccessAck(response, authorization, number, target, routes);
            },
            reinvite);

        std::optional<SipMessage> final;
        std::exception_ptr runFailure;
        try {
            final = co_await operation->run();
        } catch (...) {
            runFailure = std::current_exception();
        }
        ensureAlive();
        if (runFailure) {
            if (operation->timedOut() || isTransactionTimeout(runFailure)) {
                co_await hooks.terminateAfterFailure(
                    CallEndReason::timeout, QStringLiteral("Local re-INVITE final response timeout"));
                ensureAlive();
            }
            co_await finishAttempt(operation);
            ensureAlive();
            std::rethrow_exception(runFailure);
        }
        co_await finishAttempt(operation);
        ensureAlive();

        const SipMessage &response = *final;
        const SipResponseDecision decision = SipResponseClassifier::instance().classify(
            response, held ? SipResponseContext::localReinviteHold : SipResponseContext::localReinviteUnhold,
            inviteMethod);
        const int status = decision.statusCode();
        const QString reason = response.statusLine()->reasonPhrase();
        SipResponseAction action = decision.action();
        std::optional<Duration> glareDelay;
        if (action == SipResponseAction::ackAndRetryGlare) {
            glareDelay = glareRetryDelay(attempt, role_ == SipDialogRole::caller, random_,
                                         response.headerValue(u"Retry-After"), settings_.maxGlareRetries());
            if (!glareDelay) action = SipResponseAction::ackAndFailOperationKeepDialog;
        }

        if (action == SipResponseAction::success) {
            co_await reinviteResponses().sendAck(response);
            ensureAlive();
            ensureUsable(QStringLiteral("The SIP dialog ended before the re-INVITE completed."));
            if (const std::optional<QString> contact = response.firstContactUri()) remoteTarget_ = *contact;
            if (control->isDone()) {
                // The peer holds the new media state though this side gave the change up.
                co_await hooks.terminateAfterFailure(
                    CallEndReason::canceled,
                    QStringLiteral("Canceled re-INVITE was accepted by the remote peer"));
                ensureAlive();
                control->throwIfUnavailable();
            }
            std::optional<SessionDescription> answer;
            std::exception_ptr unreadable;
            try {
                // A blank body counts as no answer at all.
                answer = response.sdpAnswer();
            } catch (const FormatError &) {
                unreadable = std::current_exception();
            }
            if (unreadable) {
                co_await hooks.terminateAfterFailure(
                    CallEndReason::protocolFailure,
                    QStringLiteral("Accepted re-INVITE has an invalid SDP answer"));
                ensureAlive();
                throw SipDialogException(
                    Kind::protocol,
                    QStringLiteral("Successful hold re-INVITE response has an invalid SDP answer."),
                    std::nullopt, {}, unreadable, presentStackTrace(async::stackTraceOf(unreadable)));
            }
            if (!answer) {
                co_await hooks.terminateAfterFailure(CallEndReason::protocolFailure,
                                                     QStringLiteral("Accepted re-INVITE has no SDP answer"));
                ensureAlive();
                throw SipDialogException(
                    Kind::protocol, QStringLiteral("Successful hold re-INVITE response has no SDP answer."),
                    status, decision.details());
            }
            held_ = held;
            co_return SipDialogNegotiationResult{
                .answer = std::move(*answer), .statusCode = status, .reasonPhrase = reason};
        }

        // The hold waits for the ACK to leave: one that cannot is the operation's failure.
        co_await send(buildFailureAck(reinvite, response));
        ensureAlive();
        switch (action) {
            case SipResponseAction::authenticateAndRetry: {
                control->throwIfUnavailable();
                std::optional<SipAuthorizationHeader> answered;
                std::exception_ptr refused;
                try {
                    answered = co_await control->guard(answerChallenge(inviteMethod, response, retried));
                } catch (const SipClientTransactionException &) {
                    throw;  // the budget ran out or the operation was cancelled meanwhile
                } catch (...) {
                    refused = std::current_exception();
                }
                ensureAlive();
                if (refused) {
                    throw SipDialogException(
                        Kind::authorization, QStringLiteral("Unable to authorize the hold re-INVITE."),
                        std::nullopt, {}, refused, presentStackTrace(async::stackTraceOf(refused)));
                }
                if (!answered) {
                    throw SipDialogException(Kind::authorization,
                                             QStringLiteral("SIP authorization rejected the re-INVITE."),
                                             status, decision.details());
                }
                header = std::move(answered);
                ensureUsable(authorizationEnded);
                retried = true;
                continue;
            }
            case SipResponseAction::ackAndRetryGlare:
                control->throwIfUnavailable(*glareDelay + settings_.operationTimeout());
                co_await waitGlareDelay(*glareDelay, control, hooks);
                ensureAlive();
                ++attempt;
                continue;
            case SipResponseAction::ackAndTerminateDialog:
                co_await hooks.terminateGone(status, reason);
                ensureAlive();
                throw SipDialogException(
                    Kind::protocol,
                    QStringLiteral("The remote peer no longer has the SIP dialog (%1 %2).")
                        .arg(status)
                        .arg(reason),
                    status, failureDetails(response, decision));
            default:
                // Any other final response, a 491 past its retries among them.
                if (status == 408) {
                    co_await hooks.terminateAfterFailure(CallEndReason::timeout,
                                                         QStringLiteral("Remote re-INVITE timeout"));
                    ensureAlive();
                } else {
                    control->throwIfUnavailable();
                }
                throw SipDialogException(
                    Kind::rejected,
                    QStringLiteral("Hold re-INVITE was rejected with %1 %2.").arg(status).arg(reason), status,
                    failureDetails(response, decision));
        }
    }
}

async::Future<void> SipDialog::waitGlareDelay(Duration delay,
                                              std::shared_ptr<SipReinviteOperationControl> control,
                                              SipDialogHooks hooks) {
    const QString ended = QStringLiteral("SIP dialog ended before the re-INVITE glare retry.");
    if (!hooks.usable()) throw SipDialogException(Kind::canceled, ended);
    const auto alive = alive_.token();
    // Kept by this wait: a BYE or the end of the dialog cuts it short (and forgets it) meanwhile.
    auto wait = std::make_shared<CancellableCallingDelay>(scheduler_, delay);
    glareDelay_ = wait;
    std::exception_ptr error;
    try {
        co_await control->guard(wait->future());
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive) co_return;
    wait->cancel();
    if (glareDelay_ == wait) glareDelay_.reset();
    if (error) std::rethrow_exception(error);
    if (!hooks.usable()) throw SipDialogException(Kind::canceled, ended);
}

}  // namespace vexo
