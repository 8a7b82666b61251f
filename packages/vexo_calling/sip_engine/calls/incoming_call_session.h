#pragma once

// SipIncomingCallSession is the answering side of one incoming call: the dialog made by one received
// initial INVITE. It answers that INVITE (100 and 180, then a 200 with the SDP answer or a 3xx-6xx
// rejection), waits 32 s for the ACK, reacts to CANCEL, to retransmissions of the INVITE and to the
// peer's BYE, hands the peer's re-INVITEs to a remote re-INVITE controller, and ends the call itself
// with an authorized BYE. Every step is published as a SipIncomingCallSnapshot.
//   - Runs on the SIP worker's event loop; nothing is thread-safe. Snapshot listeners are called
//     synchronously, in publish order, inside the change, and may call back into the session.
//   - The owner offers it every received message of the call (handleMessage), tells it when the
//     transport is lost, and disposes it before destroying it. The transport, scheduler, random
//     source and authorization strategy belong to the owner and must outlive the session.
//   - Nothing is resent by a timer: the transport is reliable, and a retransmitted INVITE gets the
//     last response again. Work that handleMessage starts in the background (the answers to CANCEL
//     and BYE, a 481, a resent response) reports its failures to nobody.
//
//     SipIncomingCallSession session({.authorizationStrategy = strategy, .callId = id, ...});
//     auto subscription = session.snapshots().listen([](const SipIncomingCallSnapshot &s) { ... });
//     co_await session.start();                        // 100 and 180 sent: ringing
//     co_await session.answer(localAnswer);            // 200 sent: waitingForAck
//     session.handleMessage(decodedAck);               // true when the session took it: confirmed
//     co_await session.dispose();

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_calling/contracts/calling_scheduler.h"
#include "vexo_calling/contracts/cancellable_calling_delay.h"
#include "vexo_calling/contracts/session_description.h"
#include "vexo_calling/sip_engine/auth/authorization.h"
#include "vexo_calling/sip_engine/calls/dialog_negotiation_result.h"
#include "vexo_calling/sip_engine/calls/dialog_reference.h"
#include "vexo_calling/sip_engine/calls/dialog_route.h"
#include "vexo_calling/sip_engine/calls/incoming_call_snapshot.h"
#include "vexo_calling/sip_engine/calls/local_reinvite_operation.h"
#include "vexo_calling/sip_engine/calls/outgoing_call_settings.h"
#include "vexo_calling/sip_engine/calls/reinvite_operation_control.h"
#include "vexo_calling/sip_engine/calls/reinvite_response_cache.h"
#include "vexo_calling/sip_engine/calls/remote_reinvite.h"
#include "vexo_calling/sip_engine/calls/sip_dialog.h"
#include "vexo_calling/sip_engine/message/codec.h"
#include "vexo_calling/sip_engine/message/message.h"
#include "vexo_calling/sip_engine/registration/identity.h"
#include "vexo_calling/sip_engine/transaction/client_transaction.h"
#include "vexo_calling/sip_engine/transaction/random_branch_generator.h"
#include "vexo_calling/sip_engine/transport/transport.h"

namespace vexo {

class SipIncomingCallSession {
public:
    using RemoteOfferCallback = std::function<void(const SipRemoteReinviteOffer &)>;
    using RemoteOfferFailedCallback =
        std::function<void(const SipRemoteReinviteOffer &, const QString &reason, bool answerApplied)>;

    // Named arguments, in the order the call controller passes them (and designated initializers
    // must give them).
    struct Arguments {
        SipRegistrationAuthorizationStrategy &authorizationStrategy;
        RandomBranchGenerator branchGenerator;
        CallId callId;  // the application's name of the call, not the SIP Call-ID
        SipRegistrationIdentity identity;
        SipMessage invite;  // the received initial INVITE, already admitted by the controller
        QString localTag;   // this side's To tag in the dialog
        // Where the bounds on what the peer can fill in the dialog report that it reached them.
        std::function<void(const CallingDiagnostic &)> onDiagnostic = {};
        RemoteOfferCallback onRemoteOffer;
        RemoteOfferCallback onRemoteOfferApplied;
        RemoteOfferFailedCallback onRemoteOfferFailed;
        QRandomGenerator &random;  // the delays of glare retries
        SessionDescription remoteOffer;
        CallingScheduler &scheduler;
        SipOutgoingCallSettings settings;
        SipTransport &transport;
    };

    static constexpr Duration ackTimeout = sip_timers::timerH;
    // The BYE sent without waiting for its answer gets this long for its authorization and send.
    static constexpr Duration unansweredByeBudget = sip_timers::transactionTimeout;

