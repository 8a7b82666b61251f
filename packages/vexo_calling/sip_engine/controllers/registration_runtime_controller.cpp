#include "vexo_calling/sip_engine/controllers/registration_runtime_controller.h"

#include <set>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "platform/text/utf8.h"
#include "vexo_calling/contracts/calling_id_generator.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/sip_engine/auth/authorization_strategy_for.h"
#include "vexo_calling/sip_engine/message/header_values.h"

namespace vexo {

namespace {

const QString disposedMessage = QStringLiteral("SIP registration runtime is disposed.");
const QString notStartedMessage = QStringLiteral("SIP registration runtime is not started.");

const SipTransportException *asTransportException(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const SipTransportException &exception) {
        return &exception;
    } catch (...) {
        return nullptr;
    }
}

// The deepest cause of a transport error, or none when the error is its own; a cycle of causes
// ends at the link already seen.
std::exception_ptr rootCause(const std::exception_ptr &error) {
    const SipTransportException *current = asTransportException(error);
    if (!current) return error;
    std::exception_ptr reached = error;
    std::set<const void *> visited{current};
    while (current && current->cause()) {
        const std::exception_ptr next = current->cause();
        const SipTransportException *nextException = asTransportException(next);
        if (nextException && visited.contains(nextException)) break;
        reached = next;
        current = nextException;
        if (nextException) visited.insert(nextException);
    }
    if (reached == error) return nullptr;
    return reached;
}

CallingFailureKind registrationKind(SipRegistrationFailureKind kind) {
    switch (kind) {
        case SipRegistrationFailureKind::authorization:
            return CallingFailureKind::authentication;
        case SipRegistrationFailureKind::rejected:
            return CallingFailureKind::rejected;
        case SipRegistrationFailureKind::timeout:
            return CallingFailureKind::timeout;
        case SipRegistrationFailureKind::transport:
            return CallingFailureKind::transport;
        case SipRegistrationFailureKind::protocol:
            return CallingFailureKind::protocol;
        case SipRegistrationFailureKind::canceled:
            break;
    }
    return CallingFailureKind::registration;
}

RegistrationState registrationState(SipRegistrationSessionState state) {
    switch (state) {
        case SipRegistrationSessionState::connecting:
            return RegistrationState::connecting;
        case SipRegistrationSessionState::registering:
            return RegistrationState::registering;
        case SipRegistrationSessionState::registered:
            return RegistrationState::registered;
        case SipRegistrationSessionState::refreshing:
            return RegistrationState::refreshing;
        case SipRegistrationSessionState::recovering:
            return RegistrationState::recovering;
        case SipRegistrationSessionState::failed:
            return RegistrationState::failed;
        case SipRegistrationSessionState::stopped:
        case SipRegistrationSessionState::disposed:
            break;
    }
    return RegistrationState::stopped;
}

}  // namespace

QString registrarUriFor(const QString &addressOfRecord) {
    const QString name = QStringLiteral("addressOfRecord");
    const qsizetype colon = addressOfRecord.indexOf(u':');
    if (colon < 1 || colon == addressOfRecord.size() - 1)
        throw ArgumentError(QStringLiteral("SIP address is malformed."), name);
    const QString scheme = text::toLowerCase(addressOfRecord.left(colon));
    QString rest = addressOfRecord.mid(colon + 1);
    if (const qsizetype query = rest.indexOf(u'?'); query >= 0) rest.truncate(query);
    if (const qsizetype parameters = rest.indexOf(u';'); parameters >= 0) rest.truncate(parameters);
    if (const qsizetype at = rest.lastIndexOf(u'@'); at >= 0) rest = rest.mid(at + 1);
    if (text::trim(rest).isEmpty()) throw ArgumentError(QStringLiteral("SIP registrar is missing."), name);
    return scheme + u':' + rest;
}

