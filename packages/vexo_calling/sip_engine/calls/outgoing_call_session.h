#pragma once

// SipOutgoingCallSession is the caller's side of one outgoing call: it sends the INVITE with the
// local SDP offer, answers one 401 or 407 challenge, follows the provisional responses, builds the
// dialog from the 2xx (remote tag, remote target, route set), acknowledges it, cancels an
// unanswered call, and then carries the dialog: BYE, DTMF by INFO, attended transfer by REFER with
// Replaces, the peer's BYE and re-INVITEs, and hold and resume by re-INVITE with glare retry. Every
// change of the call is published as a SipOutgoingCallSnapshot.
//   - Runs on the SIP worker's event loop; nothing is thread-safe. Snapshot listeners are called
//     synchronously, in publish order, inside the change, and may call back into the session.
//   - The owner offers it every received message of the call (handleMessage), tells it when the
//     transport is lost, and disposes it before destroying it. The transport, scheduler, identity
//     and authorization strategy belong to the owner and must outlive the session.
//   - Failures of the INVITE's progress never leave start(): they end in a `failed` snapshot.
//   - One in-dialog operation at a time: DTMF, REFER and hold refuse ("Another in-dialog SIP
//     operation is in progress.") while another of them or a BYE runs; DTMF and hold also while
//     the peer's re-INVITE awaits its answer. A BYE supersedes them all.
//
//     SipOutgoingCallSession session({.authorizationStrategy = strategy, .callId = id, ...});
//     auto subscription = session.snapshots().listen([](const SipOutgoingCallSnapshot &s) { ... });
//     co_await session.start();                    // the INVITE is on its way
//     session.handleMessage(decodedResponse);      // true when the session took it
//     co_await session.dispose();

