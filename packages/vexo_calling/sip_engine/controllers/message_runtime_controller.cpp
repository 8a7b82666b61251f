#include "vexo_calling/sip_engine/controllers/message_runtime_controller.h"

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "platform/text/utf8.h"
#include "vexo_calling/contracts/calling_id_generator.h"
#include "vexo_calling/sip_engine/message/header_values.h"
#include "vexo_calling/sip_engine/message/signaling_metadata.h"

namespace vexo {

namespace {

using Kind = CallingFailureKind;

const QString disposedMessage = QStringLiteral("SIP MESSAGE runtime is disposed.");
const QString messageMethod = QStringLiteral("MESSAGE");

SipClientTransactionException stoppedBeforeAuthorization() {
    return SipClientTransactionException(
        SipClientTransactionFailureKind::canceled,
        QStringLiteral("SIP MESSAGE runtime stopped before authorization completed."));
}

CallingException invalidTarget(const ArgumentError &error) {
    return CallingException(CallingFailure(QStringLiteral("message.invalid_target"), Kind::protocol,
                                           QStringLiteral("The SIP MESSAGE recipient is invalid."), false,
                                           TextMap{{QStringLiteral("error"), error.message()}}));
}

QString statusText(const SipStatusLine &status) {
    return QString::number(status.statusCode()) + u' ' + status.reasonPhrase();
}

// Everything a send raises reaches its caller as a CallingException, unless it is no failure of
// the exchange at all.
[[noreturn]] void rethrowMapped(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const CallingException &) {
        throw;
    } catch (const SipAuthorizationException &exception) {
        throw CallingException(CallingFailure(QStringLiteral("message.authorization_failed"),
                                              Kind::authentication, exception.message()));
    } catch (const SipClientTransactionException &exception) {
        throw CallingException(messageTransactionFailure(exception));
    } catch (const FormatError &exception) {
        throw CallingException(CallingFailure(QStringLiteral("message.protocol_error"), Kind::protocol,
                                              QStringLiteral("Unable to process the SIP MESSAGE response."),
                                              false,
                                              TextMap{{QStringLiteral("error"), exception.toString()}}));
    }
}

bool hasWhiteSpace(const QString &text) {
    for (const QChar c : text) {
        if (c.isSpace() || c == u'\r' || c == u'\n') return true;
    }
    return false;
}

}  // namespace

SipMessageRuntimeController::SipMessageRuntimeController(Arguments arguments)
    : transport_(arguments.transport),
      identity_(std::move(arguments.identity)),
      authorizationStrategy_(arguments.authorizationStrategy),
      viaTransport_(std::move(arguments.viaTransport)),
      userAgent_(std::move(arguments.userAgent)),
      isRegistered_(std::move(arguments.isRegistered)),
      onIncomingMessage_(std::move(arguments.onIncomingMessage)),
      scheduler_(arguments.scheduler),
      random_(arguments.random),
      onDiagnostic_(std::move(arguments.onDiagnostic)),
      completedMessagesBound_(QStringLiteral("Received MESSAGEs kept for their retransmissions reached their "
                                             "bound of %1: new MESSAGEs are refused 503 until older ones are "
                                             "forgotten.")
                                  .arg(maxCompletedMessages)) {
    transportSubscription_ = transport_.events().listen(
        alive_.guard([this](const SipTransportEvent &event) { handleTransportEvent(event); }));
}

SipMessageRuntimeController::~SipMessageRuntimeController() {
    for (auto &[name, completed] : completedTransactions_) {
        if (completed.cleanupTimer) completed.cleanupTimer->cancel();
    }
}

void SipMessageRuntimeController::ensureNotDisposed() const {
    if (disposed_) throw StateError(disposedMessage);
}

QString SipMessageRuntimeController::randomHex(int byteCount) {
    return secureRandomHex(byteCount, random_);
}

QString SipMessageRuntimeController::keyName(const SipTransactionKey &key) {
    return key.branch() + u'\n' + key.method();
}

// ---- sending

QString SipMessageRuntimeController::normalizeTarget(const QString &address) const {
    const QString target = text::trim(address);
    if (target.isEmpty() || hasWhiteSpace(target))
        throw ArgumentError(QStringLiteral("SIP target is invalid."), QStringLiteral("recipient"));
    const QString lower = text::toLowerCase(target);
    if (lower.startsWith(u"sip:") || lower.startsWith(u"sips:")) return target;
    if (!target.contains(u':')) {
        if (target.contains(u'@')) return QStringLiteral("sip:") + target;
        const QString &registrar = identity_.registrarUri();
        const qsizetype colon = registrar.indexOf(u':');
        return QStringLiteral("sip:") + target + u'@' + (colon < 0 ? registrar : registrar.mid(colon + 1));
    }
    throw ArgumentError(QStringLiteral("Only sip and sips message targets are supported."),
                        QStringLiteral("recipient"));
}

