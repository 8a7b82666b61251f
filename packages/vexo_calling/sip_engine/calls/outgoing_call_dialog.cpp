// The outgoing call session inside its confirmed dialog: BYE, DTMF by INFO, attended transfer by
// REFER with Replaces and the NOTIFYs that report it, the peer's BYE and the peer's re-INVITEs.

#include <QRegularExpression>

#include "platform/errors/duration_text.h"
#include "platform/text/text.h"
#include "platform/text/utf8.h"
#include "vexo_calling/contracts/dtmf.h"
#include "vexo_calling/sip_engine/calls/outgoing_call_session.h"
#include "vexo_calling/sip_engine/calls/outgoing_call_support.h"
#include "vexo_calling/sip_engine/message/header_values.h"

namespace vexo {

using namespace outgoing_call_detail;
using State = SipOutgoingCallState;
using Kind = SipOutgoingCallFailureKind;

namespace {

const QString referMethod = QStringLiteral("REFER");

// The letters, digits and - _ . ! ~ * ' ( ) stay; every other UTF-8 byte becomes %XX.
QString encodeUriComponent(const QString &text) {
    return QString::fromLatin1(text.toUtf8().toPercentEncoding("!*'()"));
}

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

}  // namespace

// ---- the busy rule and the challenge step

bool SipOutgoingCallSession::inDialogOperationBusy(bool includingRemoteOffer) const {
    return byePhase_ != ByePhase::none || dialog_.holdRunning() || operation_.has_value() ||
           dialog_.dtmfRunning() ||
           (includingRemoteOffer && remoteReinvites_ && remoteReinvites_->hasOpenOffer());
}

void SipOutgoingCallSession::ensureNotBusy(bool includingRemoteOffer) const {
    if (inDialogOperationBusy(includingRemoteOffer)) {
        throw StateError(QStringLiteral("Another in-dialog SIP operation is in progress."));
    }
}

// ---- BYE

async::Future<void> SipOutgoingCallSession::hangup() {
    ensureNotDisposed();
    if (isEnded()) co_return;
    if (snapshot_.state() != State::confirmed) {
        throw StateError(QStringLiteral("Only a confirmed SIP dialog can be terminated by BYE."));
    }
    dialog_.cancelDtmf(QStringLiteral("Call termination superseded DTMF."));
    co_await sendBye(CallEndReason::localHangup, true);
}

// ---- DTMF

async::Future<void> SipOutgoingCallSession::sendDtmf(QString tone) {
    ensureNotDisposed();
    if (snapshot_.state() != State::confirmed) {
        throw StateError(QStringLiteral("Only a confirmed SIP dialog can send DTMF."));
    }
    if (!isDtmfTone(tone))
        throw ArgumentError(QStringLiteral("Unsupported DTMF tone."), QStringLiteral("tone"));
    ensureNotBusy(true);
    ensureTransportConnected();
    const int generation = generation_;
    std::exception_ptr failure;
    try {
        // Named, not temporaries inside the co_await: GCC 12 destroys such temporaries twice.
        std::function<void()> ensureUsable = [this, generation] { ensureDialogStillUsable(generation); };
        std::function<TextMap(const SipMessage &)> details = [this](const SipMessage &response) {
            return textMapOf(response.failureDetails(callId_.value(), targetUri_));
        };
        co_await dialog_.sendDtmf(std::move(tone), std::move(ensureUsable), std::move(details));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) throw toOutgoingFailure(failure);
}

// ---- REFER with Replaces

SipDialogReference SipOutgoingCallSession::dialogReference() const {
    ensureNotDisposed();
    if (snapshot_.state() != State::confirmed || dialog_.remoteAddress().isEmpty()) {
        throw StateError(QStringLiteral("The SIP dialog is not confirmed."));
    }
    const std::optional<QString> remoteTag = dialog_.remoteTag();
    if (!remoteTag) throw StateError(QStringLiteral("The SIP dialog has no remote tag."));
    return {.remoteUri = targetUri_,
            .callId = callId_.value(),
            .localTag = dialog_.localTag(),
            .remoteTag = *remoteTag};
}

async::Future<void> SipOutgoingCallSession::attendedTransfer(SipDialogReference replaced) {
    ensureNotDisposed();
    if (snapshot_.state() != State::confirmed) {
        throw StateError(QStringLiteral("Only a confirmed SIP dialog can send REFER."));
    }
    // An open offer of the peer does not hold a transfer back.
    ensureNotBusy(false);
    ensureTransportConnected();
    const auto alive = alive_.token();
    const async::Future<void> operation = sendRefer(std::move(replaced));
    if (operation_) operation_->future = operation;
    std::exception_ptr failure;
    try {
        co_await async::Future<void>(operation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive && operation_ && operation_->future == operation) operation_.reset();
    if (failure) std::rethrow_exception(failure);
}

QList<SipHeader> SipOutgoingCallSession::referHeaders(const SipDialogReference &replaced) const {
    const QString replaces = replaced.callId + QStringLiteral(";to-tag=") + replaced.remoteTag +
                             QStringLiteral(";from-tag=") + replaced.localTag;
    const QString referTo = replaced.remoteUri + (replaced.remoteUri.contains(u'?') ? u'&' : u'?') +
                            QStringLiteral("Replaces=") + encodeUriComponent(replaces);
    return {
        SipHeader(QStringLiteral("Refer-To"), u'<' + referTo + u'>'),
        SipHeader(QStringLiteral("Referred-By"), u'<' + identity_.addressOfRecord() + u'>'),
        dialog_.contactHeader(),
        SipHeader(QStringLiteral("Allow-Events"), QStringLiteral("refer")),
        SipHeader(QStringLiteral("Supported"), QStringLiteral("replaces,outbound")),
    };
}

async::Future<void> SipOutgoingCallSession::sendRefer(SipDialogReference replaced) {
    const auto alive = alive_.token();
    const int generation = generation_;
    const ReferCompleter completer = std::make_shared<async::Completer<ReferResult>>();
    operation_.emplace(InDialogOperation{.completer = completer});
    const auto stillCurrent = [this, &completer] {
        if (!operation_ || operation_->completer != completer || completer->isCompleted()) {
            throw SipOutgoingCallException(
                Kind::canceled, QStringLiteral("Attended transfer ended before authorization completed."));
        }
    };
    std::exception_ptr error;
    try {
        std::optional<SipAuthorizationHeader> header =
            co_await authorizationStrategy_.authorize(authorizationRequest(referMethod));
        if (!alive) co_return;
        ensureDialogStillUsable(generation);
        stillCurrent();
        bool retried = false;
        for (;;) {
            InDialogOperation &refer = *operation_;
            refer.transaction = std::make_unique<SipNonInviteClientTransaction>(
                dialog_.buildRequest(referMethod, header, referHeaders(replaced)), transport_, scheduler_);
            // A REFER sent again after a challenge is still the same transfer.
            if (!refer.ordinal) refer.ordinal = ++referCount_;
            refer.cseq = dialog_.localCSeq();
            refer.subscriptionActive = true;
            const SipMessage response = co_await refer.transaction->start();
            if (!alive) co_return;
            const int status = response.statusLine()->statusCode();
            const QString reason = response.statusLine()->reasonPhrase();
            if (isSuccess(status)) {
                // The NOTIFY that ends the transfer may have come before the 2xx.
                if (!completer->isCompleted()) {
                    const Duration timeout = settings_.transactionTimeout();
                    operation_->notifyTimer = scheduler_.schedule(timeout, alive_.guard([this, timeout] {
                        failTransfer(SipOutgoingCallException(
                            Kind::timeout, QStringLiteral("Attended transfer NOTIFY timed out after ") +
                                               durationText(timeout) + u'.'));
                    }));
                }
                const ReferResult result = co_await completer->future();
                if (!alive) co_return;
                if (const auto *failed = std::get_if<ReferFailed>(&result)) throw failed->failure;
                co_return;
            }
            operation_->subscriptionActive = false;
            if (status != 401 && status != 407) {
                throw SipOutgoingCallException(
                    Kind::rejected, QStringLiteral("REFER was rejected with %1 %2.").arg(status).arg(reason),
                    status, textMapOf(response.failureDetails(callId_.value(), targetUri_)));
            }
            header = co_await dialog_.answerChallenge(referMethod, response, retried);
            if (!alive) co_return;
            if (!header) {
                throw SipOutgoingCallException(
                    Kind::authorization,
                    QStringLiteral("REFER authorization was rejected with %1 %2.").arg(status).arg(reason),
                    status);
            }
            ensureDialogStillUsable(generation);
            stillCurrent();
            retried = true;
        }
    } catch (...) {
        error = std::current_exception();
    }
    const SipOutgoingCallException failure = toOutgoingFailure(error);
    if (alive) failTransfer(failure);
    throw failure;
}

void SipOutgoingCallSession::failTransfer(const SipOutgoingCallException &failure) {
    if (!operation_) return;
    InDialogOperation &refer = *operation_;
    refer.notifyTimer.reset();
    refer.subscriptionActive = false;
    refer.ordinal.reset();
    refer.cseq.reset();
    if (refer.completer && !refer.completer->isCompleted())
        refer.completer->complete(ReferResult(ReferFailed{failure}));
}

void SipOutgoingCallSession::handleReferNotify(const SipMessage &request) {
    if (!operation_ || !operation_->completer || operation_->completer->isCompleted() ||
        !operation_->subscriptionActive || !operation_->ordinal || !operation_->cseq) {
        return;
    }
    InDialogOperation &refer = *operation_;
    QStringList pieces;
    for (const QString &piece : request.headerValue(u"Event").value_or(QString()).split(u';')) {
        pieces.append(piece.trimmed());
    }
    const bool referEvent = !pieces.isEmpty() && text::toLowerCase(pieces.front()) == u"refer";
    bool hasId = false;
    bool idValid = true;
    QString id;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const qsizetype equals = pieces[i].indexOf(u'=');
        const QString name = text::toLowerCase((equals < 0 ? pieces[i] : pieces[i].left(equals)).trimmed());
        if (name != u"id") continue;
        if (hasId || equals < 0)
            idValid = false;
        else
            id = pieces[i].mid(equals + 1).trimmed();
        hasId = true;
    }
    // Without an id a NOTIFY can only be told apart when it belongs to the session's first REFER.
    const bool matches =
        referEvent && (hasId ? idValid && id == QString::number(*refer.cseq) : *refer.ordinal == 1);
    if (!matches) {
        sendQuietly(buildResponse(request, 481, QStringLiteral("Call/Transaction Does Not Exist")));
        return;
    }
    sendQuietly(buildResponse(request, 200, QStringLiteral("OK")));
    static const QRegularExpression statusLine(QStringLiteral("^SIP/2\\.0\\s+([0-9]{3})(?:\\s|$)"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match =
        statusLine.match(text::decodeUtf8Replacing(request.body()).trimmed());
    if (!match.hasMatch()) {
        failTransfer(SipOutgoingCallException(
            Kind::protocol, QStringLiteral("Attended transfer NOTIFY has invalid message/sipfrag.")));
        return;
    }
    const int code = match.captured(1).toInt();
    if (code < 200) return;
    if (code >= 300) {
        failTransfer(SipOutgoingCallException(
            Kind::rejected, QStringLiteral("Attended transfer failed with SIP status %1.").arg(code), code));
        return;
    }
    refer.notifyTimer.reset();
    refer.subscriptionActive = false;
    refer.ordinal.reset();
    refer.cseq.reset();
    refer.completer->complete(ReferResult(ReferSucceeded{}));
}

// ---- hold and resume

async::Future<SipDialogNegotiationResult> SipOutgoingCallSession::setHeld(
    bool held, SessionDescription localOffer, std::shared_ptr<SipReinviteOperationControl> control,
    bool refresh) {
    ensureNotDisposed();
    if (snapshot_.state() != State::confirmed) {
        throw StateError(QStringLiteral("Only a confirmed SIP dialog can be renegotiated."));
    }
    dialog_.requireHoldRequest(held, localOffer, control, refresh);
    ensureNotBusy(true);
    std::optional<SipDialogNegotiationResult> result;
    std::exception_ptr failure;
    try {
        result = co_await dialog_.hold(held, std::move(localOffer), std::move(control), holdHooks());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) throw toOutgoingFailure(failure);
    co_return std::move(*result);
}

SipDialogHooks SipOutgoingCallSession::holdHooks() {
    return {
        .usable =
            [this] {
                return !disposed_ && endPhase_ != EndPhase::endedByPeer &&
                       endPhase_ != EndPhase::transferredEndedByPeer && byePhase_ == ByePhase::none &&
                       snapshot_.state() == State::confirmed;
            },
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

async::Future<void> SipOutgoingCallSession::terminateDialogGone(int statusCode, QString reasonPhrase) {
    if (disposed_ || isEnded()) co_return;
    const auto alive = alive_.token();
    publish(State::terminating, {.reason = reasonPhrase, .statusCode = statusCode});
    co_await settled(sendByeWithinBudget(false));
    if (!alive || disposed_ || isEnded()) co_return;
    publish(State::terminated,
            {.reason = reasonPhrase, .statusCode = statusCode, .endReason = CallEndReason::protocolFailure});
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

// ---- the end of a transferred call

void SipOutgoingCallSession::markTransferred() {
    if (disposed_ || isEnded()) return;
    endPhase_ = EndPhase::transferredAwaitingBye;
    publish(State::terminated, {.reason = QStringLiteral("Attended transfer completed"),
                                .endReason = CallEndReason::transferred});
}

async::Future<void> SipOutgoingCallSession::sendByeAfterTransfer() {
    if (disposed_ || endPhase_ != EndPhase::transferredAwaitingBye) co_return;
    endPhase_ = EndPhase::transferredByeSent;
    co_await sendByeWithinBudget(true);
}

async::Future<void> SipOutgoingCallSession::sendByeWithoutTransaction() {
    if (disposed_ || snapshot_.state() != SipOutgoingCallState::confirmed) co_return;
    co_await sendByeWithinBudget(false);
}

// ---- the peer's requests

SipMessage SipOutgoingCallSession::buildResponse(const SipMessage &request, int statusCode,
                                                 const QString &reasonPhrase) const {
    QList<SipHeader> headers = request.headersIn({u"via", u"from", u"to", u"call-id", u"cseq"});
    headers.append(dialog_.userAgentHeader());
    return SipMessage(SipStatusLine(statusCode, reasonPhrase), std::move(headers));
}

async::Future<void> SipOutgoingCallSession::handleRemoteBye(SipMessage request) {
    if (disposed_) co_return;
    const auto alive = alive_.token();
    endPhase_ = isTransferred() ? EndPhase::transferredEndedByPeer : EndPhase::endedByPeer;
    supersedeLocalReinvite();
    sendQuietly(buildResponse(request, 200, QStringLiteral("OK")));
    if (isEnded()) co_return;
    if (std::unique_ptr<SipRemoteReinviteController> remote = std::move(remoteReinvites_)) {
        co_await remote->dispose();
        if (!alive) co_return;
    }
    const QString reason = QStringLiteral("Remote peer terminated the SIP dialog.");
    if (byeTransaction_) byeTransaction_->cancel(reason);
    if (operation_ && operation_->transaction) operation_->transaction->cancel(reason);
    dialog_.cancelDtmf(reason);
    failTransfer(SipOutgoingCallException(
        Kind::canceled, QStringLiteral("Remote peer ended the call during attended transfer.")));
    if (disposed_ || isEnded()) co_return;
    publish(State::terminated,
            {.reason = QStringLiteral("Remote BYE"), .endReason = CallEndReason::remoteHangup});
}

void SipOutgoingCallSession::createRemoteReinviteController() {
    if (snapshot_.state() != State::confirmed) return;
    const std::optional<QString> remoteTag = dialog_.remoteTag();
    if (!remoteTag) return;
    remoteReinvites_ = std::make_unique<SipRemoteReinviteController>(
        transport_, scheduler_,
        SipRemoteReinviteDialog{.sipCallId = callId_.value(),
                                .localTag = dialog_.localTag(),
                                .remoteTag = *remoteTag,
                                .contact = identity_.contactUri(),
                                .userAgent = settings_.userAgent()},
        SipRemoteReinviteCallbacks{
            .onRemoteOffer =
                [this](const SipRemoteReinviteOffer &offer) {
                    if (const auto callback = onRemoteOffer_) callback(offer);
                },
            .onOfferApplied =
                [this](const SipRemoteReinviteOffer &offer) {
                    if (const auto callback = onRemoteOfferApplied_) callback(offer);
                },
            .onOfferFailed =
                [this](const SipRemoteReinviteOffer &offer, const QString &reason, bool answerApplied) {
                    if (const auto callback = onRemoteOfferFailed_) callback(offer, reason, answerApplied);
                },
            .onRemoteTarget = [this](const QString &uri) { dialog_.setRemoteTarget(uri); },
            .onDiagnostic = onDiagnostic_,
        });
}

async::Future<void> SipOutgoingCallSession::answerRemoteOffer(qint64 cseq, SessionDescription localAnswer) {
    ensureNotDisposed();
    if (!remoteReinvites_) throw StateError(QStringLiteral("No remote re-INVITE is pending."));
    co_await remoteReinvites_->answer(cseq, std::move(localAnswer));
}

async::Future<void> SipOutgoingCallSession::rejectRemoteOffer(qint64 cseq, QString reasonPhrase,
                                                              int statusCode) {
    ensureNotDisposed();
    if (!remoteReinvites_) throw StateError(QStringLiteral("No remote re-INVITE is pending."));
    co_await remoteReinvites_->reject(cseq, std::move(reasonPhrase), statusCode);
}

}  // namespace vexo
