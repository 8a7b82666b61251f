#pragma once

// SipCallRuntimeController owns every call of one running registration inside the SIP worker: it
// makes an outgoing call session per placed call and an incoming call session per admitted INVITE,
// routes every received message to the session it belongs to, answers by itself what no session
// claims (an unknown BYE or NOTIFY, a refused or rejected INVITE, a request inside a live dialog
// that the session has no use for), turns the sessions' changes into CallSignalingEvents, and
// retires ended calls once their dialogs can no longer need them.
//   - Runs on the SIP worker's event loop; nothing is thread-safe. `onCallEvent` is called
//     synchronously inside the change that caused the event.
//   - The transport, scheduler, random source and authorization strategy belong to the owner and
//     must outlive the controller. The owner stops and disposes it before destroying it.
//   - Every command but cancelCallHeld and setIncomingCallAdmissionPolicy completes later; failures
//     reach the caller as CallingException, StateError or the session's own error.
//
//     SipCallRuntimeController calls({.transport = transport, ..., .onCallEvent = post});
//     co_await calls.startOutgoingCall(id, CallTarget("100"), offer, OutgoingCallOptions());
//     co_await calls.hangupCall(id);
//     co_await calls.dispose();

#include <QByteArray>
#include <QHash>
#include <QRandomGenerator>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/call_signaling_event.h"
#include "vexo_calling/contracts/call_snapshot.h"
#include "vexo_calling/contracts/call_target.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling/contracts/calling_scheduler.h"
#include "vexo_calling/contracts/incoming_call_admission_policy.h"
#include "vexo_calling/contracts/outgoing_call_options.h"
#include "vexo_calling/contracts/session_description.h"
#include "vexo_calling/sip_engine/auth/authorization.h"
#include "vexo_calling/sip_engine/calls/dialog_id.h"
#include "vexo_calling/sip_engine/calls/incoming_call_session.h"
#include "vexo_calling/sip_engine/calls/outgoing_call_session.h"
#include "vexo_calling/sip_engine/calls/peer_bound_report.h"
#include "vexo_calling/sip_engine/calls/reinvite_operation_control.h"
#include "vexo_calling/sip_engine/message/codec.h"
#include "vexo_calling/sip_engine/message/message.h"
#include "vexo_calling/sip_engine/registration/identity.h"
#include "vexo_calling/sip_engine/transaction/client_transaction.h"
#include "vexo_calling/sip_engine/transaction/timers.h"
#include "vexo_calling/sip_engine/transport/transport.h"

namespace vexo {

// The failure a call event carries for a failed outgoing call, and the one its commands raise:
// "call.dialog_gone" for a dialog the peer no longer has, else "call." and the kind's name.
CallingFailure callingFailureOf(const SipOutgoingCallException &exception);
// "call.incoming_" and the kind's name, without details.
CallingFailure callingFailureOf(const SipIncomingCallException &exception);

class SipCallRuntimeController {
public:
    // Named arguments, in the order designated initializers must give them.
    struct Arguments {
        SipTransport &transport;
        SipRegistrationIdentity identity;
        SipRegistrationAuthorizationStrategy &authorizationStrategy;
        QString viaTransport;  // "WS" or "WSS": the transport token of every Via the calls write
        QString userAgent;     // written in every response the controller builds
        std::function<bool()> isRegistered;
        std::function<void(const CallSignalingEvent &)> onCallEvent;
        QRandomGenerator &random;  // a secure source: tags, call ids, branches
        CallingScheduler &scheduler;
        IncomingCallAdmissionPolicy admissionPolicy;
        // Where the bounds on what a peer can fill report that it reached them.
        std::function<void(const CallingDiagnostic &)> onDiagnostic = {};
    };

    // How long a rejected INVITE's final response is kept for its retransmissions (unless its ACK
    // comes first: over a reliable transport the ACK ends the transaction), and how long an ended
    // call stays addressable.
    static constexpr Duration rejectionMemory = sip_timers::completedMemory;
    static constexpr Duration retireDelay = sip_timers::completedMemory;
    // What a peer's INVITEs can fill: the incoming calls kept (live or in their retire window) and
    // the rejections kept for retransmissions. Past either bound a new INVITE is refused 503.
    static constexpr std::size_t maxIncomingCalls = 64;
    static constexpr std::size_t maxRejectedInvites = 256;