    // The INVITE's Call-ID, CSeq, top Via branch, From and To must be readable (their accessors'
    // errors otherwise).
    explicit SipIncomingCallSession(Arguments arguments);
    ~SipIncomingCallSession();
    SipIncomingCallSession(const SipIncomingCallSession &) = delete;
    SipIncomingCallSession &operator=(const SipIncomingCallSession &) = delete;

    const CallId &callId() const { return callId_; }
    // The dialog the INVITE made; the remote tag is the caller's From tag, when it has one.
    const SipDialog &dialog() const { return dialog_; }
    const SipIncomingCallSnapshot &snapshot() const { return snapshot_; }
    async::Stream<SipIncomingCallSnapshot> snapshots() const { return snapshots_.stream(); }

    // Every operation first fails with StateError "Incoming SIP call is disposed.", then, where it
    // needs a state, with "Incoming SIP call is <state>; expected <states>.", before it sends or
    // publishes anything.

    // Sends 100 and 180 and publishes `ringing`. StateError "Incoming SIP call already started.". A
    // failed send ends the call `failed` (transport) and is rethrown as the transport gave it.
    async::Future<void> start();
    // Ringing only. ArgumentError (localAnswer) "A local SDP answer is required." for an offer.
    // Publishes `answering`, sends the 200 with the answer, publishes `waitingForAck` and starts the
    // ACK wait. A failed send ends the call `failed` and is rethrown as the transport gave it.
    async::Future<void> answer(SessionDescription localAnswer);
    // Ringing only. ArgumentError (statusCode) outside 300..699. Sends the final response and ends
    // the call `terminated` (486 busy, 480 unavailable, any other rejected).
    async::Future<void> reject(QString reasonPhrase, int statusCode);
    // WaitingForAck or confirmed. Publishes `terminating`, sends an authorized BYE (one challenge
    // answered) and completes with its 2xx or 481 (`terminated`). Any other end fails the call and
    // is thrown as SipIncomingCallException.
    async::Future<void> hangup();

    // True when the message belonged to this call and was taken.
    bool handleMessage(const SipMessage &message);
    // The transport reported the disconnected state: an unanswered call fails, a dialog stays.
    void handleTransportLost();

    // An attended transfer that replaced this dialog has completed: the call ends `transferred`,
    // but a BYE from the peer is still answered.
    void markTransferred();
    // The one BYE that closes a transferred dialog, unless the peer sent its own first. Its
    // failures are not reported.
    async::Future<void> sendByeAfterTransfer();
    // A dialog (waitingForAck or confirmed) that its owner drops at once: one BYE within 32 s,
    // without a transaction and without waiting for its answer. Nothing in any other state.
    async::Future<void> sendByeWithoutTransaction();
    // Confirmed only. StateError "The incoming SIP dialog has no remote tag." when the caller's From
    // carried none.
    SipDialogReference dialogReference() const;

    // Confirmed only. Puts the call on hold (or resumes it) by a re-INVITE carrying `localOffer`,
    // within `control`'s budget, answering one challenge and retrying after glare (0 to 2.0 s, this
    // side did not make the Call-ID). ArgumentError (localOffer) "A hold re-INVITE requires an SDP
    // offer."; StateError "The SIP dialog already has the requested hold state." unless `refresh`,
    // "Another in-dialog SIP operation is in progress." while a hold, DTMF, BYE or remote offer
    // runs. A time-out, 408, 481, a canceled re-INVITE that was accepted or a 2xx without a usable
    // answer end the call; every other failure leaves it confirmed. Failures are
    // SipIncomingCallException.
    async::Future<SipDialogNegotiationResult> setHeld(bool held, SessionDescription localOffer,
                                                      std::shared_ptr<SipReinviteOperationControl> control,
                                                      bool refresh = false);
    // Confirmed only. One tone of "0123456789*#ABCD" by INFO (ArgumentError (tone) "Unsupported DTMF
    // tone."), one challenge answered; busy as setHeld. The call goes on whatever the INFO's fate.
    async::Future<void> sendDtmf(QString tone);

    // The application's answer to a re-INVITE of the peer, by that re-INVITE's CSeq number.
    // StateError "No remote re-INVITE is pending." before any in-dialog INVITE arrived; otherwise the
    // remote re-INVITE controller's answer().
    async::Future<void> answerRemoteOffer(qint64 cseq, SessionDescription localAnswer);
    async::Future<void> rejectRemoteOffer(qint64 cseq, QString reasonPhrase, int statusCode);

    // Until when responses to this side's re-INVITEs may still need an ACK; none when none are kept.
    std::optional<DateTime> retainUntil() const;
    // Once: cancels every timer, transaction and operation, waits for what runs and closes the
    // snapshot stream. Publishes nothing.
    async::Future<void> dispose();

