#include "vexo_calling/sip_engine/transaction/client_transaction.h"

#include "platform/errors/duration_text.h"
#include "platform/text/text.h"
#include "vexo_calling/sip_engine/message/codec.h"

namespace vexo {
namespace {

using State = SipClientTransactionState;

const SipMessageEncoder &encoder() {
    static const SipMessageEncoder shared;
    return shared;
}

bool isInviteRequest(const SipMessage &message) {
    const SipRequestLine *line = message.requestLine();
    return line && text::toUpperCase(line->method()) == QLatin1String("INVITE");
}

}  // namespace

// ---- SipTransactionKey

SipTransactionKey::SipTransactionKey(const QString &branch, const QString &method)
    : branch_(validateStrictSipToken(branch, QStringLiteral("branch"))),
      method_(text::toUpperCase(validateStrictSipToken(method, QStringLiteral("method")))) {}

SipTransactionKey SipTransactionKey::fromMessage(const SipMessage &message) {
    const std::optional<QString> branch = message.topVia().branch();
    if (!branch || branch->isEmpty()) {
        throw SipHeaderValueParseException(
            QStringLiteral("Top Via branch parameter is required for transaction matching."),
            message.headerValue(u"Via").value_or(QString()));
    }
    return SipTransactionKey(*branch, message.cseq().method());
}

QString SipTransactionKey::toString() const {
    return QStringLiteral("SipTransactionKey(branch: ") + branch_ + QStringLiteral(", method: ") + method_ +
           ')';
}

size_t qHash(const SipTransactionKey &key, size_t seed) noexcept {
    return qHashMulti(seed, key.branch(), key.method());
}

// ---- SipClientTransactionException

SipClientTransactionException::SipClientTransactionException(SipClientTransactionFailureKind kind,
                                                             QString message, std::exception_ptr cause,
                                                             std::optional<QString> causeStackTrace)
    : Error(std::move(message)),
      kind_(kind),
      cause_(std::move(cause)),
      causeStackTrace_(std::move(causeStackTrace)) {}

QString SipClientTransactionException::toString() const {
    return QStringLiteral("SipClientTransactionException(") + enumText(kind_) + QStringLiteral("): ") +
           message();
}

// ---- SipClientTransaction

SipClientTransaction::SipClientTransaction(SipMessage request, SipTransport &transport,
                                           CallingScheduler &scheduler, bool invite)
    : request_(std::move(request)),
      transport_(transport),
      scheduler_(scheduler),
      invite_(invite),
      key_(SipTransactionKey::fromMessage(request_)) {}

SipClientTransaction::~SipClientTransaction() = default;

async::Future<SipMessage> SipClientTransaction::start() {
    if (state_ != State::idle) {
        throw StateError(invite_ ? QStringLiteral("SIP INVITE transaction already started.")
                                 : QStringLiteral("SIP client transaction already started."));
    }
    state_ = State::trying;
    timer_ = scheduler_.schedule(timeout, [this] { onTimeout(); });

    const QString failure =
        invite_ ? QStringLiteral("Unable to send INVITE request.")
                : QStringLiteral("Unable to send ") + key_.method() + QStringLiteral(" request.");
    auto onSent = alive_.guard([this, failure](const async::Future<void> &sent) {
        if (!sent.hasError()) return;
        const async::AsyncError &error = sent.error();
        fail(SipClientTransactionException(SipClientTransactionFailureKind::transport, failure,
                                           error.exception, error.stackTrace));
    });
    try {
        transport_.send(encoder().encode(request_)).onComplete(std::move(onSent));
    } catch (...) {
        // A transport that refuses at once fails the transaction the same way, from a microtask.
        async::Future<void>::failed(std::current_exception()).onComplete(std::move(onSent));
    }
    return finalResponse_.future();
}

bool SipClientTransaction::handleResponse(const SipMessage &response) {
    if (state_ == State::idle || state_ == State::terminated) return false;
    const SipStatusLine *status = response.statusLine();
    if (!status) return false;
    try {
        if (SipTransactionKey::fromMessage(response) != key_) return false;
    } catch (const std::exception &) {
        // Received traffic is not ours to vouch for: a response we cannot match is not ours.
        return false;
    }

    if (status->statusCode() >= 200) {
        state_ = State::completed;
        timer_.reset();
        if (!finalResponse_.isCompleted()) finalResponse_.complete(response);
        state_ = State::terminated;
        closeProvisionalResponses();
        return true;
    }
    state_ = State::proceeding;
    if (invite_) {
        // After a provisional response the INVITE waits for as long as its owner does.
        timer_.reset();
        if (!provisionalResponses_.isClosed()) provisionalResponses_.add(response);
    }
    return true;
}

void SipClientTransaction::fail(SipClientTransactionException exception) {
    if (state_ == State::terminated) return;
    timer_.reset();
    state_ = State::terminated;
    if (!finalResponse_.isCompleted()) finalResponse_.completeError(std::move(exception));
    closeProvisionalResponses();
}

void SipClientTransaction::cancel(const QString &reason) {
    fail(SipClientTransactionException(SipClientTransactionFailureKind::canceled, reason));
}

void SipClientTransaction::onTimeout() {
    const QString prefix = invite_ ? QStringLiteral("INVITE") : key_.method();
    fail(SipClientTransactionException(
        SipClientTransactionFailureKind::timeout,
        prefix + QStringLiteral(" transaction timed out after ") + durationText(timeout) + '.'));
}

void SipClientTransaction::closeProvisionalResponses() {
    if (invite_ && !provisionalResponses_.isClosed()) provisionalResponses_.close().ignore();
}

SipNonInviteClientTransaction::SipNonInviteClientTransaction(SipMessage request, SipTransport &transport,
                                                             CallingScheduler &scheduler)
    : SipClientTransaction(std::move(request), transport, scheduler, false) {
    if (!this->request().isRequest()) {
        throw ArgumentError(QStringLiteral("Request is required."), QStringLiteral("request"));
    }
    if (isInviteRequest(this->request())) {
        throw ArgumentError(QStringLiteral("INVITE requires an INVITE client transaction."),
                            QStringLiteral("request"));
    }
}

SipInviteClientTransaction::SipInviteClientTransaction(SipMessage request, SipTransport &transport,
                                                       CallingScheduler &scheduler)
    : SipClientTransaction(std::move(request), transport, scheduler, true) {
    if (!isInviteRequest(this->request())) {
        throw ArgumentError(QStringLiteral("INVITE request is required."), QStringLiteral("request"));
    }
}

// ---- messageTransactionFailure

CallingFailure messageTransactionFailure(const SipClientTransactionException &exception) {
    static constexpr std::array<CallingFailureKind, 4> kinds{
        CallingFailureKind::timeout, CallingFailureKind::transport, CallingFailureKind::protocol,
        CallingFailureKind::canceled};
    const auto kind = exception.kind();
    const bool recoverable = kind == SipClientTransactionFailureKind::timeout ||
                             kind == SipClientTransactionFailureKind::transport;
    TextMap details;
    if (exception.cause()) details.insert(QStringLiteral("error"), async::errorText(exception.cause()));
    return CallingFailure(QStringLiteral("message.") + wireName(kind), kinds[static_cast<std::size_t>(kind)],
                          exception.message(), recoverable, std::move(details));
}

}  // namespace vexo