std::optional<CallingFailure> registrationFailure(const std::optional<SipRegistrationException> &failure) {
    if (!failure) return std::nullopt;
    const SipRegistrationFailureKind kind = failure->kind();
    TextMap details;
    if (failure->statusCode())
        details.insert(QStringLiteral("statusCode"), QString::number(*failure->statusCode()));
    return CallingFailure(
        QStringLiteral("registration.") + wireName(kind), registrationKind(kind), failure->message(),
        kind == SipRegistrationFailureKind::transport || kind == SipRegistrationFailureKind::timeout,
        std::move(details));
}

// One registration's objects, in the order they are torn down. The strategies of the two
// controllers outlive them; the session owns its own and the transport.
struct SipRegistrationRuntimeController::Engine {
    SipTransport *transport = nullptr;
    std::unique_ptr<SipRegistrationAuthorizationStrategy> callStrategy;
    std::unique_ptr<SipRegistrationAuthorizationStrategy> messageStrategy;
    std::unique_ptr<SipRegistrationSession> session;
    std::unique_ptr<SipCallRuntimeController> calls;
    std::unique_ptr<SipMessageRuntimeController> messages;
    async::StreamSubscription transportSubscription;
    async::StreamSubscription snapshotSubscription;
};

SipRegistrationRuntimeController::SipRegistrationRuntimeController(Arguments arguments)
    : onRegistrationSnapshot_(std::move(arguments.onRegistrationSnapshot)),
      onSignalingConnectionSnapshot_(std::move(arguments.onSignalingConnectionSnapshot)),
      onCallEvent_(std::move(arguments.onCallEvent)),
      onIncomingMessage_(std::move(arguments.onIncomingMessage)),
      onDiagnostic_(std::move(arguments.onDiagnostic)),
      tokenProvider_(arguments.tokenProvider),
      transportFactory_(std::move(arguments.transportFactory)),
      random_(arguments.random),
      scheduler_(arguments.scheduler) {}

SipRegistrationRuntimeController::~SipRegistrationRuntimeController() = default;

void SipRegistrationRuntimeController::ensureNotDisposed() const {
    if (disposed_) throw StateError(disposedMessage);
}

QString SipRegistrationRuntimeController::randomHex(int byteCount) {
    return secureRandomHex(byteCount, random_);
}

bool SipRegistrationRuntimeController::isRegistered() const {
    return engine_ && (engine_->session->snapshot().state() == SipRegistrationSessionState::registered ||
                       engine_->session->snapshot().state() == SipRegistrationSessionState::refreshing);
}

SipRegistrationIdentity SipRegistrationRuntimeController::createIdentity(
    const CallingConfiguration &configuration) {
    const QString scheme = text::toLowerCase(configuration.signalingUri().scheme());
    const QString addressOfRecord = configuration.addressOfRecord().toString();
    const QString sentBy = randomHex(12) + QStringLiteral(".invalid");
    const QString contactUri =
        QStringLiteral("sip:") + randomHex(8) + u'@' + sentBy + QStringLiteral(";transport=") + scheme;
    const QString registrarUri = registrarUriFor(addressOfRecord);
    return SipRegistrationIdentity({.registrarUri = registrarUri,
                                    .addressOfRecord = addressOfRecord,
                                    .contactUri = contactUri,
                                    .sentBy = sentBy,
                                    .callId = randomHex(18),
                                    .fromTag = randomHex(10),
                                    .instanceId = configuration.instanceId()});
}

// ---- register