async::Future<CallingMessageReceipt> SipMessageRuntimeController::send(CallingMessageRequest request) {
    ensureNotDisposed();
    if (!isRegistered_ || !isRegistered_()) {
        throw CallingException(CallingFailure(
            QStringLiteral("message.registration_required"), Kind::registration,
            QStringLiteral("A confirmed SIP registration is required to send MESSAGE."), true));
    }
    QString target;
    try {
        target = normalizeTarget(request.recipient().value());
    } catch (const ArgumentError &error) {
        throw invalidTarget(error);
    }
    std::exception_ptr failure;
    try {
        co_return co_await exchange(std::move(request), std::move(target));
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowMapped(failure);
}

async::Future<CallingMessageReceipt> SipMessageRuntimeController::exchange(CallingMessageRequest request,
                                                                           QString targetUri) {
    const auto alive = alive_.token();
    const QString callId = randomHex(18);
    const QString fromTag = randomHex(10);
    const qint64 generation = generation_;
    const auto stale = [&] { return !alive || disposed_ || generation_ != generation; };

    std::optional<SipAuthorizationHeader> authorization = co_await authorizationStrategy_.authorize(
        SipAuthorizationRequest(messageMethod, targetUri, false, authorizationHeaderName_));
    if (stale()) throw stoppedBeforeAuthorization();

    for (qint64 cseq = 1;; ++cseq) {
        const SipMessage response = co_await sendInTransaction(
            buildRequest(request, targetUri, callId, fromTag, cseq, authorization));
        if (!alive) throw stoppedBeforeAuthorization();
        const SipStatusLine &status = *response.statusLine();
        const int code = status.statusCode();
        if (code >= 200 && code <= 299) {
            co_return CallingMessageReceipt{.id = callId,
                                            .request = request,
                                            .completedAt = scheduler_.now(),
                                            .statusCode = code,
                                            .reason = status.reasonPhrase()};
        }
        if (code == 401 || code == 407) {
            const std::optional<QString> challenge =
                response.headerValue(code == 401 ? u"WWW-Authenticate" : u"Proxy-Authenticate");
            const QString headerName =
                code == 401 ? QStringLiteral("Authorization") : QStringLiteral("Proxy-Authorization");
            const SipAuthorizationRequest retry(messageMethod, targetUri, false, headerName);
            bool answerable = false;
            if (cseq == 1)
                answerable = co_await authorizationStrategy_.canRespondToChallenge(retry, challenge);
            if (!alive) throw stoppedBeforeAuthorization();
            if (!answerable) {
                throw CallingException(CallingFailure(
                    QStringLiteral("message.authorization_rejected"), Kind::authentication,
                    QStringLiteral("SIP MESSAGE authorization was rejected with %1.").arg(statusText(status)),
                    false, TextMap{{QStringLiteral("statusCode"), QString::number(code)}}));
            }
            authorization = co_await authorizationStrategy_.respondToChallenge(retry, challenge);
            if (stale()) throw stoppedBeforeAuthorization();
            authorizationHeaderName_ = headerName;
            continue;
        }
        if (code == 408) {
            // A proxy's own answer when the far end stayed silent until its transaction timed out.
            throw CallingException(
                CallingFailure(QStringLiteral("message.timeout"), Kind::timeout,
                               QStringLiteral("SIP MESSAGE timed out with %1.").arg(statusText(status)), true,
                               TextMap{{QStringLiteral("statusCode"), QString::number(code)},
                                       {QStringLiteral("reason"), status.reasonPhrase()}}));
        }
        throw CallingException(
            CallingFailure(QStringLiteral("message.rejected"), Kind::rejected,
                           QStringLiteral("SIP MESSAGE was rejected with %1.").arg(statusText(status)), false,
                           TextMap{{QStringLiteral("statusCode"), QString::number(code)},
                                   {QStringLiteral("reason"), status.reasonPhrase()}}));
    }
}

SipMessage SipMessageRuntimeController::buildRequest(
    const CallingMessageRequest &request, const QString &targetUri, const QString &callId,
    const QString &fromTag, qint64 cseq, const std::optional<SipAuthorizationHeader> &authorization) {
    QList<SipHeader> headers;
    headers << SipHeader(QStringLiteral("Via"), QStringLiteral("SIP/2.0/") + viaTransport_ + u' ' +
                                                    identity_.sentBy() + QStringLiteral(";branch=z9hG4bK") +
                                                    randomHex(12))
            << SipHeader(QStringLiteral("Max-Forwards"), QStringLiteral("69"))
            << SipHeader(QStringLiteral("To"), request.recipient().toNameAddr(targetUri))
            << SipHeader(QStringLiteral("From"),
                         u'<' + identity_.addressOfRecord() + QStringLiteral(">;tag=") + fromTag)
            << SipHeader(QStringLiteral("Call-ID"), callId)
            << SipHeader(QStringLiteral("CSeq"), QString::number(cseq) + QStringLiteral(" MESSAGE"))
            << SipHeader(QStringLiteral("Contact"), u'<' + identity_.contactUri() + u'>')
            << SipHeader(QStringLiteral("User-Agent"), userAgent_);
    if (authorization) headers << SipHeader(authorization->name(), authorization->value());
    for (const auto &[name, values] : request.headers().values()) {
        for (const QString &value : values) headers << SipHeader(name, value);
    }
    headers << SipHeader(QStringLiteral("Content-Type"), request.contentType());
    return SipMessage(SipRequestLine(messageMethod, targetUri), std::move(headers), request.body().toUtf8());
}

async::Future<SipMessage> SipMessageRuntimeController::sendInTransaction(SipMessage request) {
    const auto alive = alive_.token();
    auto transaction =
        std::make_shared<SipNonInviteClientTransaction>(std::move(request), transport_, scheduler_);
    const QString name = keyName(transaction->key());
    clientTransactions_[name] = transaction;
    std::optional<SipMessage> response;
    std::exception_ptr failure;
    try {
        response = co_await transaction->start();
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive) {
        if (auto found = clientTransactions_.find(name);
            found != clientTransactions_.end() && found->second == transaction) {
            clientTransactions_.erase(found);
        }
    }
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*response);
}