    // For requests inside the dialog, which go to its request URI.
    SipAuthorizationRequest authorizationRequest(
        const QString &method,
        const QString &authorizationHeaderName = QStringLiteral("Proxy-Authorization")) const;
    SipAuthorizationRequest byeAuthorizationRequest(
        const QString &authorizationHeaderName = QStringLiteral("Proxy-Authorization")) const {
        return authorizationRequest(QStringLiteral("BYE"), authorizationHeaderName);
    }

private:
    struct Publication {
        std::optional<int> statusCode = {};
        std::optional<QString> reason = {};
        std::optional<CallEndReason> endReason = {};
        std::optional<SipIncomingCallException> failure = {};
    };

    bool isOver() const { return isTerminal(snapshot_.state()); }
    void ensureNotDisposed() const;
    void requireState(std::initializer_list<SipIncomingCallState> accepted) const;

    void publish(SipIncomingCallState state, Publication publication);
    void publish(SipIncomingCallState state) { publish(state, Publication{}); }
    void fail(SipIncomingCallException exception);
    // What the end of the dialog (ours or the peer's) does to this side's re-INVITE work.
    void stopHoldWork(SipClientTransactionFailureKind kind);

    // ---- responses
    SipMessage buildResponse(const SipMessage &request, int statusCode, const QString &reasonPhrase,
                             QByteArray body = {}, const std::optional<QString> &contentType = {},
                             bool dialogHeaders = false) const;
    async::Future<void> respondToInvite(int statusCode, QString reasonPhrase, QByteArray body = {},
                                        std::optional<QString> contentType = {}, bool dialogHeaders = false);
    async::Future<void> send(const SipMessage &message);
    void sendInBackground(const SipMessage &message);

    // ---- the ACK wait, CANCEL and BYE
    void onAckTimeout();
    async::Future<void> handleCancel(SipMessage cancel);
    async::Future<void> handleRemoteBye(SipMessage bye);
    // The BYE that nobody waits for: authorized and handed to the transport within 32 s, no
    // transaction. Its errors reach the caller, and every caller drops them.
    async::Future<void> sendBye(bool allowTransferredState = false);

    // ---- inside the dialog
    SipRemoteReinviteController *remoteReinvites();
    // One in-dialog operation at a time: a hold, a DTMF, a BYE or the peer's open offer.
    bool inDialogOperationInProgress() const;
    SipDialogHooks holdHooks();
    // After a re-INVITE that failed in a way that leaves the dialog unusable, and after a 481.
    async::Future<void> terminateAfterReinviteFailure(CallEndReason endReason, QString reason);
    async::Future<void> terminateDialogGone(int statusCode, QString reasonPhrase);
    void ensureDtmfStillUsable(int generation) const;

    // Inputs.
    SipRegistrationAuthorizationStrategy &authorizationStrategy_;
    CallId callId_;
    SipRegistrationIdentity identity_;
    SipMessage invite_;
    QString localTag_;
    std::function<void(const CallingDiagnostic &)> onDiagnostic_;
    RemoteOfferCallback onRemoteOffer_;
    RemoteOfferCallback onRemoteOfferApplied_;
    RemoteOfferFailedCallback onRemoteOfferFailed_;
    SessionDescription remoteOffer_;
    CallingScheduler &scheduler_;
    SipOutgoingCallSettings settings_;
    SipTransport &transport_;

    // Read from the INVITE once.
    SipCSeqValue inviteCSeq_;
    SipTransactionKey inviteTransaction_;
    // The dialog the INVITE makes: the caller's From is its remote address, the INVITE's To with
    // this side's tag its local one.
    SipDialog dialog_;

    SipMessageEncoder encoder_;
    async::StreamController<SipIncomingCallSnapshot> snapshots_{async::Delivery::synchronous};
    SipIncomingCallSnapshot snapshot_;
    std::optional<SipMessage> lastInviteResponse_;
    std::unique_ptr<SipNonInviteClientTransaction> byeTransaction_;
    std::unique_ptr<SipRemoteReinviteController> remoteReinvites_;
    std::unique_ptr<ScheduledCallingTask> ackTimer_;

    async::Future<void> disposing_;
    bool started_ = false;
    bool disposed_ = false;
    bool transferred_ = false;
    bool remoteByeAfterTransfer_ = false;
    bool remoteByeReceived_ = false;
    bool transferByeSent_ = false;
    // Raised by every transport loss, every end of the call and disposal, so that a wait that began
    // before one of them can tell.
    int generation_ = 0;
    async::Alive alive_;
};

}  // namespace vexo