async::Future<void> SipRegistrationRuntimeController::registerWith(
    CallingConfiguration configuration, CallingSipAuthorizationDiagnosticMode mode) {
    ensureNotDisposed();
    const auto alive = alive_.token();
    if (engine_) {
        const RegistrationState state = registrationSnapshot_.state;
        if (state != RegistrationState::failed && state != RegistrationState::stopped)
            throw StateError(QStringLiteral("SIP registration is already %1.").arg(wireName(state)));
        co_await stop();
        if (!alive) co_return;
        ensureNotDisposed();
    }
    const CallingRegistrationAuthorization &authorization = configuration.authorization();
    diagnosticContext_.emplace(authorization, mode);
    std::shared_ptr<SipTokenProvider> tokens;
    if (std::holds_alternative<CallingDynamicTokenCredentials>(authorization) && tokenProvider_)
        tokens = std::make_shared<CallingTokenProviderAdapter>(*tokenProvider_);
    auto sessionStrategy = sipAuthorizationStrategyFor(authorization, tokens);
    auto engine = std::make_unique<Engine>();
    engine->callStrategy = sipAuthorizationStrategyFor(authorization, tokens);
    engine->messageStrategy = sipAuthorizationStrategyFor(authorization, tokens);
    const SipRegistrationIdentity identity = createIdentity(configuration);

    std::unique_ptr<SipTransport> transport = transportFactory_();
    engine->transport = transport.get();
    decoder_.reset();
    userAgent_ = configuration.userAgent();
    const QString viaTransport = text::toUpperCase(configuration.signalingUri().scheme());
    SipRegistrationSettings settings(
        {.transport = viaTransport,
         .registrationExpires = configuration.registrationExpires(),
         .connectTimeout = configuration.signalingConnectTimeout(),
         .reconnectDelay = configuration.signalingReconnectDelay(),
         .reconnectMaxDelay = configuration.signalingReconnectMaxDelay(),
         .reconnectBackoffMultiplier = configuration.signalingReconnectBackoffMultiplier(),
         .reconnectJitterRatio = configuration.signalingReconnectJitterRatio(),
         .keepAliveInterval = configuration.signalingKeepAliveInterval(),
         .keepAliveTimeout = configuration.signalingKeepAliveTimeout(),
         .userAgent = configuration.userAgent(),
         .allowBadCertificate = configuration.allowBadCertificate(),
         .webSocketHeaders = configuration.webSocketHeaders(),
         .additionalHeaders = configuration.registrationHeaders()});
    engine->session = std::make_unique<SipRegistrationSession>(
        std::move(transport), scheduler_, RandomBranchGenerator(random_), std::move(sessionStrategy),
        identity, settings, random_);
    engine->calls = std::make_unique<SipCallRuntimeController>(SipCallRuntimeController::Arguments{
        .transport = *engine->transport,
        .identity = identity,
        .authorizationStrategy = *engine->callStrategy,
        .viaTransport = viaTransport,
        .userAgent = userAgent_,
        .isRegistered = [this] { return isRegistered(); },
        .onCallEvent = onCallEvent_,
        .random = random_,
        .scheduler = scheduler_,
        .admissionPolicy = configuration.incomingCallAdmissionPolicy(),
        .onDiagnostic = onDiagnostic_,
    });
    engine->messages = std::make_unique<SipMessageRuntimeController>(SipMessageRuntimeController::Arguments{
        .transport = *engine->transport,
        .identity = identity,
        .authorizationStrategy = *engine->messageStrategy,
        .viaTransport = viaTransport,
        .userAgent = userAgent_,
        .isRegistered = [this] { return isRegistered(); },
        .onIncomingMessage = onIncomingMessage_,
        .random = random_,
        .scheduler = scheduler_,
        .onDiagnostic = onDiagnostic_,
    });
    resetConnectionState();
    engine_ = std::move(engine);
    engine_->transportSubscription = engine_->transport->events().listen(
        alive_.guard([this](const SipTransportEvent &event) { handleTransportEvent(event); }));
    engine_->snapshotSubscription = engine_->session->snapshots().listen(
        alive_.guard([this](const SipRegistrationSnapshot &snapshot) { handleSnapshot(snapshot); }));

    SipRegistrationSession *session = engine_->session.get();
    std::exception_ptr startFailure;
    try {
        co_await session->start(configuration.signalingUri().toString());
    } catch (...) {
        startFailure = std::current_exception();
    }
    if (!startFailure || !alive) co_return;
    std::optional<CallingFailure> failure;
    if (engine_ && engine_->session.get() == session)
        failure = registrationFailure(session->snapshot().failure());
    if (!failure) {
        failure =
            CallingFailure(QStringLiteral("registration.start_failed"), CallingFailureKind::registration,
                           QStringLiteral("Initial SIP registration failed."), false,
                           TextMap{{QStringLiteral("error"), async::errorText(startFailure)}});
    }
    co_await stop();
    throw CallingException(*failure);
}

