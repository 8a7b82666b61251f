#include "apps/vexo/session/basic_client_credentials.h"

#include <gtest/gtest.h>

namespace vexo {
namespace {

using namespace std::chrono_literals;

TEST(BasicClientCredentials, TheTokenIsTheBase64OfTheNormalisedLoginAndThePasswordAsTyped) {
    struct Case {
        const char *login;
        const char *password;
        const char *normalized;
        const char *token;
    };
    for (const Case &c :
         std::initializer_list<Case>{{" Test ", "123£", "test", "dGVzdDoxMjPCow=="},
                                     {"OPERATOR1", "  ", "operator1", "b3BlcmF0b3IxOiAg"},
                                     {"оператор", "p", "оператор", "0L7Qv9C10YDQsNGC0L7RgDpw"}}) {
        SCOPED_TRACE(c.login);
        const QString login = normalizeBasicLogin(QString::fromUtf8(c.login));
        EXPECT_EQ(login, QString::fromUtf8(c.normalized));
        EXPECT_EQ(basicAccessTokenValue(login, QString::fromUtf8(c.password)), QString::fromUtf8(c.token));
    }
    EXPECT_TRUE(normalizeBasicLogin(QStringLiteral("   ")).isEmpty());
}

TEST(BasicClientCredentials, TheIdleTimeoutTakesTheFirstOfAtLeastTenSeconds) {
    struct Case {
        std::optional<Duration> profile;
        std::optional<Duration> configuration;
        Duration expected;
    };
    for (const Case &c : std::initializer_list<Case>{{5s, 30s, 30s},
                                                     {10s, 30s, 10s},
                                                     {std::nullopt, 600s, 600s},
                                                     {9s, 9s, 14400s},
                                                     {std::nullopt, std::nullopt, 14400s}}) {
        EXPECT_EQ(basicSessionIdleTimeout(c.profile, c.configuration), c.expected);
    }
}

TEST(BasicClientCredentials, ThePrincipalIsTheProfileUserOrElseTheLogin) {
    EXPECT_EQ(basicPrincipal(QStringLiteral("u-17"), QStringLiteral("test")),
              (ClientPrincipal{.id = QStringLiteral("u-17"), .login = QStringLiteral("u-17")}));
    EXPECT_EQ(basicPrincipal(QString(), QStringLiteral("test")),
              (ClientPrincipal{.id = QStringLiteral("test"), .login = QStringLiteral("test")}));
}

}  // namespace
}  // namespace vexo