// ---- received traffic

void SipMessageRuntimeController::handleTransportEvent(const SipTransportEvent &event) {
    if (disposed_) return;
    if (const auto *changed = std::get_if<SipTransportStateChangedEvent>(&event)) {
        if (changed->state == SipTransportState::disconnected) {
            failPendingTransactions(SipClientTransactionException(
                SipClientTransactionFailureKind::transport,
                QStringLiteral("SIP transport disconnected during MESSAGE transaction.")));
        }
        return;
    }
    const auto *data = std::get_if<SipTransportDataEvent>(&event);
    if (!data) return;
    const QString undecodable = QStringLiteral("Unable to decode SIP MESSAGE traffic.");
    SipDecodeResult result = decoder_.decodeMessage(data->bytes);
    const auto alive = alive_.token();
    try {
        for (const SipMessage &message : result.messages) {
            routeMessage(message);
            if (!alive || disposed_) return;
        }
    } catch (...) {
        decoder_.reset();
        failPendingTransactions(SipClientTransactionException(SipClientTransactionFailureKind::protocol,
                                                              undecodable, std::current_exception()));
        return;
    }
    // A frame that cannot be decoded is one message over WebSocket and cannot hide the response a
    // send waits for: the registration runtime controller drops it with a diagnostic and answers it.
}

void SipMessageRuntimeController::failPendingTransactions(const SipClientTransactionException &exception) {
    const auto pending = std::exchange(clientTransactions_, {});
    for (const auto &[name, transaction] : pending) transaction->fail(exception);
}

void SipMessageRuntimeController::routeMessage(const SipMessage &message) {
    if (message.isResponse()) {
        QString name;
        try {
            name = keyName(SipTransactionKey::fromMessage(message));
        } catch (const std::exception &) {
            return;
        }
        if (auto found = clientTransactions_.find(name); found != clientTransactions_.end()) {
            const auto transaction = found->second;
            transaction->handleResponse(message);
        }
        return;
    }
    if (text::toUpperCase(message.requestLine()->method()) == messageMethod)
        handleIncomingMessage(message).ignore();
}