void SipRegistrationRuntimeController::resetConnectionState() {
    lastTransportFailure_.reset();
    connectedOnce_ = false;
    reconnecting_ = false;
    recoveryAttempt_ = 0;
    totalRecoveryAttempts_ = 0;
    sequence_ = 0;
    if (connectionSnapshot_.state != SignalingConnectionState::stopped) {
        connectionSnapshot_ = SignalingConnectionSnapshot();
        if (onSignalingConnectionSnapshot_) onSignalingConnectionSnapshot_(connectionSnapshot_);
    }
}

// ---- stop

async::Future<void> SipRegistrationRuntimeController::stop() {
    if (stopInProgress_.isValid() && !stopInProgress_.isCompleted()) return stopInProgress_;
    stopInProgress_ = runStop();
    return stopInProgress_;
}

async::Future<void> SipRegistrationRuntimeController::runStop() {
    const auto alive = alive_.token();
    if (!engine_) {
        if (registrationSnapshot_.state != RegistrationState::stopped)
            publishRegistration(RegistrationSnapshot());
        if (connectionSnapshot_.state != SignalingConnectionState::stopped) {
            connectionSnapshot_ = SignalingConnectionSnapshot();
            if (onSignalingConnectionSnapshot_) onSignalingConnectionSnapshot_(connectionSnapshot_);
        }
        co_return;
    }
    stopping_ = true;
    std::unique_ptr<Engine> engine = std::move(engine_);
    std::exception_ptr failure;
    try {
        co_await engine->calls->stop();
        co_await engine->messages->stop();
        co_await engine->session->stop();
    } catch (...) {
        failure = std::current_exception();
    }
    const auto quietly = [](async::Future<void> step) -> async::Future<void> {
        try {
            co_await step;
        } catch (...) {
        }
    };
    co_await quietly(engine->snapshotSubscription.cancel());
    co_await quietly(engine->transportSubscription.cancel());
    co_await quietly(engine->calls->dispose());
    co_await quietly(engine->messages->dispose());
    co_await quietly(engine->session->dispose());
    engine.reset();
    if (!alive) co_return;
    decoder_.reset();
    if (registrationSnapshot_.state != RegistrationState::stopped)
        publishRegistration(RegistrationSnapshot());
    connectionSnapshot_ = SignalingConnectionSnapshot();
    if (onSignalingConnectionSnapshot_) onSignalingConnectionSnapshot_(connectionSnapshot_);
    stopping_ = false;
    if (failure) std::rethrow_exception(failure);
}

async::Future<void> SipRegistrationRuntimeController::dispose() {
    if (disposing_.isValid()) return disposing_;
    disposing_ = [](SipRegistrationRuntimeController *self) -> async::Future<void> {
        const auto alive = self->alive_.token();
        co_await self->stop();
        if (!alive) co_return;
        self->disposed_ = true;
    }(this);
    return disposing_;
}

// ---- snapshots

void SipRegistrationRuntimeController::publishRegistration(const RegistrationSnapshot &snapshot) {
    registrationSnapshot_ = snapshot;
    if (onRegistrationSnapshot_) onRegistrationSnapshot_(registrationSnapshot_);
}

void SipRegistrationRuntimeController::handleSnapshot(const SipRegistrationSnapshot &snapshot) {
    const RegistrationState state = registrationState(snapshot.state());
    publishRegistration(RegistrationSnapshot{.state = state,
                                             .sequence = snapshot.sequence(),
                                             .occurredAt = snapshot.occurredAt(),
                                             .cSeq = snapshot.cSeq(),
                                             .registeredAt = snapshot.registeredAt(),
                                             .expiresAt = snapshot.expiresAt(),
                                             .failure = registrationFailure(snapshot.failure()),
                                             .recoveryAttempt = snapshot.recoveryAttempt(),
                                             .totalRecoveryAttempts = snapshot.totalRecoveryAttempts()});
    if (state == RegistrationState::registered) {
        reconnecting_ = false;
        recoveryAttempt_ = 0;
    }
}

