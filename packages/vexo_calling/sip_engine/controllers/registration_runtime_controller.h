#pragma once

// SipRegistrationRuntimeController is the top of the SIP engine inside the worker: each register()
// builds one registration's engine objects (identity, transport, registration session, call and
// MESSAGE controllers, each requester with an authorization strategy of its own), forwards the call
// and message commands to them, publishes registration and connection snapshots, reports SIP frames
// (with their credentials hidden) and transport errors as diagnostics, answers the server's OPTIONS
// and tears everything down on stop().
//   - Runs on the SIP worker's event loop; nothing is thread-safe. Callbacks are called
//     synchronously inside the change that caused them.
//   - Transport events reach, in this order, the call controller, the MESSAGE controller, this
//     controller and the session, so a lost connection is published before the session recovers.
//   - The token provider, random source and scheduler belong to the owner and must outlive the
//     controller; dispose it before destroying it.
//
//     SipRegistrationRuntimeController engine({.onRegistrationSnapshot = post, ...,
//                                              .transportFactory = makeWebSocketTransport});
//     co_await engine.registerWith(configuration, CallingSipAuthorizationDiagnosticMode::fullyRedacted);
//     co_await engine.stop();

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "vexo_calling/contracts/calling_configuration.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_calling/contracts/registration_snapshot.h"
#include "vexo_calling/contracts/signaling_connection_snapshot.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"
#include "vexo_calling/sip_engine/auth/authorization_redaction.h"
#include "vexo_calling/sip_engine/auth/worker_calling_token_provider.h"
#include "vexo_calling/sip_engine/controllers/call_runtime_controller.h"
#include "vexo_calling/sip_engine/controllers/message_runtime_controller.h"
#include "vexo_calling/sip_engine/registration/session.h"

namespace vexo {

// The registrar of an address of record: its scheme and host (and port), without user part or
// parameters. ArgumentError (addressOfRecord) "SIP address is malformed." or "SIP registrar is
// missing.".
QString registrarUriFor(const QString &addressOfRecord);

// The calling failure of a registration session's failure: "registration." and the kind's name.
std::optional<CallingFailure> registrationFailure(const std::optional<SipRegistrationException> &failure);

class SipRegistrationRuntimeController {
public:
    using TransportFactory = std::function<std::unique_ptr<SipTransport>()>;

    struct Arguments {
        std::function<void(const RegistrationSnapshot &)> onRegistrationSnapshot;
        std::function<void(const SignalingConnectionSnapshot &)> onSignalingConnectionSnapshot;
        std::function<void(const CallSignalingEvent &)> onCallEvent;
        std::function<void(const IncomingCallingMessage &)> onIncomingMessage;
        std::function<void(const CallingDiagnostic &)> onDiagnostic;
        // Dynamic SIP tokens from the application side; none refuses dynamic-token credentials.
        WorkerCallingTokenProvider *tokenProvider = nullptr;
        // Makes each registration's transport, which its session then owns.
        TransportFactory transportFactory;
        QRandomGenerator &random = *QRandomGenerator::system();
        CallingScheduler &scheduler = SystemCallingScheduler::instance();
    };

    static constexpr QStringView allowedMethods =
        u"INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY";

    explicit SipRegistrationRuntimeController(Arguments arguments);
    ~SipRegistrationRuntimeController();
    SipRegistrationRuntimeController(const SipRegistrationRuntimeController &) = delete;
    SipRegistrationRuntimeController &operator=(const SipRegistrationRuntimeController &) = delete;

    // Completes once the first REGISTER succeeded. StateError "SIP registration runtime is
    // disposed." or "SIP registration is already <state>." while one is live; ArgumentError for a
    // malformed address of record; CallingException with the registration's failure (everything
    // made for it is stopped first).
    async::Future<void> registerWith(CallingConfiguration configuration,
                                     CallingSipAuthorizationDiagnosticMode mode);
    // Concurrent calls share one teardown.
    async::Future<void> stop();
    async::Future<void> dispose();

