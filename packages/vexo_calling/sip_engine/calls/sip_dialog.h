#pragma once

// SipDialog is what both call sessions do inside a dialog, whichever side sent the INVITE: it keeps
// the dialog's identity (Call-ID, local tag, remote tag), its route set, remote target and local
// CSeq, builds every request sent inside it (BYE, INFO, REFER, re-INVITE and their ACKs), answers
// one 401 or 407 challenge per request, runs the non-INVITE exchanges of both sessions (their BYE,
// this side's DTMF by INFO), and runs hold and resume by re-INVITE with the glare back-off of the
// side it is. The session keeps its INVITE role (client or server) and the call's
// state; the dialog asks it through SipDialogHooks whether it may still send and how the call ends.
//   - Runs on the SIP worker's event loop; nothing is thread-safe. The transport, scheduler,
//     authorization strategy and random source belong to the session's owner and outlive it.
//   - One hold or resume at a time (the session enforces the busy rule); its failures are thrown as
//     SipDialogException, which each session turns into its own exception type.
//
//     SipDialog dialog(transport, scheduler, strategy, random, {.role = SipDialogRole::callee, ...});
//     SipMessage bye = dialog.buildRequest("BYE", header);       // next CSeq, new branch
//     auto header = co_await dialog.answerChallenge("BYE", response401, false);
//     auto result = co_await dialog.hold(true, offer, control, hooks);

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/errors/errors.h"
#include "vexo_calling/contracts/call_snapshot.h"
#include "vexo_calling/contracts/calling_scheduler.h"
#include "vexo_calling/contracts/cancellable_calling_delay.h"
#include "vexo_calling/contracts/session_description.h"
#include "vexo_calling/contracts/text_map.h"
#include "vexo_calling/sip_engine/auth/authorization.h"
#include "vexo_calling/sip_engine/calls/dialog_negotiation_result.h"
#include "vexo_calling/sip_engine/calls/dialog_route.h"
#include "vexo_calling/sip_engine/calls/local_reinvite_operation.h"
#include "vexo_calling/sip_engine/calls/outgoing_call_settings.h"
#include "vexo_calling/sip_engine/calls/reinvite_operation_control.h"
#include "vexo_calling/sip_engine/calls/reinvite_response_cache.h"
#include "vexo_calling/sip_engine/message/codec.h"
#include "vexo_calling/sip_engine/message/message.h"
#include "vexo_calling/sip_engine/registration/identity.h"
#include "vexo_calling/sip_engine/transaction/client_transaction.h"
#include "vexo_calling/sip_engine/transaction/random_branch_generator.h"
#include "vexo_calling/sip_engine/transaction/response_classifier.h"
#include "vexo_calling/sip_engine/transport/transport.h"

namespace vexo {

// Which side sent the dialog's first INVITE; that side made the Call-ID and backs off longer after
// glare.
enum class SipDialogRole { caller, callee };

// The methods every dialog of ours accepts, as Allow states them.
extern const QString sipDialogAllowedMethods;

// A string that a failure carries as its stack trace, none when empty.
std::optional<QString> presentStackTrace(const QString &stackTrace);
// Whether an error is a client transaction's time-out (Timer B or F, or the re-INVITE deadline).
bool isTransactionTimeout(const std::exception_ptr &error);

enum class SipDialogFailureKind { canceled, authorization, protocol, rejected };

// A failure of a request inside the dialog, before the session names it in its own terms.
class SipDialogException : public Error {
public:
    SipDialogException(SipDialogFailureKind kind, QString message,
                       std::optional<int> statusCode = std::nullopt, TextMap details = {},
                       std::exception_ptr cause = nullptr,
                       std::optional<QString> causeStackTrace = std::nullopt);

    SipDialogFailureKind kind() const { return kind_; }
    const std::optional<int> &statusCode() const { return statusCode_; }
    const TextMap &details() const { return details_; }
    const std::exception_ptr &cause() const { return cause_; }
    const std::optional<QString> &causeStackTrace() const { return causeStackTrace_; }

private:
    SipDialogFailureKind kind_;
    std::optional<int> statusCode_;
    TextMap details_;
    std::exception_ptr cause_;
    std::optional<QString> causeStackTrace_;
};

// What a hold asks of the session that owns the dialog.
struct SipDialogHooks {
    // The call is confirmed and nothing is ending it: the dialog may still send.
    std::function<bool()> usable;
    // Ends the call with a BYE after a re-INVITE that left the dialog unusable (a time-out, a 408,
    // an accepted re-INVITE this side gave up, a 2xx without a usable answer).
    std::function<async::Future<void>(CallEndReason, QString reason)> terminateAfterFailure;
    // Ends the call after the peer said it no longer has the dialog (481).
    std::function<async::Future<void>(int statusCode, QString reasonPhrase)> terminateGone;
};

// A request inside the dialog with a non-INVITE transaction of its own.
struct SipDialogRequest {
    QString method;
    // Each attempt with its authorization; every attempt takes the next CSeq number.
    std::function<SipMessage(const std::optional<SipAuthorizationHeader> &)> build;
    // Asked before each attempt: false leaves the request without an outcome, what it throws fails it.
    std::function<bool()> proceed = {};
    // Asked on each final response, as `proceed`.
    std::function<bool()> keepResponse = {};
};

// How a request inside the dialog ended: its final response, a 401 or 407 that could not be
// answered (already retried, or the strategy has no answer) when `challengeRefused`.
struct SipDialogOutcome {
    SipMessage response;
    bool challengeRefused = false;