    explicit SipCallRuntimeController(Arguments arguments);
    ~SipCallRuntimeController();
    SipCallRuntimeController(const SipCallRuntimeController &) = delete;
    SipCallRuntimeController &operator=(const SipCallRuntimeController &) = delete;

    // ---- commands; each but cancelCallHeld first fails with StateError "SIP call runtime is
    // disposed." once disposed.

    // Completes once the INVITE is on its way. CallingException "call.registration_required" while
    // not registered, "call.duplicate_id" for an outgoing call that is still kept; ArgumentError
    // (target) "SIP target is invalid.".
    async::Future<void> startOutgoingCall(CallId callId, CallTarget target, SessionDescription offer,
                                          OutgoingCallOptions options);
    async::Future<void> answerIncomingCall(CallId callId, SessionDescription answer);
    async::Future<void> rejectIncomingCall(CallId callId, CallRejectReason reason);
    // An unanswered call is cancelled; one the callee has answered in the meantime is hung up,
    // since a CANCEL cannot end a confirmed dialog; one already ending is left to its end.
    async::Future<void> cancelCall(CallId callId);
    async::Future<void> hangupCall(CallId callId);
    // One hold or resume per call at a time, within `deadline`; cancelCallHeld with the same
    // operation id cancels it. Publishes `held` or `resumed` on success.
    async::Future<void> setCallHeld(CallId callId, bool held, SessionDescription offer, DateTime deadline,
                                    qint64 operationId, bool refresh);
    void cancelCallHeld(const CallId &callId, qint64 operationId);
    async::Future<void> sendDtmf(CallId callId, QString tone);
    async::Future<void> answerRemoteOffer(CallId callId, qint64 cseq, SessionDescription answer);
    async::Future<void> rejectRemoteOffer(CallId callId, qint64 cseq, QString reasonPhrase, int statusCode);
    async::Future<void> attendedTransfer(CallId primary, CallId consultation);
    void setIncomingCallAdmissionPolicy(IncomingCallAdmissionPolicy policy);

    // Ends every confirmed dialog with one BYE, removes every call and forgets every rejection;
    // the controller goes on working afterwards.
    async::Future<void> stop();
    // Once: stop, then stop listening to the transport. Commands fail afterwards.
    async::Future<void> dispose();

    // For tests and diagnostics: the calls kept, live or ended.
    bool hasOutgoingCall(const CallId &callId) const { return findOutgoing(callId) != nullptr; }
    bool hasIncomingCall(const CallId &callId) const { return findIncoming(callId) != nullptr; }
    int callCount() const { return int(outgoingCalls_.size() + incomingCalls_.size()); }

private:
    struct ManagedOutgoingCall {
        std::unique_ptr<SipOutgoingCallSession> session;
        async::StreamSubscription subscription;
        SignalingHeaders headers;
        std::unique_ptr<ScheduledCallingTask> retireTimer;
    };
    struct ManagedIncomingCall {
        std::unique_ptr<SipIncomingCallSession> session;
        async::StreamSubscription subscription;
        CallTarget remoteTarget;
        CallSignalingMetadata metadata;
        std::unique_ptr<ScheduledCallingTask> retireTimer;
    };
    struct RejectedInvite {
        QList<QByteArray> responses;  // the final response alone: the 100 is never replayed
        QString toTag;                // of the final response, which the ACK carries back
        std::unique_ptr<ScheduledCallingTask> cleanupTimer;
    };
    struct PendingHold {
        std::shared_ptr<SipReinviteOperationControl> control;
        qint64 id;
    };
    struct Admission {
        int statusCode;
        QString reasonPhrase;
    };

    void ensureNotDisposed() const;

