#include "vexo_calling/runtime_protocol/calling_access_token.h"

#include "platform/errors/errors.h"
#include "vexo_calling/contracts/text_rules.h"

namespace vexo {

QString CallingTokenRequest::toString() const {
    return QStringLiteral("CallingTokenRequest(reason: %1, forceRefresh: %2)")
        .arg(wireName(reason_), forceRefresh_ ? QStringLiteral("true") : QStringLiteral("false"));
}

CallingAccessToken::CallingAccessToken(QString token, const QString &scheme,
                                       std::optional<DateTime> expiresAt)
    : token_(std::move(token)), scheme_(QStringLiteral("Bearer")) {
    // The token must never reach an error text, so this error carries no value.
    if (token_.isEmpty() || contracts_text::hasLineBreak(token_))
        throw ArgumentError(QStringLiteral("Token must be a non-empty single-line value."));
    if (contracts_text::trimmed(scheme).toLower() != QLatin1String("bearer"))
        throw ArgumentError(QStringLiteral("Dynamic SIP token scheme must be Bearer."));
    if (expiresAt) expiresAt_ = expiresAt->toUtc();
}

QString CallingAccessToken::toString() const {
    return QStringLiteral("CallingAccessToken(scheme: %1, token: <redacted>, expiresAt: %2)")
        .arg(scheme_, expiresAt_ ? expiresAt_->toIso8601String() : QStringLiteral("null"));
}

}  // namespace vexo
