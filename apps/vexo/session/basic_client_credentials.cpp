#include "apps/vexo/session/basic_client_credentials.h"

#include <QByteArray>

namespace vexo {

namespace {

constexpr Duration shortestIdleTimeout = std::chrono::seconds(10);
constexpr Duration defaultIdleTimeout = std::chrono::seconds(14400);

}  // namespace

QString normalizeBasicLogin(const QString &login) {
    return login.trimmed().toLower();
}

QString basicAccessTokenValue(const QString &normalizedLogin, const QString &password) {
    return QString::fromLatin1((normalizedLogin + QLatin1Char(':') + password).toUtf8().toBase64());
}

Duration basicSessionIdleTimeout(std::optional<Duration> profile, std::optional<Duration> configuration) {
    if (profile && *profile >= shortestIdleTimeout) return *profile;
    if (configuration && *configuration >= shortestIdleTimeout) return *configuration;
    return defaultIdleTimeout;
}

ClientPrincipal basicPrincipal(const QString &profileUserId, const QString &normalizedLogin) {
    const QString id = profileUserId.isEmpty() ? normalizedLogin : profileUserId;
    return {.id = id, .login = id};
}

}  // namespace vexo