    // ---- received messages (call_runtime_controller.cpp)
    void handleTransportEvent(const SipTransportEvent &event);
    void failEverySession(const std::exception_ptr &cause, const std::optional<QString> &stackTrace);
    void routeMessage(const SipMessage &message);
    void routeResponse(const SipMessage &response, const QString &callId);
    // A request that names a dialog by both tags: to the session of that dialog, or 481.
    void routeInDialog(const SipMessage &request, const QString &method, const SipDialogId &id);
    // A request of a live dialog that its session did not take.
    void answerUnclaimedInDialog(const SipMessage &request, const QString &method);
    void answerNoDialog(const SipMessage &request);
    SipMessage buildResponse(const SipMessage &request, int statusCode, const QString &reasonPhrase,
                             const std::optional<QString> &toTag = std::nullopt) const;
    void sendQuietly(const SipMessage &response);
    void handleUnmatchedBye(const SipMessage &request);
    void handleUnmatchedNotify(const SipMessage &request);
    async::Future<void> handleNewInvite(SipMessage request);
    std::optional<Admission> admissionDecision() const;
    async::Future<void> rejectInvite(const SipMessage &request, SipTransactionKey key, int statusCode,
                                     QString reasonPhrase, std::optional<QString> toTag);
    // True when the ACK is that of a rejected INVITE, which it ends: its response is forgotten.
    bool forgetAckedRejection(const SipMessage &ack);
    async::Future<void> admit(SipMessage request, SessionDescription offer, CallTarget caller,
                              CallSignalingMetadata metadata, CallId callId, QString localTag);
    static QString rejectionKey(const SipTransactionKey &key);
    QString randomHex(int byteCount);
    CallId newIncomingCallId();
    SipOutgoingCallSettings sessionSettings() const;

    // ---- events and retirement (call_runtime_commands.cpp)
    void publish(CallSignalingEvent event);
    void publishOutgoing(const CallId &callId, const SipOutgoingCallSnapshot &snapshot);
    void publishIncoming(const CallId &callId, const SipIncomingCallSnapshot &snapshot);
    void publishRemoteOffer(const CallId &callId, const SipRemoteReinviteOffer &offer);
    void publishRemoteOfferApplied(const CallId &callId, const SipRemoteReinviteOffer &offer);
    void publishRemoteOfferFailed(const CallId &callId, const SipRemoteReinviteOffer &offer,
                                  const QString &message, bool answerApplied);
    void retireOutgoing(const CallId &callId);
    void retireIncoming(const CallId &callId);
    void startRetireTimer(const CallId &callId, Duration delay);
    async::Future<void> onRetireTimer(CallId callId);
    async::Future<void> removeOutgoing(CallId callId);
    async::Future<void> removeIncoming(CallId callId);

    ManagedOutgoingCall *findOutgoing(const CallId &callId) const;
    ManagedIncomingCall *findIncoming(const CallId &callId) const;
    // The incoming call that the INVITE with this Call-ID and From tag made.
    ManagedIncomingCall *findIncomingByInvite(const QString &sipCallId,
                                              const std::optional<QString> &fromTag) const;
    void addDialog(const SipDialog &dialog, const CallId &callId, bool outgoing);
    void forgetDialogs(const CallId &callId);

    SipTransport &transport_;
    SipRegistrationIdentity identity_;
    SipRegistrationAuthorizationStrategy &authorizationStrategy_;
    QString viaTransport_;
    QString userAgent_;
    std::function<bool()> isRegistered_;
    std::function<void(const CallSignalingEvent &)> onCallEvent_;
    QRandomGenerator &random_;
    CallingScheduler &scheduler_;
    SipMessageDecoder decoder_;
    SipMessageEncoder encoder_;
    // Insertion-ordered: transport loss and stop reach the calls in the order they were made.
    std::vector<std::pair<CallId, std::unique_ptr<ManagedOutgoingCall>>> outgoingCalls_;
    std::vector<std::pair<CallId, std::unique_ptr<ManagedIncomingCall>>> incomingCalls_;
    struct DialogEntry {
        CallId callId;
        bool outgoing;
    };
    // Every dialog by (Call-ID, local tag, remote tag): two calls may share a Call-ID, never a dialog.
    QHash<SipDialogId, DialogEntry> dialogs_;
    std::map<QString, RejectedInvite> rejectedInvites_;  // by rejectionKey()
    QHash<QString, PendingHold> pendingHoldOperations_;
    IncomingCallAdmissionPolicy admissionPolicy_;
    std::function<void(const CallingDiagnostic &)> onDiagnostic_;
    SipPeerBoundReport incomingCallsBound_;
    SipPeerBoundReport rejectedInvitesBound_;
    async::StreamSubscription transportSubscription_;
    qint64 eventSequence_ = 0;
    bool disposed_ = false;
    // Calls that stop ends go without further events: their owner stopped them.
    bool stopping_ = false;
    async::Future<void> disposing_;
    async::Alive alive_;
};

}  // namespace vexo