#include <QByteArray>
#include <QHash>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/call_snapshot.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_calling/contracts/calling_scheduler.h"
#include "vexo_calling/contracts/cancellable_calling_delay.h"
#include "vexo_calling/contracts/session_description.h"
#include "vexo_calling/contracts/signaling_headers.h"
#include "vexo_calling/sip_engine/auth/authorization.h"
#include "vexo_calling/sip_engine/calls/dialog_negotiation_result.h"
#include "vexo_calling/sip_engine/calls/dialog_reference.h"
#include "vexo_calling/sip_engine/calls/dialog_route.h"
#include "vexo_calling/sip_engine/calls/local_reinvite_operation.h"
#include "vexo_calling/sip_engine/calls/outgoing_call_settings.h"
#include "vexo_calling/sip_engine/calls/outgoing_call_snapshot.h"
#include "vexo_calling/sip_engine/calls/reinvite_operation_control.h"
#include "vexo_calling/sip_engine/calls/reinvite_response_cache.h"
#include "vexo_calling/sip_engine/calls/remote_reinvite.h"
#include "vexo_calling/sip_engine/calls/sip_dialog.h"
#include "vexo_calling/sip_engine/message/codec.h"
#include "vexo_calling/sip_engine/message/message.h"
#include "vexo_calling/sip_engine/registration/identity.h"
#include "vexo_calling/sip_engine/transaction/client_transaction.h"
#include "vexo_calling/sip_engine/transaction/random_branch_generator.h"
#include "vexo_calling/sip_engine/transaction/response_classifier.h"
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
        // Where the bounds on what the peer can fill in the dialog report that it reached them.
        std::function<void(const CallingDiagnostic &)> onDiagnostic = {};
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
    // The dialog this call makes; its remote tag is known once a 2xx made it.
    const SipDialog &dialog() const { return dialog_; }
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

    // ---- inside the confirmed dialog

    // Completes once the BYE has been handed to its transaction; nothing after the end. StateError
    // "Only a confirmed SIP dialog can be terminated by BYE."; a running INFO is cancelled.
    async::Future<void> hangup();
    // One tone of "0123456789*#ABCD" by INFO; completes on its 2xx. ArgumentError (tone)
    // "Unsupported DTMF tone."; SipOutgoingCallException on failure.
    async::Future<void> sendDtmf(QString tone);
    // StateError "The SIP dialog is not confirmed." or "The SIP dialog has no remote tag.".
    SipDialogReference dialogReference() const;
    // REFER with Replaces of `replaced` (the other dialog); completes when the transfer target
    // answered, as the NOTIFYs of the REFER tell.
    async::Future<void> attendedTransfer(SipDialogReference replaced);
    // The transfer succeeded: the call ends `terminated` (transferred) without a BYE ...
    void markTransferred();
    // ... which leaves here, once, unless the peer has already sent its own.
    async::Future<void> sendByeAfterTransfer();
    // A confirmed dialog that its owner drops at once: one BYE within 32 s, without a transaction
    // and without waiting for its answer. Nothing for a call that is not confirmed.
    async::Future<void> sendByeWithoutTransaction();
    // The application's answer to the peer's open re-INVITE offer. StateError "No remote re-INVITE
    // is pending." before any re-INVITE of the peer.
    async::Future<void> answerRemoteOffer(qint64 cseq, SessionDescription localAnswer);
    async::Future<void> rejectRemoteOffer(qint64 cseq, QString reasonPhrase, int statusCode);

    // Holds (true) or resumes the call by a re-INVITE with `localOffer`, under `control`'s budget
    // and cancellation. Refuses before sending anything: StateError "Only a confirmed SIP dialog can
    // be renegotiated.", ArgumentError (localOffer) "A hold re-INVITE requires an SDP offer.",
    // StateError "The SIP dialog already has the requested hold state." (unless `refresh`), the busy
    // rule. The hold state changes only on success.
    async::Future<SipDialogNegotiationResult> setHeld(bool held, SessionDescription localOffer,
                                                      std::shared_ptr<SipReinviteOperationControl> control,
                                                      bool refresh = false);
    bool isHeld() const { return dialog_.isHeld(); }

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
    struct ReferSucceeded {};
    struct ReferFailed {
        SipOutgoingCallException failure;
    };
    using ReferResult = std::variant<ReferSucceeded, ReferFailed>;
    using ReferCompleter = std::shared_ptr<async::Completer<ReferResult>>;

    // How far the INVITE got: not started, being authorized, on its way (to its final response and
    // beyond), or cancelled once it had left.
    enum class InvitePhase { notStarted, authorizing, sent, canceling };
    // This side's BYE inside the dialog: none, being authorized and handed to its transaction, sent.
    enum class ByePhase { none, preparing, sent };
    // How the dialog ends beyond the call's state: open, ended by the peer's BYE, or transferred and
    // owing the peer a BYE until one side sends its own.
    enum class EndPhase {
        open,
        endedByPeer,
        transferredAwaitingBye,
        transferredByeSent,
        transferredEndedByPeer,
    };
    // The in-dialog operation that the session runs itself (the dialog runs holds and DTMF): an
    // attended transfer by REFER, from its authorization to the NOTIFY that ends it.
    struct InDialogOperation {
        async::Future<void> future = {};  // set once the operation has started
        ReferCompleter completer;
        std::unique_ptr<SipNonInviteClientTransaction> transaction = {};
        std::unique_ptr<ScheduledCallingTask> notifyTimer = {};
        // Which REFER of the session this is and its CSeq number, while NOTIFYs may report on it.
        std::optional<int> ordinal = {};
        std::optional<qint64> cseq = {};
        bool subscriptionActive = false;
    };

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
    bool inviteLeft() const {
        return invitePhase_ == InvitePhase::sent || invitePhase_ == InvitePhase::canceling;
    }
    bool isTransferred() const {
        return endPhase_ == EndPhase::transferredAwaitingBye || endPhase_ == EndPhase::transferredByeSent ||
               endPhase_ == EndPhase::transferredEndedByPeer;
    }

    async::Future<SipInviteClientTransaction *> sendInvite(std::optional<SipAuthorizationHeader> header);
    async::Future<void> awaitInviteFinal(SipInviteClientTransaction *transaction,
                                         SipAuthorizationRequest request);
    void handleProvisional(const SipMessage &response);
    async::Future<void> handleFinal(SipMessage response);
    void establishDialog(const SipMessage &response);
    async::Future<void> sendBye(CallEndReason endReason, bool emitTerminating);
    async::Future<void> awaitByeFinal(std::optional<SipAuthorizationHeader> header, CallEndReason endReason);
    // A BYE without a transaction whose authorization and send get 32 s in all; its answer is not
    // awaited.
    async::Future<void> sendByeWithinBudget(bool allowTransferredState);
    bool resendAckOfRetransmitted2xx(const SipMessage &response);
    // A 2xx of the first INVITE from a fork that was not kept: acknowledged, and its dialog ended.
    bool handleForked2xx(const SipMessage &response);
    // A response to this call's CANCEL: a 481 says that no final response will come.
    bool handleCancelResponse(const SipMessage &response);
    // The INVITE gets no final response after its CANCEL: it counts as cancelled.
    void giveUpInvite(const QString &reason);

    bool inDialogOperationBusy(bool includingRemoteOffer) const;
    void ensureNotBusy(bool includingRemoteOffer) const;
    async::Future<void> sendRefer(SipDialogReference replaced);
    void failTransfer(const SipOutgoingCallException &failure);
    void handleReferNotify(const SipMessage &request);
    async::Future<void> handleRemoteBye(SipMessage request);
    void createRemoteReinviteController();
    SipMessage buildResponse(const SipMessage &request, int statusCode, const QString &reasonPhrase) const;
    QList<SipHeader> referHeaders(const SipDialogReference &replaced) const;

    SipDialogHooks holdHooks();
    async::Future<void> terminateDialogGone(int statusCode, QString reasonPhrase);
    async::Future<void> terminateAfterReinviteFailure(CallEndReason endReason, QString reason);

    SipMessage buildInitialInvite(const std::optional<SipAuthorizationHeader> &header);
    SipMessage buildAck(const QString &to, const SipDialogRoute &route);
    SipMessage buildFailureAck(const SipMessage &response) const;
    SipMessage buildCancel(const SipMessage &invite) const;
    SipHeader fromHeader() const;
    // Sends without waiting; a failed send changes nothing here.
    void sendQuietly(const SipMessage &message);

    void publish(SipOutgoingCallState state, Publication publication);
    void publish(SipOutgoingCallState state);
    void supersedeLocalReinvite();
    void track(async::Future<void> &slot, async::Future<void> operation);

    SipTransport &transport_;
    CallingScheduler &scheduler_;
    SipRegistrationAuthorizationStrategy &authorizationStrategy_;
    SipRegistrationIdentity identity_;
    CallId callId_;
    QString targetUri_;
    SessionDescription localOffer_;
    SipOutgoingCallSettings settings_;
    SignalingHeaders applicationHeaders_;
    std::function<void(const CallingDiagnostic &)> onDiagnostic_;
    std::function<void(const SipRemoteReinviteOffer &)> onRemoteOffer_;
    std::function<void(const SipRemoteReinviteOffer &)> onRemoteOfferApplied_;
    std::function<void(const SipRemoteReinviteOffer &, const QString &, bool)> onRemoteOfferFailed_;
    SipMessageEncoder encoder_;
    async::StreamController<SipOutgoingCallSnapshot> snapshots_{async::Delivery::synchronous};
    SipOutgoingCallSnapshot snapshot_;
    // The dialog this call makes: before the 2xx it names the target and carries the INVITE's CSeq.
    SipDialog dialog_;
    std::unique_ptr<SipInviteClientTransaction> inviteTransaction_;
    std::unique_ptr<ScheduledCallingTask> cancelTimer_;    // 64*T1 from the CANCEL
    std::unique_ptr<ScheduledCallingTask> inviteCeiling_;  // Timer C from the first provisional
    std::unique_ptr<SipNonInviteClientTransaction> byeTransaction_;
    std::unique_ptr<SipRemoteReinviteController> remoteReinvites_;
    std::optional<InDialogOperation> operation_;
    int referCount_ = 0;
    async::StreamSubscription provisionalSubscription_;
    async::Future<void> inviteOperation_;
    async::Future<void> byeOperation_;
    std::optional<SipMessage> invite_;
    std::optional<SessionDescription> remoteDescription_;
    std::optional<SentAck> sentAck_;
    // What a forking proxy can make many of is kept for so many forks at the most.
    static constexpr qsizetype maxForks = 16;
    // The SDP answers of provisional responses, by the To tag of the fork that sent them.
    QHash<QString, SessionDescription> earlyAnswers_;
    // The ACKs sent for the 2xx of forks that were not kept, by their To tag, for retransmissions.
    QHash<QString, QByteArray> forkAcks_;
    async::Future<void> disposing_;
    InvitePhase invitePhase_ = InvitePhase::notStarted;
    ByePhase byePhase_ = ByePhase::none;
    EndPhase endPhase_ = EndPhase::open;
    bool disposed_ = false;
    int generation_ = 0;
    async::Alive alive_;
};

}  // namespace vexo
