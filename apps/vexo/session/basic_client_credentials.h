#pragma once

// The pure rules of a Basic sign-in: the login as the server and SIP know it (trimmed, lower-cased;
// the password is never changed), the Basic token value, the session's idle timeout and the
// principal. Pure functions.
//
//     const auto login = normalizeBasicLogin(u" Test "_s);              // "test"
//     basicAccessTokenValue(login, u"123£"_s);                          // "dGVzdDoxMjPCow=="
//     basicSessionIdleTimeout(5s, 30s);                                 // 30 s

#include <QString>
#include <optional>

#include "client_application/auth/client_auth_session.h"

namespace vexo {

QString normalizeBasicLogin(const QString &login);
// Standard Base64 with padding of the UTF-8 bytes of login, ":" and password.
QString basicAccessTokenValue(const QString &normalizedLogin, const QString &password);
// The profile's timeout when at least 10 s, else the configuration's when at least 10 s, else four
// hours; a missing value counts as too short.
Duration basicSessionIdleTimeout(std::optional<Duration> profile, std::optional<Duration> configuration);
// The profile's user id, or the normalised login without one, as both id and login.
ClientPrincipal basicPrincipal(const QString &profileUserId, const QString &normalizedLogin);

}  // namespace vexo
