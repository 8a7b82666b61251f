#pragma once

// SipOutgoingCallSession is the caller's side of one outgoing call: it sends the INVITE with the
// local SDP offer, answers one 401 or 407 challenge, follows the provisional responses, builds the
// dialog from the 2xx (remote tag, remote target, route set), acknowledges it, cancels an
// unanswered call, and ends a dialog by BYE. Every change is published as a SipOutgoingCallSnapshot.
//   - Runs on the SIP worker's event loop; nothing is thread-safe. Snapshot listeners are called
//     synchronously, in publish order, inside the change, and may call back into the session.
//   - The owner offers it every received message of the call (handleMessage), tells it when the
//     transport is lost, and disposes it before destroying it. The transport, scheduler, identity
//     and authorization strategy belong to the owner and must outlive the session.
//   - Failures of the INVITE's progress never leave start(): they end in a `failed` snapshot.
//
//     SipOutgoingCallSession session({.authorizationStrategy = strategy, .callId = id, ...});
//     auto subscription = session.snapshots().listen([](const SipOutgoingCallSnapshot &s) { ... });
//     co_await session.start();                    // the INVITE is on its way
//     session.handleMessage(decodedResponse);      // true when the session took it
//     co_await session.dispose();

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/call_snapshot.h"
#include "vexo_calling/contracts/calling_scheduler.h"
#include "vexo_calling/contracts/cancellable_calling_delay.h"
#include "vexo_calling/contracts/session_description.h"
#include "vexo_calling/contracts/signaling_headers.h"
#include "vexo_calling/sip_engine/auth/authorization.h"
#include "vexo_calling/sip_engine/calls/dialog_route.h"
#include "vexo_calling/sip_engine/calls/local_reinvite_operation.h"
#include "vexo_calling/sip_engine/calls/outgoing_call_settings.h"
#include "vexo_calling/sip_engine/calls/outgoing_call_snapshot.h"
#include "vexo_calling/sip_engine/calls/reinvite_operation_control.h"
#include "vexo_calling/sip_engine/calls/reinvite_response_cache.h"
#include "vexo_calling/sip_engine/calls/remote_reinvite.h"
#include "vexo_calling/sip_engine/message/codec.h"
#include "vexo_calling/sip_engine/message/message.h"
#include "vexo_calling/sip_engine/registration/identity.h"
#include "vexo_calling/sip_engine/transaction/client_transaction.h"
#include "vexo_calling/sip_engine/transaction/random_branch_generator.h"
#include "vexo_calling/sip_engine/transport/transport.h"

namespace vexo {

class SipOutgoingCallSession {
public:
    // Named arguments, in the order designated initializers must give them.
    struct Arguments {
        SipRegistrationAuthorizationStrategy &authorizationStrategy;
        RandomBranchGenerator branchGenerator;
        CallId callId;             // its value is the SIP Call-ID of the dialog
        SignalingHeaders headers;  // extra headers of the first INVITE
        SipRegistrationIdentity identity;
        SessionDescription localOffer;
        QString localTag;
        // Reports of the peer's re-INVITEs inside the dialog.
        std::function<void(const SipRemoteReinviteOffer &)> onRemoteOffer = {};
        std::function<void(const SipRemoteReinviteOffer &)> onRemoteOfferApplied = {};
        std::function<void(const SipRemoteReinviteOffer &, const QString &reason, bool answerApplied)>
            onRemoteOfferFailed = {};
        QRandomGenerator &random;  // the delays of glare retries
        CallingScheduler &scheduler;
        SipOutgoingCallSettings settings;
        QString targetUri;
        SipTransport &transport;
    };

    // Checks, in this order, with ArgumentError naming the argument: localTag ("A SIP token is
    // required."), targetUri ("A valid SIP URI is required."), callId ("A SIP token is required."),
    // localOffer ("Outgoing INVITE requires an SDP offer."), headers ("Transport-owned headers cannot
    // be supplied by an application.").
    explicit SipOutgoingCallSession(Arguments arguments);
    ~SipOutgoingCallSession();
    SipOutgoingCallSession(const SipOutgoingCallSession &) = delete;
    SipOutgoingCallSession &operator=(const SipOutgoingCallSession &) = delete;

    const CallId &callId() const { return callId_; }
    const SipOutgoingCallSnapshot &snapshot() const { return snapshot_; }
    async::Stream<SipOutgoingCallSnapshot> snapshots() const { return snapshots_.stream(); }

    // Completes once the INVITE has been handed to its transaction. StateError "Outgoing SIP call
    // already started." or "Outgoing SIP call is disposed."; SipOutgoingCallException (transport)
    // "SIP transport is not connected." without publishing anything; a failure of the up-front
    // authorization is passed on. What happens to the call afterwards shows in the snapshots only.
    async::Future<void> start();
    // Completes once the CANCEL has been sent; does nothing before start or after the end. StateError
    // "Confirmed calls require a BYE dialog transaction." for a confirmed call.
    async::Future<void> cancel();
    // True when the message belonged to this call and was taken.
    bool handleMessage(const SipMessage &message);
    // The transport reported the disconnected state: an unanswered INVITE fails the call, a
    // confirmed dialog stays.
    void handleTransportLost();
    // A received frame could not be decoded: the unanswered INVITE fails with this failure.
    void failInviteTransaction(const SipOutgoingCallException &exception);
    // Cancels everything, waits for what runs, publishes `disposed` once and closes the stream.
    async::Future<void> dispose();

