#pragma once

// SipRemoteReinviteController: answers the re-INVITEs that the peer sends inside one confirmed
// dialog, for either kind of call session. It refuses what it cannot take with a final response,
// hands an acceptable SDP offer to the application (onRemoteOffer), answers with the application's
// SDP answer or rejects on its behalf, waits for the ACK, and keeps every final response for 32 s so
// that retransmitted requests get the same answer and their ACKs are absorbed. At most one remote
// offer is open at a time.
//   - An offer without an audio section of a non-zero port is refused 488; the call goes on as it
//     was (RFC 3261 section 14.2).
//   - Without an answer within 32 s the peer gets 500 "Server Internal Error" (no callback).
//   - Without the ACK of the 200 within 32 s the offer fails with answerApplied true.
//   - A CANCEL before the answer fails the offer with answerApplied false and gets 200, then 487 for
//     the re-INVITE. A CANCEL after the 200 has no effect on the re-INVITE (the peer will ACK the 200
//     and use its SDP); it is answered 200 and nothing else changes.
//
//     SipRemoteReinviteController controller(transport, scheduler, dialog, callbacks);
//     if (controller.handleRequest(decoded, holdInFlight)) return;   // taken
//     co_await controller.answer(offer.cseq, SessionDescription(SessionDescriptionType::answer, sdp));
//
// Callbacks are called synchronously and may dispose or destroy the controller. Runs on the SIP
// worker's loop; not thread-safe. Background sends (the 100, resent responses, the answers to a
// CANCEL) ignore their errors; answer() and reject() hand them to their caller.

#include <QHash>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_calling/contracts/calling_scheduler.h"
#include "vexo_calling/contracts/session_description.h"
#include "vexo_calling/sip_engine/calls/peer_bound_report.h"
#include "vexo_calling/sip_engine/message/codec.h"
#include "vexo_calling/sip_engine/message/message.h"
#include "vexo_calling/sip_engine/transaction/client_transaction.h"
#include "vexo_calling/sip_engine/transaction/timers.h"
#include "vexo_calling/sip_engine/transport/transport.h"

namespace vexo {

// The remote-hold rule: true when an audio media line has port 0, or when the audio direction is
// "sendonly" or "inactive". Lines end at LF or CR LF.
bool sdpIndicatesRemoteHold(const QString &sdp);

// Whether the SDP has an audio section with a port other than 0: the only media these calls carry,
// so an offer without one, first or in a re-INVITE, cannot be answered.
bool sdpOffersAudio(const QString &sdp);

// An acceptable offer of a re-INVITE, as the application sees it; `cseq` names it in answer()
// and reject().
struct SipRemoteReinviteOffer {
    qint64 cseq;
    SessionDescription offer;
    bool remoteHold;
};

// What the controller answers for: the dialog's identifiers and this side's contact and agent.
struct SipRemoteReinviteDialog {
    QString sipCallId;
    QString localTag;
    QString remoteTag;
    QString contact;  // sent as "<" + contact + ">"
    QString userAgent;
    // The highest CSeq number already seen from the peer (an incoming call's initial INVITE).
    std::optional<qint64> initialRemoteCSeq = {};
};

struct SipRemoteReinviteCallbacks {
    std::function<void(const SipRemoteReinviteOffer &)> onRemoteOffer;
    std::function<void(const SipRemoteReinviteOffer &)> onOfferApplied;
    std::function<void(const SipRemoteReinviteOffer &, const QString &reason, bool answerApplied)>
        onOfferFailed;
    std::function<void(const QString &uri)> onRemoteTarget;
    // Where the bound on the kept responses reports that the peer reached it.
    std::function<void(const CallingDiagnostic &)> onDiagnostic = {};
};

class SipRemoteReinviteController {
public:
    static constexpr Duration answerTimeout = sip_timers::transactionTimeout;
    static constexpr Duration ackTimeout = sip_timers::timerH;
    static constexpr Duration responseRetention = sip_timers::completedMemory;
    // A peer that sends re-INVITE after re-INVITE fills the kept responses no further than this: at
    // the bound a new one is answered 500 with Retry-After, and nothing more is kept.
    static constexpr qsizetype maxCachedResponses = 256;

