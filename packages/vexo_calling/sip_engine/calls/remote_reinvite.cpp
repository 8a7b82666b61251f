#include "vexo_calling/sip_engine/calls/remote_reinvite.h"

#include <QRegularExpression>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "platform/text/utf8.h"
#include "vexo_calling/media/sdp/sdp_direction.h"
#include "vexo_calling/media/sdp/sdp_document.h"
#include "vexo_calling/sip_engine/calls/dialog_id.h"

namespace vexo {

namespace {

bool hasAudioPortZero(const QString &sdp) {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    for (QString line : sdp.split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (!line.startsWith(QLatin1String("m=audio "))) continue;
        const QStringList parts = line.split(whiteSpace, Qt::SkipEmptyParts);
        if (parts.size() >= 2 && parts[1] == QLatin1String("0")) return true;
    }
    return false;
}

// Reports nothing: the peer repeats what it did not get, and the state does not depend on it.
void ignoreOutcome(const async::Future<void> &sent) {
    sent.ignore();
}

}  // namespace

bool sdpOffersAudio(const QString &sdp) {
    try {
        for (const SdpMediaSection &media : parseSdp(sdp).media) {
            if (media.type() != u"audio") continue;
            const QStringList words = media.lines.front().value.split(u' ', Qt::SkipEmptyParts);
            bool number = false;
            const int port = words.value(1).section(u'/', 0, 0).toInt(&number);
            if (number && port > 0) return true;
        }
    } catch (const FormatError &) {
    }
    return false;
}

bool sdpIndicatesRemoteHold(const QString &sdp) {
    if (hasAudioPortZero(sdp)) return true;
    const QString direction = sdpAudioDirection(sdp);
    return direction == QLatin1String("sendonly") || direction == QLatin1String("inactive");
}

SipRemoteReinviteController::SipRemoteReinviteController(SipTransport &transport, CallingScheduler &scheduler,
                                                         SipRemoteReinviteDialog dialog,
                                                         SipRemoteReinviteCallbacks callbacks)
    : transport_(transport),
      scheduler_(scheduler),
      dialog_(std::move(dialog)),
      callbacks_(std::move(callbacks)),
      cachedResponsesBound_(
          QStringLiteral("Responses kept for the peer's re-INVITEs reached their bound of %1: new "
                         "re-INVITEs are refused 500 until older ones are forgotten.")
              .arg(maxCachedResponses)),
      lastRemoteCSeq_(dialog_.initialRemoteCSeq) {}

// ---- Received requests

bool SipRemoteReinviteController::matchesDialog(const SipMessage &request) const {
    return SipDialogId::ofReceivedRequest(request) == SipDialogId{.callId = dialog_.sipCallId,
                                                                  .localTag = dialog_.localTag,
                                                                  .remoteTag = dialog_.remoteTag};
}

bool SipRemoteReinviteController::handleRequest(const SipMessage &request, bool localOperationPending) {
    const SipRequestLine *line = request.requestLine();
    if (disposed_ || !line) return false;
    const QString method = text::toUpperCase(line->method());
    if (method != QLatin1String("INVITE") && method != QLatin1String("ACK") &&
        method != QLatin1String("CANCEL"))
        return false;
    if (!matchesDialog(request)) return false;
    std::optional<SipCSeqValue> cseq;
    try {
        cseq = request.cseq();
    } catch (const std::exception &) {
        return false;
    }
    if (cseq->method() != method) return false;
    if (method == QLatin1String("ACK")) return handleAck(request, cseq->sequence());
    if (method == QLatin1String("CANCEL")) return handleCancel(request, cseq->sequence());
    return handleInvite(request, *cseq, localOperationPending);
}

bool SipRemoteReinviteController::handleInvite(const SipMessage &request, const SipCSeqValue &cseq,
                                               bool localOperationPending) {
    std::optional<SipTransactionKey> key;
    try {
        key = SipTransactionKey::fromMessage(request);
    } catch (const std::exception &) {
        return false;
    }
    if (const auto cached = cachedResponses_.value(*key)) {
        sendInBackground(cached->response);
        return true;
    }
    if (pending_ && pending_->transactionKey == *key) {
        sendInBackground(pending_->lastResponse);
        return true;
    }
    if (cachedResponses_.size() < maxCachedResponses) {
        cachedResponsesBound_.freed();
    } else {
        cachedResponsesBound_.reached(callbacks_.onDiagnostic, scheduler_.now());
        sendInBackground(buildResponse(request, 500, QStringLiteral("Server Internal Error"), {}, {}, false,
                                       {{QStringLiteral("Retry-After"), QStringLiteral("32")}}));
        return true;
    }
    const qint64 number = cseq.sequence();
    if (lastRemoteCSeq_ && *lastRemoteCSeq_ >= number) {
        respondInBackground(QStringLiteral("CSeq Out of Order"), request, 500, *key);
        return true;
    }
    // Raised before the checks below, so that a refused re-INVITE still counts.
    lastRemoteCSeq_ = number;
    if (localOperationPending) {
        respondInBackground(QStringLiteral("Request Pending"), request, 491, *key);
        return true;
    }
    if (pending_) {
        respondInBackground(QStringLiteral("Server Internal Error"), request, 500, *key,
                            {{QStringLiteral("Retry-After"), QStringLiteral("1")}});
        return true;
    }
    const QString notAcceptable = QStringLiteral("Not Acceptable Here");
    if (request.body().isEmpty()) {
        respondInBackground(notAcceptable, request, 488, *key);
        return true;
    }
    const QString contentType = text::toLowerCase(request.headerValue(u"Content-Type").value_or(QString()));
    if (!contentType.startsWith(QLatin1String("application/sdp"))) {
        respondInBackground(QStringLiteral("Unsupported Media Type"), request, 415, *key);
        return true;
    }
    QString sdp;
    try {
        sdp = text::decodeUtf8(request.body());
    } catch (const FormatError &) {
        respondInBackground(notAcceptable, request, 488, *key);
        return true;
    }
    const QString trimmed = text::trim(sdp);
    if (trimmed.isEmpty() || !trimmed.startsWith(QLatin1String("v=")) || !sdpOffersAudio(sdp)) {
        respondInBackground(notAcceptable, request, 488, *key);
        return true;
    }

    SipRemoteReinviteOffer offer{number, SessionDescription(SessionDescriptionType::offer, sdp),
                                 sdpIndicatesRemoteHold(sdp)};
    const SipMessage trying = buildResponse(request, 100, QStringLiteral("Trying"));
    auto pending = std::make_shared<PendingRemoteReinvite>(
        PendingRemoteReinvite{request, *key, offer, trying, nullptr, nullptr, false});
    pending_ = pending;
    sendInBackground(trying);
    pending->answerTimer = scheduler_.schedule(
        answerTimeout, alive_.guard([this, weak = std::weak_ptr<PendingRemoteReinvite>(pending)] {
            if (const Pending locked = weak.lock()) onAnswerTimeout(locked);
        }));
    const auto onRemoteOffer = callbacks_.onRemoteOffer;
    if (onRemoteOffer) onRemoteOffer(offer);
    return true;
}

bool SipRemoteReinviteController::handleAck(const SipMessage &request, qint64 cseq) {
    if (pending_ && pending_->answered && pending_->offer.cseq == cseq) {
        const Pending pending = closeOffer();
        cacheResponse(pending->transactionKey, pending->lastResponse);
        std::optional<QString> target;
        try {
            const QList<SipContactValue> contacts = pending->request.contacts();
            if (contacts.size() == 1 && !contacts[0].isWildcard() && contacts[0].uri())
                target = contacts[0].uri();
        } catch (const std::exception &) {
            // A Contact we cannot read leaves the remote target as it was.
        }
        const auto alive = alive_.token();
        const auto onRemoteTarget = callbacks_.onRemoteTarget;
        const auto onOfferApplied = callbacks_.onOfferApplied;
        if (target && onRemoteTarget) onRemoteTarget(*target);
        if (alive && onOfferApplied) onOfferApplied(pending->offer);
        return true;
    }
    (void)request;
    return cachedCSeqs_.contains(cseq);
}

bool SipRemoteReinviteController::handleCancel(const SipMessage &request, qint64 cseq) {
    if (!pending_ || pending_->offer.cseq != cseq) return false;
    try {
        if (request.topVia().branch() != pending_->transactionKey.branch()) return false;
    } catch (const std::exception &) {
        return false;
    }
    const SipMessage ok = buildResponse(request, 200, QStringLiteral("OK"));
    if (pending_->answered) {
        // Our 200 is already on its way: the CANCEL comes too late to end the re-INVITE, the peer
        // will ACK the 200 and use its SDP, so the offer goes on waiting for that ACK.
        sendInBackground(ok);
        return true;
    }
    const Pending pending = closeOffer();
    const auto alive = alive_.token();
    const auto onOfferFailed = callbacks_.onOfferFailed;
    if (onOfferFailed) onOfferFailed(pending->offer, QStringLiteral("Remote re-INVITE was canceled."), false);
    if (!alive) return true;
    send(ok).onComplete(alive_.guard([this, pending](const async::Future<void> &sent) {
        if (sent.hasError()) return;
        respondInBackground(QStringLiteral("Request Terminated"), pending->request, 487,
                            pending->transactionKey);
    }));
    return true;
}

// ---- The application's answer

SipRemoteReinviteController::Pending SipRemoteReinviteController::openOfferFor(qint64 cseq) const {
    if (disposed_) throw StateError(QStringLiteral("Remote re-INVITE controller is disposed."));
    if (!pending_ || pending_->offer.cseq != cseq)
        throw StateError(QStringLiteral("No remote re-INVITE with CSeq %1 is pending.").arg(cseq));
    if (pending_->answered)
        throw StateError(QStringLiteral("Remote re-INVITE with CSeq %1 is already answered.").arg(cseq));
    return pending_;
}

SipRemoteReinviteController::Pending SipRemoteReinviteController::closeOffer() {
    Pending pending = std::exchange(pending_, nullptr);
    if (pending) {
        pending->answerTimer.reset();
        pending->ackTimer.reset();
    }
    return pending;
}

async::Future<void> SipRemoteReinviteController::answer(qint64 cseq, SessionDescription localAnswer) {
    try {
        const Pending pending = openOfferFor(cseq);
        if (localAnswer.type() != SessionDescriptionType::answer)
            throw ArgumentError(QStringLiteral("A local SDP answer is required."),
                                QStringLiteral("localAnswer"));
        pending->answerTimer.reset();
        const SipMessage ok =
            buildResponse(pending->request, 200, QStringLiteral("OK"), text::encodeUtf8(localAnswer.sdp()),
                          QStringLiteral("application/sdp"), true);
        pending->lastResponse = ok;
        pending->answered = true;

        async::Completer<void> result;
        auto done = result.future();
        send(ok).onComplete(alive_.guard([this, weak = std::weak_ptr<PendingRemoteReinvite>(pending),
                                          result](const async::Future<void> &sent) mutable {
            const Pending pending = weak.lock();
            const bool stillOpen = pending && pending == pending_;
            if (sent.hasError()) {
                // The offer may be answered again; its answer timer is not restarted.
                if (stillOpen) pending->answered = false;
                result.completeError(sent.error());
                return;
            }
            if (stillOpen) {
                pending->ackTimer = scheduler_.schedule(ackTimeout, alive_.guard([this, weak] {
                    if (const Pending locked = weak.lock()) onAckTimeout(locked);
                }));
            }
            result.complete();
        }));
        return done;
    } catch (...) {
        return async::Future<void>::failed(std::current_exception());
    }
}

async::Future<void> SipRemoteReinviteController::reject(qint64 cseq, QString reasonPhrase, int statusCode) {
    try {
        if (statusCode < 300 || statusCode > 699)
            throw RangeError::range(statusCode, 300, 699, QStringLiteral("statusCode"));
        openOfferFor(cseq);
        const Pending pending = closeOffer();
        return respond(reasonPhrase, pending->request, statusCode, pending->transactionKey);
    } catch (...) {
        return async::Future<void>::failed(std::current_exception());
    }
}

void SipRemoteReinviteController::onAnswerTimeout(const Pending &pending) {
    if (pending != pending_) return;
    reject(pending->offer.cseq, QStringLiteral("Server Internal Error"), 500).ignore();
}

void SipRemoteReinviteController::onAckTimeout(const Pending &pending) {
    if (pending != pending_) return;
    closeOffer();
    cacheResponse(pending->transactionKey, pending->lastResponse);
    const auto onOfferFailed = callbacks_.onOfferFailed;
    if (onOfferFailed) onOfferFailed(pending->offer, QStringLiteral("Remote re-INVITE ACK timed out."), true);
}

async::Future<void> SipRemoteReinviteController::dispose() {
    if (disposed_) return async::Future<void>::completed();
    disposed_ = true;
    closeOffer();
    for (const auto &cached : std::as_const(cachedResponses_)) cached->cleanupTask.reset();
    cachedResponses_.clear();
    cachedCSeqs_.clear();
    return async::Future<void>::completed();
}

// ---- Responses

SipMessage SipRemoteReinviteController::buildResponse(const SipMessage &request, int statusCode,
                                                      const QString &reasonPhrase, const QByteArray &body,
                                                      const std::optional<QString> &contentType,
                                                      bool dialogHeaders,
                                                      const QList<Header> &extraHeaders) const {
    QList<SipHeader> headers = request.headersNamed(u"Via").toList();
    headers << SipHeader(QStringLiteral("From"), request.headerValue(u"From").value_or(QString()))
            << SipHeader(QStringLiteral("To"), request.headerValue(u"To").value_or(QString()))
            << SipHeader(QStringLiteral("Call-ID"), request.callId())
            << SipHeader(QStringLiteral("CSeq"), request.headerValue(u"CSeq").value_or(QString()));
    if (dialogHeaders) {
        headers << SipHeader(QStringLiteral("Contact"), u'<' + dialog_.contact + u'>')
                << SipHeader(QStringLiteral("Allow"),
                             QStringLiteral("INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY"))
                << SipHeader(QStringLiteral("Supported"), QStringLiteral("replaces,outbound"));
    }
    for (const auto &[name, value] : extraHeaders) headers << SipHeader(name, value);
    if (contentType) headers << SipHeader(QStringLiteral("Content-Type"), *contentType);
    headers << SipHeader(QStringLiteral("User-Agent"), dialog_.userAgent);
    return SipMessage(SipStatusLine(statusCode, reasonPhrase), std::move(headers), body);
}

async::Future<void> SipRemoteReinviteController::respond(const QString &reasonPhrase,
                                                         const SipMessage &request, int statusCode,
                                                         const SipTransactionKey &key,
                                                         const QList<Header> &extraHeaders) {
    const SipMessage response = buildResponse(request, statusCode, reasonPhrase, {}, {}, false, extraHeaders);
    cacheResponse(key, response);
    return send(response);
}

void SipRemoteReinviteController::respondInBackground(const QString &reasonPhrase, const SipMessage &request,
                                                      int statusCode, const SipTransactionKey &key,
                                                      const QList<Header> &extraHeaders) {
    ignoreOutcome(respond(reasonPhrase, request, statusCode, key, extraHeaders));
}

void SipRemoteReinviteController::cacheResponse(const SipTransactionKey &key, const SipMessage &response) {
    qint64 number = 0;
    try {
        number = response.cseq().sequence();
    } catch (const std::exception &) {
        return;  // our own responses carry the CSeq of a request that parsed
    }
    if (const auto existing = cachedResponses_.value(key)) {
        existing->cleanupTask.reset();
    } else if (cachedResponses_.size() >= maxCachedResponses) {
        return;
    } else {
        ++cachedCSeqs_[number];
    }
    auto entry = std::make_shared<CachedReinviteResponse>(CachedReinviteResponse{response, nullptr});
    entry->cleanupTask = scheduler_.schedule(
        responseRetention,
        alive_.guard([this, key, number, weak = std::weak_ptr<CachedReinviteResponse>(entry)] {
            const auto found = cachedResponses_.constFind(key);
            if (found == cachedResponses_.constEnd() || found.value() != weak.lock()) return;
            cachedResponses_.remove(key);
            if (--cachedCSeqs_[number] <= 0) cachedCSeqs_.remove(number);
        }));
    cachedResponses_.insert(key, entry);
}

async::Future<void> SipRemoteReinviteController::send(const SipMessage &message) {
    try {
        return transport_.send(encoder_.encode(message));
    } catch (...) {
        return async::Future<void>::failed(std::current_exception());
    }
}

void SipRemoteReinviteController::sendInBackground(const SipMessage &message) {
    ignoreOutcome(send(message));
}

}  // namespace vexo