    int statusCode() const { return response.statusLine()->statusCode(); }
    QString reasonPhrase() const { return response.statusLine()->reasonPhrase(); }
};

class SipDialog {
public:
    // Named arguments, in the order designated initializers must give them.
    struct Arguments {
        SipDialogRole role;
        RandomBranchGenerator branchGenerator;
        QString callId;
        QString localTag;
        QString localAddress;   // this side's From (To of the answering side), with its tag
        QString remoteAddress;  // the peer's address, with its tag once known
        QString remoteTarget;
        QStringList routeSet;
        QString contact;   // the Contact URI this side names in the dialog
        qint64 localCSeq;  // the last CSeq number this side used
        SipRegistrationIdentity identity;
        SipOutgoingCallSettings settings;
    };

    SipDialog(SipTransport &transport, CallingScheduler &scheduler,
              SipRegistrationAuthorizationStrategy &authorizationStrategy, QRandomGenerator &random,
              Arguments arguments);
    ~SipDialog();
    SipDialog(const SipDialog &) = delete;
    SipDialog &operator=(const SipDialog &) = delete;

    // ---- identity and route
    SipDialogRole role() const { return role_; }
    const QString &callId() const { return callId_; }
    const QString &localTag() const { return localTag_; }
    // The peer's tag; none while it is unknown or empty.
    std::optional<QString> remoteTag() const;
    const QString &localAddress() const { return localAddress_; }
    const QString &remoteAddress() const { return remoteAddress_; }
    const QString &remoteTarget() const { return remoteTarget_; }
    const QStringList &routeSet() const { return routeSet_; }
    qint64 localCSeq() const { return localCSeq_; }
    // The peer's last in-dialog CSeq number, none before its first request inside the dialog.
    std::optional<qint64> remoteCSeq() const { return remoteCSeq_; }
    SipDialogRoute route() const;
    QString requestUri() const { return route().requestUri; }
    SipAuthorizationRequest authorizationRequest(const QString &method,
                                                 const QString &headerName = proxyAuthorization) const;

    // The dialog as a 2xx (or a re-INVITE's 2xx) fixes it: remote address and tag, target, route set.
    void establish(const QString &remoteAddress, std::optional<QString> target, QStringList routeSet);
    void setRemoteTarget(const QString &target) { remoteTarget_ = target; }
    void setRemoteCSeq(qint64 number) { remoteCSeq_ = number; }
    // The INVITE that made the dialog was sent again with a new number (after a challenge).
    qint64 nextLocalCSeq() { return ++localCSeq_; }

    // ---- requests
    SipHeader viaHeader();
    SipHeader maxForwardsHeader() const;
    SipHeader userAgentHeader() const;
    SipHeader contactHeader() const;
    // A request inside the dialog with the next CSeq number and a new branch: Via, Max-Forwards,
    // From, To, Call-ID, CSeq, the authorization, Route, `ownHeaders`, User-Agent.
    SipMessage buildRequest(const QString &method, const std::optional<SipAuthorizationHeader> &header,
                            const QList<SipHeader> &ownHeaders = {}, QByteArray body = {});
    // One DTMF tone by INFO (application/dtmf-relay).
    SipMessage buildDtmfInfo(const std::optional<SipAuthorizationHeader> &header, const QString &tone);
    // The ACK of a non-2xx final response to `invite`, in its transaction (same branch).
    SipMessage buildFailureAck(const SipMessage &invite, const SipMessage &response) const;
    // The ACK of a 2xx to a re-INVITE numbered `number`, a transaction of its own.
    SipMessage buildSuccessAck(const SipMessage &response, const QList<SipHeader> &authorization,
                               qint64 number, const QString &target, const QStringList &routeSet);
    // Completes once the transport took the message; its refusal is the future's failure.
    async::Future<void> send(const SipMessage &message);
    // Sends without waiting; a transport that refuses at once is about to report its loss.
    void sendQuietly(const SipMessage &message);

    // The challenge step: the header to retry `method` with, or none when it is not to be retried
    // (already retried, or the strategy cannot answer). The strategy's own failures pass through.
    async::Future<std::optional<SipAuthorizationHeader>> answerChallenge(QString method, SipMessage response,
                                                                         bool retried);

    // Runs `request` in `transaction` (where the session routes its responses, cancels and fails it)
    // up to a final response that is not an answered challenge: one 401 or 407 is answered and the
    // request sent again. No outcome when `request` says so or the dialog is destroyed meanwhile;
    // the transaction's and the strategy's failures pass through.
    async::Future<std::optional<SipDialogOutcome>> exchange(
        SipDialogRequest request, std::optional<SipAuthorizationHeader> header,
        std::unique_ptr<SipNonInviteClientTransaction> &transaction);