async::Future<void> SipMessageRuntimeController::handleIncomingMessage(SipMessage request) {
    const auto alive = alive_.token();
    QString name;
    try {
        name = keyName(SipTransactionKey::fromMessage(request));
    } catch (const std::exception &) {
        co_return;
    }
    std::optional<qint64> stored;
    std::optional<SipNameAddressValue> from;
    std::optional<SipNameAddressValue> to;
    QString callId;
    QString body;
    QString contentType = QStringLiteral("text/plain");
    bool failed = false;
    try {
        if (auto known = completedTransactions_.find(name); known != completedTransactions_.end()) {
            const QByteArray response = known->second.response;
            co_await transport_.send(response);
            co_return;
        }
        const SipCSeqValue cseq = request.cseq();
        from.emplace(request.from());
        to.emplace(request.to());
        callId = request.callId();
        if (cseq.method() != messageMethod) co_return;
        if (completedTransactions_.size() < maxCompletedMessages) {
            completedMessagesBound_.freed();
        } else {
            completedMessagesBound_.reached(onDiagnostic_, scheduler_.now());
            SipMessage refusal = buildResponse(request, 503, QStringLiteral("Service Unavailable"));
            refusal = SipMessage(
                *refusal.statusLine(),
                refusal.headers() +
                    QList<SipHeader>{SipHeader(
                        QStringLiteral("Retry-After"),
                        QString::number(
                            std::chrono::duration_cast<std::chrono::seconds>(completedMemory).count()))});
            co_await transport_.send(encoder_.encode(refusal));
            co_return;
        }
        body = text::decodeUtf8(request.body());
        if (const std::optional<QString> given = request.headerValue(u"Content-Type")) {
            contentType = text::trim(*given);
            if (contentType.isEmpty()) throw FormatError(QStringLiteral("MESSAGE Content-Type is empty."));
        }
        const QByteArray response = encoder_.encode(buildResponse(request, 200, QStringLiteral("OK")));
        // Kept before the 200 goes, so that a copy arriving while it is on its way is a
        // retransmission and never a second delivery.
        const qint64 serial = ++completedSerial_;
        auto timer = scheduler_.schedule(
            completedMemory, alive_.guard([this, name, serial] { forgetCompleted(name, serial); }));
        completedTransactions_[name] = CompletedServerTransaction{response, std::move(timer), serial};
        stored = serial;
        co_await transport_.send(response);
    } catch (...) {
        failed = true;
    }
    if (!alive) co_return;
    if (failed) {
        if (stored) forgetCompleted(name, *stored);
        try {
            transport_.send(encoder_.encode(buildResponse(request, 400, QStringLiteral("Bad Request"))))
                .ignore();
        } catch (const std::exception &) {
        }
        co_return;
    }
    if (disposed_ || !onIncomingMessage_) co_return;
    try {
        std::optional<SignalingDialogId> relatedDialog;
        if (from->tag() && to->tag()) relatedDialog.emplace(callId, to->tag(), from->tag());
        const IncomingCallingMessage message(IncomingCallingMessage::Fields{
            .id = callId,
            .sender = CallingMessageAddress(from->uri(), from->displayName()),
            .recipient = CallingMessageAddress(to->uri(), to->displayName()),
            .body = body,
            .contentType = contentType,
            .receivedAt = scheduler_.now(),
            .headers = signalingHeadersFromSipMessage(request),
            .relatedDialog = relatedDialog,
        });
        const auto callback = onIncomingMessage_;
        callback(message);
    } catch (...) {
        // The 200 has gone: what the host cannot take changes nothing here.
    }
}

void SipMessageRuntimeController::forgetCompleted(const QString &name, qint64 serial) {
    auto found = completedTransactions_.find(name);
    if (found == completedTransactions_.end() || found->second.serial != serial) return;
    if (found->second.cleanupTimer) found->second.cleanupTimer->cancel();
    completedTransactions_.erase(found);
}

SipMessage SipMessageRuntimeController::buildResponse(const SipMessage &request, int statusCode,
                                                      const QString &reasonPhrase) {
    const auto required = [&request](QStringView name) {
        std::optional<QString> value = request.headerValue(name);
        if (!value) throw FormatError(QStringLiteral("The request has no %1 header.").arg(name));
        return *value;
    };
    QList<SipHeader> headers = request.headersNamed(u"via").toList();
    headers << SipHeader(QStringLiteral("From"), required(u"From"));
    QString to = required(u"To");
    if (!SipNameAddressValue::parse(to).tag()) to += QStringLiteral(";tag=") + randomHex(10);
    headers << SipHeader(QStringLiteral("To"), to);
    headers << SipHeader(QStringLiteral("Call-ID"), required(u"Call-ID"));
    headers << SipHeader(QStringLiteral("CSeq"), required(u"CSeq"));
    headers << SipHeader(QStringLiteral("User-Agent"), userAgent_);
    return SipMessage(SipStatusLine(statusCode, reasonPhrase), std::move(headers));
}

// ---- lifecycle

async::Future<void> SipMessageRuntimeController::stop() {
    if (disposed_) return async::Future<void>::completed();
    ++generation_;
    failPendingTransactions(SipClientTransactionException(SipClientTransactionFailureKind::canceled,
                                                          QStringLiteral("SIP MESSAGE runtime stopped.")));
    for (auto &[name, completed] : completedTransactions_) {
        if (completed.cleanupTimer) completed.cleanupTimer->cancel();
    }
    completedTransactions_.clear();
    decoder_.reset();
    return async::Future<void>::completed();
}

async::Future<void> SipMessageRuntimeController::dispose() {
    if (disposing_.isValid()) return disposing_;
    disposing_ = [](SipMessageRuntimeController *self) -> async::Future<void> {
        const auto alive = self->alive_.token();
        co_await self->stop();
        if (!alive) co_return;
        self->disposed_ = true;
        co_await self->transportSubscription_.cancel();
    }(this);
    return disposing_;
}

}  // namespace vexo
