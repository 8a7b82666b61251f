#pragma once

// The two values of the dynamic token exchange: what the SIP worker asks the application for, and
// the bearer token it gets back. Neither text form shows the token.
//
//     CallingTokenRequest request(CallingTokenRequestReason::registration, false);
//     CallingAccessToken token(value, QStringLiteral("bearer "));   // scheme stored as "Bearer"
//     token.toString();   // "CallingAccessToken(scheme: Bearer, token: <redacted>, expiresAt: null)"
//
// Immutable values; copies may be read on any thread.

#include <QString>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

// Why the worker needs a token.
enum class CallingTokenRequestReason { registration, call, message };

template <>
struct EnumNames<CallingTokenRequestReason> {
    static constexpr std::string_view type = "CallingTokenRequestReason";
    static constexpr std::array<std::string_view, 3> values{"registration", "call", "message"};
};

class CallingTokenRequest {
public:
    CallingTokenRequest(CallingTokenRequestReason reason, bool forceRefresh)
        : reason_(reason), forceRefresh_(forceRefresh) {}

    CallingTokenRequestReason reason() const { return reason_; }
    bool forceRefresh() const { return forceRefresh_; }
    // "CallingTokenRequest(reason: call, forceRefresh: true)"
    QString toString() const;

    friend bool operator==(const CallingTokenRequest &, const CallingTokenRequest &) = default;

private:
    CallingTokenRequestReason reason_;
    bool forceRefresh_;
};

class CallingAccessToken {
public:
    // Throws ArgumentError "Token must be a non-empty single-line value." (carrying neither a name
    // nor the token), then "Dynamic SIP token scheme must be Bearer." unless the trimmed scheme is
    // bearer in any letter case. The token is kept untrimmed; the expiry is read in UTC.
    CallingAccessToken(QString token, const QString &scheme,
                       std::optional<DateTime> expiresAt = std::nullopt);

    const QString &token() const { return token_; }
    const QString &scheme() const { return scheme_; }  // always "Bearer"
    const std::optional<DateTime> &expiresAt() const { return expiresAt_; }

    // "CallingAccessToken(scheme: Bearer, token: <redacted>, expiresAt: <ISO-8601 or null>)"
    QString toString() const;

    friend bool operator==(const CallingAccessToken &, const CallingAccessToken &) = default;

private:
    QString token_;
    QString scheme_;
    std::optional<DateTime> expiresAt_;
};

}  // namespace vexo