    SipRemoteReinviteController(SipTransport &transport, CallingScheduler &scheduler,
                                SipRemoteReinviteDialog dialog, SipRemoteReinviteCallbacks callbacks);
    SipRemoteReinviteController(const SipRemoteReinviteController &) = delete;
    SipRemoteReinviteController &operator=(const SipRemoteReinviteController &) = delete;

    // True when the request was this controller's (answered, absorbed or opened as an offer).
    // `localOperationPending` is true while the session's own hold re-INVITE is in flight.
    bool handleRequest(const SipMessage &request, bool localOperationPending);
    // Sends the 200 with the SDP answer. StateError when no offer with that CSeq is open or it is
    // already answered; ArgumentError (localAnswer) for an offer; the send's error when it fails,
    // after which the offer is open again, unanswered and without timers.
    async::Future<void> answer(qint64 cseq, SessionDescription localAnswer);
    // Sends a final 3xx-6xx response (RangeError (statusCode) otherwise) and closes the offer.
    async::Future<void> reject(qint64 cseq, QString reasonPhrase, int statusCode);
    // Once: closes the open offer without a callback and forgets every kept response.
    async::Future<void> dispose();

    bool isDisposed() const { return disposed_; }
    bool hasOpenOffer() const { return pending_ != nullptr; }
    const std::optional<qint64> &lastRemoteCSeq() const { return lastRemoteCSeq_; }
    std::size_t cachedResponseCount() const { return static_cast<std::size_t>(cachedResponses_.size()); }

private:
    struct PendingRemoteReinvite {
        SipMessage request;
        SipTransactionKey transactionKey;
        SipRemoteReinviteOffer offer;
        SipMessage lastResponse;
        std::unique_ptr<ScheduledCallingTask> answerTimer;
        std::unique_ptr<ScheduledCallingTask> ackTimer;
        bool answered = false;
    };
    struct CachedReinviteResponse {
        SipMessage response;
        std::unique_ptr<ScheduledCallingTask> cleanupTask;
    };
    using Pending = std::shared_ptr<PendingRemoteReinvite>;
    using Header = std::pair<QString, QString>;

    bool matchesDialog(const SipMessage &request) const;
    bool handleInvite(const SipMessage &request, const SipCSeqValue &cseq, bool localOperationPending);
    bool handleAck(const SipMessage &request, qint64 cseq);
    bool handleCancel(const SipMessage &request, qint64 cseq);
    Pending openOfferFor(qint64 cseq) const;
    Pending closeOffer();
    void onAnswerTimeout(const Pending &pending);
    void onAckTimeout(const Pending &pending);

    SipMessage buildResponse(const SipMessage &request, int statusCode, const QString &reasonPhrase,
                             const QByteArray &body = {}, const std::optional<QString> &contentType = {},
                             bool dialogHeaders = false, const QList<Header> &extraHeaders = {}) const;
    async::Future<void> respond(const QString &reasonPhrase, const SipMessage &request, int statusCode,
                                const SipTransactionKey &key, const QList<Header> &extraHeaders = {});
    void respondInBackground(const QString &reasonPhrase, const SipMessage &request, int statusCode,
                             const SipTransactionKey &key, const QList<Header> &extraHeaders = {});
    void cacheResponse(const SipTransactionKey &key, const SipMessage &response);
    async::Future<void> send(const SipMessage &message);
    void sendInBackground(const SipMessage &message);

    SipTransport &transport_;
    CallingScheduler &scheduler_;
    SipRemoteReinviteDialog dialog_;
    SipRemoteReinviteCallbacks callbacks_;
    SipPeerBoundReport cachedResponsesBound_;
    QHash<SipTransactionKey, std::shared_ptr<CachedReinviteResponse>> cachedResponses_;
    // How many kept responses answer each CSeq number: an ACK is matched without reading them.
    QHash<qint64, int> cachedCSeqs_;
    Pending pending_;
    std::optional<qint64> lastRemoteCSeq_;
    bool disposed_ = false;
    SipMessageEncoder encoder_;
    async::Alive alive_;
};

}  // namespace vexo