void SipRegistrationRuntimeController::publishConnection(SignalingConnectionState state,
                                                         std::optional<CallingFailure> failure) {
    connectionSnapshot_ = SignalingConnectionSnapshot{.state = state,
                                                      .sequence = ++sequence_,
                                                      .occurredAt = scheduler_.now(),
                                                      .recoveryAttempt = recoveryAttempt_,
                                                      .totalRecoveryAttempts = totalRecoveryAttempts_,
                                                      .failure = std::move(failure)};
    if (onSignalingConnectionSnapshot_) onSignalingConnectionSnapshot_(connectionSnapshot_);
}

// ---- transport events

void SipRegistrationRuntimeController::handleTransportEvent(const SipTransportEvent &event) {
    if (const auto *changed = std::get_if<SipTransportStateChangedEvent>(&event)) {
        switch (changed->state) {
            case SipTransportState::connected:
                connectedOnce_ = true;
                lastTransportFailure_.reset();
                publishConnection(SignalingConnectionState::connected, std::nullopt);
                break;
            case SipTransportState::disconnecting:
                if (!stopping_) publishConnection(SignalingConnectionState::disconnected, std::nullopt);
                break;
            case SipTransportState::connecting:
                if (connectedOnce_ || reconnecting_) {
                    reconnecting_ = true;
                    ++recoveryAttempt_;
                    ++totalRecoveryAttempts_;
                    publishConnection(SignalingConnectionState::reconnecting, std::nullopt);
                } else {
                    publishConnection(SignalingConnectionState::connecting, std::nullopt);
                }
                break;
            case SipTransportState::disconnected:
                if (stopping_) break;
                if (connectedOnce_) {
                    if (!reconnecting_) {
                        reconnecting_ = true;
                        recoveryAttempt_ = 0;
                    }
                    publishConnection(SignalingConnectionState::disconnected, lastTransportFailure_);
                } else {
                    publishConnection(
                        SignalingConnectionState::failed,
                        lastTransportFailure_
                            ? *lastTransportFailure_
                            : CallingFailure(QStringLiteral("signaling.connection_failed"),
                                             CallingFailureKind::transport,
                                             QStringLiteral("Unable to establish SIP signaling connection."),
                                             true));
                }
                break;
        }
        return;
    }
    if (const auto *error = std::get_if<SipTransportErrorEvent>(&event)) {
        handleTransportError(*error);
        return;
    }
    if (const auto *frame = std::get_if<SipTransportFrameEvent>(&event)) {
        reportFrame(*frame);
        return;
    }
    const auto *data = std::get_if<SipTransportDataEvent>(&event);
    if (!data) return;
    // A fault ends the event: what came complete before it is still answered.
    const SipDecodeResult result = decoder_.decodeMessage(data->bytes);
    for (const SipMessage &message : result.messages) {
        if (message.isRequest() && text::toUpperCase(message.requestLine()->method()) == u"OPTIONS")
            answerOptions(message);
    }
    if (result.failure) dropUndecodable(*data, *result.failure, result.messages.isEmpty());
}

// Over WebSocket a frame is one message, so a frame that cannot be read hides nobody else's: it is
// dropped alone, reported here once for every listener, and a request among such frames is answered
// 400 when enough of it reads to route the answer back.
void SipRegistrationRuntimeController::dropUndecodable(const SipTransportDataEvent &event,
                                                       const SipMessageParseException &failure,
                                                       bool frameAlone) {
    if (onDiagnostic_) {
        onDiagnostic_(CallingDiagnostic{
            .occurredAt = event.occurredAt,
            .severity = CallingDiagnosticSeverity::warning,
            .category = CallingDiagnosticCategory::sip,
            .message = QStringLiteral("Dropped a SIP message that cannot be decoded: ") + failure.message(),
            .error = failure.toString()});
    }
    if (!frameAlone || !engine_ || engine_->transport->state() != SipTransportState::connected) return;
    std::optional<QList<SipHeader>> headers = headersToAnswerRefusedRequest(event.bytes);
    if (!headers) return;
    try {
        for (SipHeader &header : *headers) {
            if (header.name() == u"To" && !SipNameAddressValue::parse(header.value()).tag())
                header = SipHeader(header.name(), header.value() + QStringLiteral(";tag=") + randomHex(8));
        }
        headers->append(SipHeader(QStringLiteral("User-Agent"), userAgent_));
        engine_->transport
            ->send(encoder_.encode(SipMessage(SipStatusLine(400, QStringLiteral("Bad Request")), *headers)))
            .ignore();
    } catch (const std::exception &) {
        // What cannot be answered is only dropped.
    }
}

