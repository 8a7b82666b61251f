#include "vexo_client_services/vexo_access_token.h"

#include "platform/errors/errors.h"

namespace vexo {

VexoAccessToken::VexoAccessToken(QString value) : value_(std::move(value)) {
    if (value_.isEmpty()) throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("value"));
}

QString VexoAccessToken::toString() const {
    return QStringLiteral("VexoAccessToken(scheme: %1, expiresAt: %2, value: <redacted>)")
        .arg(scheme_, expiresAt_ ? expiresAt_->toIso8601String() : QStringLiteral("null"));
}

}  // namespace vexo