    // Forwarded to the call controller; StateError "SIP registration runtime is not started."
    // without a registration.
    async::Future<void> startOutgoingCall(CallId callId, CallTarget target, SessionDescription offer,
                                          OutgoingCallOptions options);
    async::Future<void> answerIncomingCall(CallId callId, SessionDescription answer);
    async::Future<void> rejectIncomingCall(CallId callId, CallRejectReason reason);
    async::Future<void> cancelCall(CallId callId);
    async::Future<void> hangupCall(CallId callId);
    async::Future<void> setCallHeld(CallId callId, bool held, SessionDescription offer, DateTime deadline,
                                    qint64 operationId, bool refresh);
    // Nothing without a call controller; never fails.
    void cancelCallHeld(const CallId &callId, qint64 operationId);
    async::Future<void> sendDtmf(CallId callId, QString tone);
    async::Future<void> answerRemoteOffer(CallId callId, qint64 cseq, SessionDescription answer);
    async::Future<void> rejectRemoteOffer(CallId callId, qint64 cseq, QString reasonPhrase, int statusCode);
    async::Future<void> attendedTransfer(CallId primary, CallId consultation);
    void setIncomingCallAdmissionPolicy(IncomingCallAdmissionPolicy policy);
    async::Future<CallingMessageReceipt> sendMessage(CallingMessageRequest request);

    const RegistrationSnapshot &registrationSnapshot() const { return registrationSnapshot_; }
    const SignalingConnectionSnapshot &connectionSnapshot() const { return connectionSnapshot_; }

private:
    struct Engine;

    void ensureNotDisposed() const;
    SipCallRuntimeController &calls() const;
    SipRegistrationIdentity createIdentity(const CallingConfiguration &configuration);
    async::Future<void> runStop();
    void resetConnectionState();
    void publishConnection(SignalingConnectionState state, std::optional<CallingFailure> failure);
    void publishRegistration(const RegistrationSnapshot &snapshot);
    void handleSnapshot(const SipRegistrationSnapshot &snapshot);
    void handleTransportEvent(const SipTransportEvent &event);
    void handleTransportError(const SipTransportErrorEvent &event);
    void reportFrame(const SipTransportFrameEvent &event);
    void answerOptions(const SipMessage &request);
    void dropUndecodable(const SipTransportDataEvent &event, const SipMessageParseException &failure,
                         bool frameAlone);
    bool isRegistered() const;
    QString randomHex(int byteCount);

    std::function<void(const RegistrationSnapshot &)> onRegistrationSnapshot_;
    std::function<void(const SignalingConnectionSnapshot &)> onSignalingConnectionSnapshot_;
    std::function<void(const CallSignalingEvent &)> onCallEvent_;
    std::function<void(const IncomingCallingMessage &)> onIncomingMessage_;
    std::function<void(const CallingDiagnostic &)> onDiagnostic_;
    WorkerCallingTokenProvider *tokenProvider_;
    TransportFactory transportFactory_;
    QRandomGenerator &random_;
    CallingScheduler &scheduler_;
    SipMessageDecoder decoder_;
    SipMessageEncoder encoder_;
    std::unique_ptr<Engine> engine_;  // one registration's objects; none without a registration
    std::optional<SipAuthorizationDiagnosticContext> diagnosticContext_;
    async::Future<void> stopInProgress_;
    QString userAgent_;
    RegistrationSnapshot registrationSnapshot_;
    SignalingConnectionSnapshot connectionSnapshot_;
    std::optional<CallingFailure> lastTransportFailure_;
    bool connectedOnce_ = false;
    bool reconnecting_ = false;
    bool stopping_ = false;
    bool disposed_ = false;
    qint64 sequence_ = 0;
    qint64 recoveryAttempt_ = 0;
    qint64 totalRecoveryAttempts_ = 0;
    async::Future<void> disposing_;
    async::Alive alive_;
};

}  // namespace vexo
