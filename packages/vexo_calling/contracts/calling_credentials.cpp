#include "vexo_calling/contracts/calling_credentials.h"

#include "platform/errors/errors.h"
#include "vexo_calling/contracts/text_rules.h"

namespace vexo {
namespace {

QString checkedAuthorizationUser(const QString &authorizationUser) {
    QString trimmed = contracts_text::trimmed(authorizationUser);
    if (trimmed.isEmpty()) {
        throw ArgumentError(QStringLiteral("Authorization user must not be empty."),
                            QStringLiteral("authorizationUser"), ArgumentError::quoted(authorizationUser));
    }
    return trimmed;
}

}  // namespace

CallingCredentials::CallingCredentials(const QString &authorizationUser, QString password,
                                       const std::optional<QString> &realm)
    : authorizationUser_(checkedAuthorizationUser(authorizationUser)), password_(std::move(password)) {
    if (realm) realm_ = contracts_text::trimmed(*realm);
}

QString CallingCredentials::toString() const {
    return QStringLiteral("CallingCredentials(authorizationUser: %1, password: <redacted>, realm: %2)")
        .arg(authorizationUser_, realm_.value_or(QStringLiteral("null")));
}

CallingTokenCredentials::CallingTokenCredentials(const QString &authorizationUser, QString token,
                                                 const QString &headerName, const QString &scheme)
    : authorizationUser_(checkedAuthorizationUser(authorizationUser)), token_(std::move(token)) {
    if (token_.isEmpty() || contracts_text::hasLineBreak(token_)) {
        throw ArgumentError(QStringLiteral("Token must be a non-empty single-line value."));
    }
    headerName_ = contracts_text::trimmed(headerName);
    if (headerName_.isEmpty() || contracts_text::hasLineBreak(headerName_) || headerName_.contains(u':')) {
        throw ArgumentError(QStringLiteral("Token header name must be a valid single-line name."),
                            QStringLiteral("headerName"), ArgumentError::quoted(headerName));
    }
    if (contracts_text::hasLineBreak(scheme)) {
        throw ArgumentError(QStringLiteral("Token scheme must be a single line."), QStringLiteral("scheme"),
                            ArgumentError::quoted(scheme));
    }
    scheme_ = contracts_text::trimmed(scheme);
}

QString CallingTokenCredentials::toString() const {
    return QStringLiteral(
               "CallingTokenCredentials(authorizationUser: %1, headerName: %2, scheme: %3, token: "
               "<redacted>)")
        .arg(authorizationUser_, headerName_, scheme_);
}

CallingDynamicTokenCredentials::CallingDynamicTokenCredentials(const QString &authorizationUser)
    : authorizationUser_(checkedAuthorizationUser(authorizationUser)) {}

QString CallingDynamicTokenCredentials::toString() const {
    return QStringLiteral("CallingDynamicTokenCredentials(authorizationUser: %1)").arg(authorizationUser_);
}

QString toString(const CallingRegistrationAuthorization &authorization) {
    return std::visit([](const auto &credentials) { return credentials.toString(); }, authorization);
}

const QString &authorizationUserOf(const CallingRegistrationAuthorization &authorization) {
    return std::visit(
        [](const auto &credentials) -> const QString & { return credentials.authorizationUser(); },
        authorization);
}

}  // namespace vexo
