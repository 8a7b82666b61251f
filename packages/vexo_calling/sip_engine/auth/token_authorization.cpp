#include "vexo_calling/sip_engine/auth/token_authorization.h"

#include "platform/text/text.h"
#include "vexo_calling/sip_engine/message/text.h"

namespace vexo {
namespace {

async::Future<SipAuthorizationHeader> headerFrom(async::Future<SipTokenCredential> pending) {
    const SipTokenCredential credential = co_await std::move(pending);
    co_return SipAuthorizationHeader(credential.headerName(), credential.headerValue());
}

async::Future<std::optional<SipAuthorizationHeader>> optionalHeaderFrom(
    async::Future<SipTokenCredential> pending) {
    co_return co_await headerFrom(std::move(pending));
}

}  // namespace

SipTokenRequestReason sipTokenRequestReasonFor(const QString &method) {
    const QString normalized = text::toUpperCase(trimSipText(method).toString());
    if (normalized == QLatin1String("REGISTER")) return SipTokenRequestReason::registration;
    if (normalized == QLatin1String("MESSAGE")) return SipTokenRequestReason::message;
    return SipTokenRequestReason::call;
}

QString SipTokenRequest::toString() const {
    return QStringLiteral("SipTokenRequest(reason: ") + wireName(reason_) +
           QStringLiteral(", forceRefresh: ") +
           (forceRefresh_ ? QStringLiteral("true") : QStringLiteral("false")) + ')';
}

SipTokenCredential::SipTokenCredential(QString scheme, QString token, QString headerName)
    : headerName_(std::move(headerName)), scheme_(std::move(scheme)), token_(std::move(token)) {
    requireSingleLineValue(headerName_, QStringLiteral("headerName"));
    requireSingleLineValue(scheme_, QStringLiteral("scheme"));
    requireSingleLineValue(token_, QStringLiteral("token"));
    if (trimSipText(headerName_).toString().isEmpty() || token_.isEmpty()) {
        throw ArgumentError(QStringLiteral("Token header name and token must not be empty."));
    }
}

QString SipTokenCredential::headerValue() const {
    return trimSipText(scheme_).toString().isEmpty() ? token_ : scheme_ + ' ' + token_;
}

QString SipTokenCredential::toString() const {
    return QStringLiteral("SipTokenCredential(headerName: ") + headerName_ + QStringLiteral(", scheme: ") +
           scheme_ + QStringLiteral(", token: <redacted>)");
}

SipTokenAuthorizationStrategy::SipTokenAuthorizationStrategy(std::shared_ptr<SipTokenProvider> provider,
                                                             bool refreshOnChallenge)
    : provider_(std::move(provider)), refreshOnChallenge_(refreshOnChallenge) {
    VEXO_ASSERT(provider_ != nullptr,
                throw ArgumentError(QStringLiteral("Must not be null."), QStringLiteral("provider")));
}

bool SipTokenAuthorizationStrategy::canRespond(const SipAuthorizationRequest &request) const {
    return refreshOnChallenge_ &&
           text::toLowerCase(request.authorizationHeaderName()) == QLatin1String("authorization");
}

async::Future<std::optional<SipAuthorizationHeader>> SipTokenAuthorizationStrategy::authorize(
    SipAuthorizationRequest request) {
    return optionalHeaderFrom(
        provider_->token(SipTokenRequest(sipTokenRequestReasonFor(request.method()), false)));
}

async::Future<bool> SipTokenAuthorizationStrategy::canRespondToChallenge(SipAuthorizationRequest request,
                                                                         std::optional<QString>) {
    return async::Future<bool>::completed(canRespond(request));
}

async::Future<SipAuthorizationHeader> SipTokenAuthorizationStrategy::respondToChallenge(
    SipAuthorizationRequest request, std::optional<QString>) {
    if (!canRespond(request)) {
        return async::Future<SipAuthorizationHeader>::failed(
            SipAuthorizationException(QStringLiteral("Token authorization was rejected by the SIP server.")));
    }
    return headerFrom(provider_->token(SipTokenRequest(sipTokenRequestReasonFor(request.method()), true)));
}

}  // namespace vexo