void SipRegistrationRuntimeController::handleTransportError(const SipTransportErrorEvent &event) {
    const SipTransportException *transportError = asTransportException(event.error);
    const std::exception_ptr root = rootCause(event.error);
    QString message =
        transportError ? transportError->message() : QStringLiteral("SIP signaling connection failed.");
    if (root) message += QStringLiteral(" Cause: ") + async::errorText(root);
    QString code = QStringLiteral("signaling.transport_error");
    TextMap details;
    if (transportError) {
        switch (transportError->kind()) {
            case SipTransportFailureKind::keepAliveTimeout:
                code = QStringLiteral("signaling.keepalive_timeout");
                break;
            case SipTransportFailureKind::networkUnavailable:
                code = QStringLiteral("signaling.network_unavailable");
                break;
            case SipTransportFailureKind::send:
                code = QStringLiteral("signaling.send_failed");
                break;
            case SipTransportFailureKind::connection:
                break;
        }
        details.insert(QStringLiteral("transportFailureKind"), wireName(transportError->kind()));
    }
    if (root) details.insert(QStringLiteral("cause"), async::errorText(root));
    const CallingFailure failure(code, CallingFailureKind::transport, message, true, std::move(details));
    lastTransportFailure_ = failure;
    if (onDiagnostic_) {
        onDiagnostic_(CallingDiagnostic{.occurredAt = event.occurredAt,
                                        .severity = CallingDiagnosticSeverity::error,
                                        .category = CallingDiagnosticCategory::transport,
                                        .message = message,
                                        .error = async::errorText(event.error),
                                        .stackTrace = event.stackTrace});
    }
    if (connectionSnapshot_.state != SignalingConnectionState::stopped)
        publishConnection(connectionSnapshot_.state, failure);
}

void SipRegistrationRuntimeController::reportFrame(const SipTransportFrameEvent &event) {
    if (!onDiagnostic_ || !diagnosticContext_) return;
    const bool outgoing = event.direction == SipTransportFrameDirection::outgoing;
    const QString frame = text::decodeUtf8Replacing(event.bytes);
    const QString redacted = diagnosticContext_->redactFrame(frame, outgoing);
    qsizetype end = frame.indexOf(u'\n');
    QString headline = text::trim(end < 0 ? frame : frame.left(end));
    if (headline.isEmpty()) headline = QStringLiteral("<empty SIP frame>");
    onDiagnostic_(CallingDiagnostic{
        .occurredAt = event.occurredAt,
        .severity = CallingDiagnosticSeverity::trace,
        .category = CallingDiagnosticCategory::sip,
        .message = (outgoing ? QStringLiteral("OUTGOING ") : QStringLiteral("INCOMING ")) + headline + u'\n' +
                   redacted,
    });
}

void SipRegistrationRuntimeController::answerOptions(const SipMessage &request) {
    if (!engine_ || engine_->transport->state() != SipTransportState::connected) return;
    try {
        const auto required = [&request](QStringView name) {
            std::optional<QString> value = request.headerValue(name);
            if (!value) throw FormatError(QStringLiteral("The request has no %1 header.").arg(name));
            return *value;
        };
        QList<SipHeader> headers = request.headersNamed(u"via").toList();
        QString to = required(u"To");
        if (!SipNameAddressValue::parse(to).tag()) to += QStringLiteral(";tag=") + randomHex(8);
        headers << SipHeader(QStringLiteral("To"), to) << SipHeader(QStringLiteral("From"), required(u"From"))
                << SipHeader(QStringLiteral("Call-ID"), required(u"Call-ID"))
                << SipHeader(QStringLiteral("CSeq"), required(u"CSeq"))
                << SipHeader(QStringLiteral("Allow"), allowedMethods.toString())
                << SipHeader(QStringLiteral("Accept"),
                             QStringLiteral("application/sdp, application/dtmf-relay"))
                << SipHeader(QStringLiteral("Supported"), QStringLiteral("outbound"))
                << SipHeader(QStringLiteral("User-Agent"), userAgent_);
        engine_->transport
            ->send(encoder_.encode(SipMessage(SipStatusLine(200, QStringLiteral("OK")), headers)))
            .ignore();
    } catch (const std::exception &) {
        // An OPTIONS that cannot be answered is left unanswered.
    }
}

