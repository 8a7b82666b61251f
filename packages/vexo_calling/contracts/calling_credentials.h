#pragma once

// The three kinds of registration credentials: SIP Digest, a fixed token sent in a header of its
// own, and a bearer token fetched from the application when needed. Their text forms never show
// the password or the token.
//
//     CallingRegistrationAuthorization auth = CallingCredentials("alice", secret, QStringLiteral("pbx"));
//     toString(auth);   // "CallingCredentials(authorizationUser: alice, password: <redacted>, realm: pbx)"
//     std::get_if<CallingTokenCredentials>(&auth);

#include <QString>
#include <optional>
#include <variant>

namespace vexo {

class CallingCredentials {
public:
    // Throws ArgumentError (authorizationUser): "Authorization user must not be empty.".
    CallingCredentials(const QString &authorizationUser, QString password,
                       const std::optional<QString> &realm = std::nullopt);

    const QString &authorizationUser() const { return authorizationUser_; }
    const QString &password() const { return password_; }
    // Trimmed when present; a blank realm is the empty text, not absent.
    const std::optional<QString> &realm() const { return realm_; }

    QString toString() const;

    friend bool operator==(const CallingCredentials &, const CallingCredentials &) = default;

private:
    QString authorizationUser_;
    QString password_;
    std::optional<QString> realm_;
};

class CallingTokenCredentials {
public:
    // Checks in this order: authorization user, token, header name, scheme.
    CallingTokenCredentials(const QString &authorizationUser, QString token, const QString &headerName,
                            const QString &scheme);

    const QString &authorizationUser() const { return authorizationUser_; }
    const QString &token() const { return token_; }
    const QString &headerName() const { return headerName_; }
    const QString &scheme() const { return scheme_; }

    QString toString() const;

    friend bool operator==(const CallingTokenCredentials &, const CallingTokenCredentials &) = default;

private:
    QString authorizationUser_;
    QString token_;
    QString headerName_;
    QString scheme_;
};

class CallingDynamicTokenCredentials {
public:
    explicit CallingDynamicTokenCredentials(const QString &authorizationUser);

    const QString &authorizationUser() const { return authorizationUser_; }

    QString toString() const;

    friend bool operator==(const CallingDynamicTokenCredentials &,
                           const CallingDynamicTokenCredentials &) = default;

private:
    QString authorizationUser_;
};

using CallingRegistrationAuthorization =
    std::variant<CallingCredentials, CallingTokenCredentials, CallingDynamicTokenCredentials>;

QString toString(const CallingRegistrationAuthorization &authorization);
const QString &authorizationUserOf(const CallingRegistrationAuthorization &authorization);

}  // namespace vexo