    // Whether 2xx responses to this session's re-INVITEs may still need an ACK, and until when.
    bool hasCachedReinviteResponses() const;
    std::optional<DateTime> retainUntil() const;

    // The Request-URI of requests inside the dialog.
    QString dialogRequestUri() const;
    SipAuthorizationRequest authorizationRequest(
        const QString &method,
        const QString &authorizationHeaderName = QStringLiteral("Proxy-Authorization")) const;
    SipAuthorizationRequest byeAuthorizationRequest() const {
        return authorizationRequest(QStringLiteral("BYE"));
    }

private:
    struct Publication {
        std::optional<QString> reason = {};
        std::optional<int> statusCode = {};
        std::optional<SessionDescription> remoteDescription = {};
        std::optional<CallEndReason> endReason = {};
        std::optional<SipOutgoingCallException> failure = {};
    };
    // The ACK last sent for a 2xx of the first INVITE, kept for the peer's retransmissions.
    struct SentAck {
        SipCSeqValue cseq;
        QString remoteTag;
        QByteArray bytes;
    };

    void ensureNotDisposed() const;
    void ensureTransportConnected() const;
    void ensureDialogStillUsable(int generation) const;
    bool isEnded() const { return isTerminal(snapshot_.state()); }

    async::Future<SipInviteClientTransaction *> sendInvite(std::optional<SipAuthorizationHeader> header);
    async::Future<void> awaitInviteFinal(SipInviteClientTransaction *transaction,
                                         SipAuthorizationRequest request);
    void handleProvisional(const SipMessage &response);
    async::Future<void> handleFinal(SipMessage response);
    void establishDialog(const SipMessage &response);
    async::Future<void> sendBye(CallEndReason endReason, bool emitTerminating);
    async::Future<void> awaitByeFinal(SipNonInviteClientTransaction *transaction, CallEndReason endReason);
    // A BYE without a transaction whose authorization and send get 32 s in all; its answer is not
    // awaited.
    async::Future<void> sendByeWithinBudget(bool allowTransferredState);
    bool resendAckOfRetransmitted2xx(const SipMessage &response);

    SipMessage buildInitialInvite(const std::optional<SipAuthorizationHeader> &header);
    SipMessage buildAck(const QString &to, const SipDialogRoute &route);
    SipMessage buildFailureAck(const SipMessage &response) const;
    SipMessage buildCancel(const SipMessage &invite) const;
    // BYE, INFO or REFER inside the dialog, with the next CSeq number and a new branch.
    SipMessage buildInDialogRequest(const QString &method,
                                    const std::optional<SipAuthorizationHeader> &header,
                                    const QList<SipHeader> &ownHeaders = {}, QByteArray body = {});
    SipHeader viaHeader();
    SipHeader maxForwardsHeader() const;
    SipHeader fromHeader() const;
    SipHeader userAgentHeader() const;
    SipDialogRoute dialogRoute() const;
    // Sends without waiting; a failed send changes nothing here.
    void sendQuietly(const SipMessage &message);

    void publish(SipOutgoingCallState state, Publication publication);
    void publish(SipOutgoingCallState state);
    void supersedeLocalReinvite();
    void stopHoldRetry();
    void track(async::Future<void> &slot, async::Future<void> operation);

    SipTransport &transport_;
    CallingScheduler &scheduler_;
    RandomBranchGenerator branches_;
    SipRegistrationAuthorizationStrategy &authorizationStrategy_;
    SipRegistrationIdentity identity_;
    CallId callId_;
    QString localTag_;
    QString targetUri_;
    SessionDescription localOffer_;
    SipOutgoingCallSettings settings_;
    SignalingHeaders applicationHeaders_;
    std::function<void(const SipRemoteReinviteOffer &)> onRemoteOffer_;
    std::function<void(const SipRemoteReinviteOffer &)> onRemoteOfferApplied_;
    std::function<void(const SipRemoteReinviteOffer &, const QString &, bool)> onRemoteOfferFailed_;
    QRandomGenerator &random_;
    SipMessageEncoder encoder_;
    async::StreamController<SipOutgoingCallSnapshot> snapshots_{async::Delivery::synchronous};
    SipOutgoingCallSnapshot snapshot_;
    std::unique_ptr<SipInviteClientTransaction> inviteTransaction_;
    std::unique_ptr<SipLocalReinviteOperation> localReinvite_;
    std::shared_ptr<SipReinviteOperationControl> holdControl_;
    std::unique_ptr<SipReinviteResponseCache> reinviteResponses_;  // made at first use
    std::unique_ptr<SipNonInviteClientTransaction> byeTransaction_;
    async::StreamSubscription provisionalSubscription_;
    async::Future<void> inviteOperation_;
    async::Future<void> byeOperation_;
    std::unique_ptr<CancellableCallingDelay> glareDelay_;
    std::optional<SipMessage> invite_;
    std::optional<SessionDescription> remoteDescription_;
    std::optional<QString> remoteTo_;
    std::optional<QString> remoteTarget_;
    QStringList routeSet_;
    std::optional<SentAck> sentAck_;
    async::Future<void> disposing_;
    bool cancelRequested_ = false;
    bool inviteSent_ = false;
    bool starting_ = false;
    bool disposed_ = false;
    bool byePreparing_ = false;
    bool transferred_ = false;
    bool remoteByeAfterTransfer_ = false;
    qint64 localCSeq_ = 1;
    int generation_ = 0;
    async::Alive alive_;
};

}  // namespace vexo