// ---- forwarded commands

SipCallRuntimeController &SipRegistrationRuntimeController::calls() const {
    ensureNotDisposed();
    if (!engine_) throw StateError(notStartedMessage);
    return *engine_->calls;
}

namespace {

template <class F>
auto forwarded(F &&call) -> decltype(call()) {
    try {
        return call();
    } catch (...) {
        return decltype(call())::failed(std::current_exception());
    }
}

}  // namespace

async::Future<void> SipRegistrationRuntimeController::startOutgoingCall(CallId callId, CallTarget target,
                                                                        SessionDescription offer,
                                                                        OutgoingCallOptions options) {
    return forwarded([&] { return calls().startOutgoingCall(callId, target, offer, options); });
}
async::Future<void> SipRegistrationRuntimeController::answerIncomingCall(CallId callId,
                                                                         SessionDescription answer) {
    return forwarded([&] { return calls().answerIncomingCall(callId, answer); });
}
async::Future<void> SipRegistrationRuntimeController::rejectIncomingCall(CallId callId,
                                                                         CallRejectReason reason) {
    return forwarded([&] { return calls().rejectIncomingCall(callId, reason); });
}
async::Future<void> SipRegistrationRuntimeController::cancelCall(CallId callId) {
    return forwarded([&] { return calls().cancelCall(callId); });
}
async::Future<void> SipRegistrationRuntimeController::hangupCall(CallId callId) {
    return forwarded([&] { return calls().hangupCall(callId); });
}
async::Future<void> SipRegistrationRuntimeController::setCallHeld(CallId callId, bool held,
                                                                  SessionDescription offer, DateTime deadline,
                                                                  qint64 operationId, bool refresh) {
    return forwarded(
        [&] { return calls().setCallHeld(callId, held, offer, deadline, operationId, refresh); });
}
void SipRegistrationRuntimeController::cancelCallHeld(const CallId &callId, qint64 operationId) {
    if (engine_) engine_->calls->cancelCallHeld(callId, operationId);
}
async::Future<void> SipRegistrationRuntimeController::sendDtmf(CallId callId, QString tone) {
    return forwarded([&] { return calls().sendDtmf(callId, tone); });
}
async::Future<void> SipRegistrationRuntimeController::answerRemoteOffer(CallId callId, qint64 cseq,
                                                                        SessionDescription answer) {
    return forwarded([&] { return calls().answerRemoteOffer(callId, cseq, answer); });
}
async::Future<void> SipRegistrationRuntimeController::rejectRemoteOffer(CallId callId, qint64 cseq,
                                                                        QString reasonPhrase,
                                                                        int statusCode) {
    return forwarded([&] { return calls().rejectRemoteOffer(callId, cseq, reasonPhrase, statusCode); });
}
async::Future<void> SipRegistrationRuntimeController::attendedTransfer(CallId primary, CallId consultation) {
    return forwarded([&] { return calls().attendedTransfer(primary, consultation); });
}
void SipRegistrationRuntimeController::setIncomingCallAdmissionPolicy(IncomingCallAdmissionPolicy policy) {
    calls().setIncomingCallAdmissionPolicy(policy);
}
async::Future<CallingMessageReceipt> SipRegistrationRuntimeController::sendMessage(
    CallingMessageRequest request) {
    return forwarded([&] {
        ensureNotDisposed();
        if (!engine_) throw StateError(notStartedMessage);
        return engine_->messages->send(request);
    });
}

}  // namespace vexo