    // The BYE of this side, given up once `open` turns false (before an attempt or on its response).
    SipDialogRequest byeRequest(std::function<bool()> open);

    // ---- DTMF by INFO, one tone at a time
    bool dtmfRunning() const { return dtmfOperation_.isValid(); }
    // Authorizes and sends one tone, completing on its 2xx. `ensureUsable` runs after each
    // authorization and throws when the dialog may no longer send; `rejectionDetails` gives the
    // details of a refusal. SipDialogException (rejected) "DTMF INFO was rejected with <status>
    // <reason>." or (authorization) "DTMF INFO authorization was rejected with <status> <reason>.".
    async::Future<void> sendDtmf(QString tone, std::function<void()> ensureUsable,
                                 std::function<TextMap(const SipMessage &)> rejectionDetails = {});
    bool handleDtmfResponse(const SipMessage &response);
    void cancelDtmf(const QString &reason);
    void dtmfTransportLost();
    // The running DTMF operation; an empty future when none runs.
    async::Future<void> dtmfOperation() const { return dtmfOperation_; }

    // ---- hold and resume
    bool isHeld() const { return held_; }
    bool holdRunning() const { return holdOperation_.isValid(); }
    // The checks a hold makes before anything is sent: ArgumentError (localOffer) "A hold re-INVITE
    // requires an SDP offer.", ArgumentError (control) "A re-INVITE operation control is required.",
    // StateError "The SIP dialog already has the requested hold state." unless `refresh`.
    void requireHoldRequest(bool held, const SessionDescription &localOffer,
                            const std::shared_ptr<SipReinviteOperationControl> &control, bool refresh) const;
    // The re-INVITE with `localOffer` under `control`; the hold state changes on success only.
    async::Future<SipDialogNegotiationResult> hold(bool held, SessionDescription localOffer,
                                                   std::shared_ptr<SipReinviteOperationControl> control,
                                                   SipDialogHooks hooks);
    // Settles with the running hold, its errors ignored; an empty future when none runs.
    async::Future<void> holdSettled() const;
    // Stops the hold's budget and glare back-off (the dialog ends, the transport is lost).
    void stopHoldWork(SipClientTransactionFailureKind kind = SipClientTransactionFailureKind::canceled);
    // The running attempt gives up: its responses are still acknowledged, nobody waits for them.
    void supersedeReinvite(const QString &reason);
    void reinviteTransportLost();
    bool handleReinviteResponse(const SipMessage &response);
    void clearReinviteResponses();
    bool hasCachedReinviteResponses() const;
    std::optional<DateTime> retainUntil() const;

    static const QString proxyAuthorization;

private:
    void appendAddresses(QList<SipHeader> &headers, const QString &remoteAddress) const;
    async::Future<SipDialogNegotiationResult> runHold(std::shared_ptr<SipReinviteOperationControl> control,
                                                      bool held, SessionDescription offer,
                                                      SipDialogHooks hooks);
    SipMessage buildReinvite(const std::optional<SipAuthorizationHeader> &header, qint64 number,
                             const SessionDescription &offer);
    async::Future<void> waitGlareDelay(Duration delay, std::shared_ptr<SipReinviteOperationControl> control,
                                       SipDialogHooks hooks);
    async::Future<void> finishAttempt(std::shared_ptr<SipLocalReinviteOperation> operation);
    TextMap failureDetails(const SipMessage &response, const SipResponseDecision &decision) const;
    SipReinviteResponseCache &reinviteResponses();
    async::Future<void> runDtmf(QString tone, std::function<void()> ensureUsable,
                                std::function<TextMap(const SipMessage &)> rejectionDetails);

    SipTransport &transport_;
    CallingScheduler &scheduler_;
    SipRegistrationAuthorizationStrategy &authorizationStrategy_;
    QRandomGenerator &random_;
    SipDialogRole role_;
    RandomBranchGenerator branches_;
    QString callId_;
    QString localTag_;
    QString localAddress_;
    QString remoteAddress_;
    QString remoteTarget_;
    QStringList routeSet_;
    QString contact_;
    qint64 localCSeq_;
    std::optional<qint64> remoteCSeq_;
    SipRegistrationIdentity identity_;
    SipOutgoingCallSettings settings_;
    SipMessageEncoder encoder_;

    bool held_ = false;
    std::shared_ptr<SipReinviteOperationControl> holdControl_;
    std::shared_ptr<SipLocalReinviteOperation> localReinvite_;
    std::shared_ptr<CancellableCallingDelay> glareDelay_;
    std::unique_ptr<SipReinviteResponseCache> reinviteResponses_;  // made at first use
    async::Future<void> holdOperation_;
    // This side's DTMF: the operation in flight and its INFO transaction.
    async::Future<void> dtmfOperation_;
    std::unique_ptr<SipNonInviteClientTransaction> dtmfTransaction_;
    async::Alive alive_;
};

}  // namespace vexo
