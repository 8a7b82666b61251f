#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/thrown_errors.h"
#include "vexo_calling/sip_engine/auth/digest_authorization_strategy.h"

namespace vexo {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const QString kRegisterChallenge =
    QStringLiteral("Digest realm=\"example.org\", nonce=\"n1\", qop=\"auth,auth-int\"");

SipAuthorizationRequest registerRequest(const QString &headerName = QStringLiteral("Authorization")) {
    return SipAuthorizationRequest(QStringLiteral("REGISTER"), QStringLiteral("sip:example.org"), false,
                                   headerName);
}

SipDigestAuthorizationStrategy::CnonceSource fixedCnonce(QString cnonce) {
    return [cnonce] { return cnonce; };
}

// The value of one item ("nc=00000001" -> "00000001", quoted ones unquoted) of a Digest header.
QString item(const SipAuthorizationHeader &header, const QString &name) {
    const QRegularExpression pattern(
        QStringLiteral("(?:^Digest |, )%1=(\"(?:[^\"\\\\]|\\\\.)*\"|[^,]*)").arg(name));
    const auto match = pattern.match(header.value());
    if (!match.hasMatch()) return QStringLiteral("<absent>");
    QString value = match.captured(1);
    return value.startsWith('"') ? value.mid(1, value.size() - 2) : value;
}

TEST(SipDigestAuthorization, MatchesTheWorkedExampleOfRfc2617) {
    SipDigestAuthorizationStrategy strategy(QStringLiteral("Mufasa"), QStringLiteral("Circle Of Life"),
                                            std::nullopt, fixedCnonce(QStringLiteral("0a4f113b")));
    const SipAuthorizationRequest request(QStringLiteral("GET"), QStringLiteral("/dir/index.html"), false,
                                          QStringLiteral("Authorization"));
    const auto header = strategy.respondToChallengeNow(
        request, QStringLiteral("Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
                                "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
                                "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""));
    EXPECT_EQ(header.name(), "Authorization");
    EXPECT_EQ(header.value(),
              "Digest algorithm=MD5, username=\"Mufasa\", realm=\"testrealm@host.com\", "
              "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", "
              "response=\"6629fae49393a05397450978507c4ef1\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\", "
              "qop=auth, cnonce=\"0a4f113b\", nc=00000001");
}

TEST(SipDigestAuthorization, ReproducesTheAuthorizationsKamailioAccepted) {
    for (const char *fixture : {"kamailio_digest_qop_auth.json", "kamailio_digest_no_qop.json"}) {
        SCOPED_TRACE(fixture);
        QFile file(QDir(QStringLiteral(VEXO_TEST_FILES_DIR)).filePath(QStringLiteral("data/") + fixture));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject exchange = QJsonDocument::fromJson(file.readAll()).object();
        ASSERT_EQ(exchange.value("nc").toString(), "00000001");

        SipDigestAuthorizationStrategy strategy(exchange.value("username").toString(),
                                                exchange.value("password").toString(), std::nullopt,
                                                fixedCnonce(exchange.value("cnonce").toString()));
        const SipAuthorizationRequest request(exchange.value("method").toString(),
                                              exchange.value("requestUri").toString(), false,
                                              QStringLiteral("Authorization"));
        const QString challenge = exchange.value("challenge").toString();
        EXPECT_TRUE(strategy.canRespondToChallengeNow(request, challenge));
        EXPECT_EQ(strategy.respondToChallengeNow(request, challenge).value(),
                  exchange.value("authorization").toString());
    }
}

TEST(SipDigestAuthorization, AnswersThroughCompletedFuturesAndFailsThemOnBadChallenges) {
    async::FakeScheduler scheduler;
    SipDigestAuthorizationStrategy strategy(QStringLiteral("alice"), QStringLiteral("pw"),
                                            QStringLiteral("other.org"), fixedCnonce(QStringLiteral("c")));
    auto first = strategy.authorize(registerRequest());
    auto can = strategy.canRespondToChallenge(registerRequest(), kRegisterChallenge);
    auto answer = strategy.respondToChallenge(registerRequest(), kRegisterChallenge);
    auto missing = strategy.respondToChallenge(registerRequest(), std::nullopt);
    ASSERT_TRUE(first.hasValue());
    EXPECT_EQ(first.value(), std::nullopt);
    EXPECT_EQ(async::testing::outcomeText(can),
              "SipAuthorizationException: Digest realm does not match the configured realm.");
    EXPECT_EQ(async::testing::outcomeText(answer),
              "SipAuthorizationException: Digest realm does not match the configured realm.");
    EXPECT_EQ(async::testing::outcomeText(missing),
              "SipAuthorizationException: SIP Digest challenge is missing.");
}

TEST(SipDigestAuthorization, FirstRequestCarriesNoCredentials) {
    SipDigestAuthorizationStrategy strategy(QStringLiteral("alice"), QStringLiteral("pw"), std::nullopt);
    EXPECT_EQ(strategy.authorizeNow(registerRequest()), std::nullopt);
    EXPECT_FALSE(strategy.canRespondToChallengeNow(registerRequest(), std::nullopt));
}

TEST(SipDigestAuthorization, ReusesTheChallengeWithAnIncreasingNonceCount) {
    SipDigestAuthorizationStrategy strategy(QStringLiteral("alice"), QStringLiteral("pw"), std::nullopt);
    ASSERT_TRUE(strategy.canRespondToChallengeNow(registerRequest(), kRegisterChallenge));
    const auto answer = strategy.respondToChallengeNow(registerRequest(), kRegisterChallenge);
    EXPECT_EQ(item(answer, "qop"), "auth");
    EXPECT_EQ(item(answer, "nc"), "00000001");
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("\\A[0-9a-f]{24}\\z")).match(item(answer, "cnonce")).hasMatch())
        << item(answer, "cnonce").toStdString();

    // A refresh: the cached header name is used even when the request names the other header.
    const auto refresh = strategy.authorizeNow(registerRequest(QStringLiteral("Proxy-Authorization")));
    ASSERT_TRUE(refresh.has_value());
    EXPECT_EQ(refresh->name(), "Authorization");
    EXPECT_EQ(item(*refresh, "nc"), "00000002");
    EXPECT_EQ(item(*refresh, "nonce"), "n1");
    EXPECT_NE(item(*refresh, "cnonce"), item(answer, "cnonce"));
    EXPECT_EQ(strategy.toString(),
              "SipDigestAuthorizationStrategy(username: alice, password: <redacted>, challenge: cached)");

    strategy.reset();
    EXPECT_EQ(strategy.authorizeNow(registerRequest()), std::nullopt);
    EXPECT_EQ(strategy.toString(),
              "SipDigestAuthorizationStrategy(username: alice, password: <redacted>, challenge: none)");
}

TEST(SipDigestAuthorization, RefusesARepeatedNonStaleNonce) {
    struct Case {
        const char *name;
        QString challenge;
        QString headerName;
        bool canRespond;
        const char *nextCount;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"same nonce", kRegisterChallenge, QStringLiteral("Authorization"), false, nullptr},
             {"same nonce, other header name in other case", kRegisterChallenge,
              QStringLiteral("authorization"), false, nullptr},
             {"same nonce, stale=false", kRegisterChallenge + QStringLiteral(", stale=false"),
              QStringLiteral("Authorization"), false, nullptr},
             {"same nonce, stale", kRegisterChallenge + QStringLiteral(", stale=true"),
              QStringLiteral("Authorization"), true, "00000002"},
             {"same nonce for a proxy", kRegisterChallenge, QStringLiteral("Proxy-Authorization"), true,
              "00000001"},
             {"new nonce", QStringLiteral("Digest realm=\"example.org\", nonce=\"n2\", qop=auth"),
              QStringLiteral("Authorization"), true, "00000001"},
         }) {
        SCOPED_TRACE(c.name);
        SipDigestAuthorizationStrategy strategy(QStringLiteral("alice"), QStringLiteral("pw"), std::nullopt);
        strategy.respondToChallengeNow(registerRequest(), kRegisterChallenge);
        EXPECT_EQ(strategy.canRespondToChallengeNow(registerRequest(c.headerName), c.challenge),
                  c.canRespond);
        if (c.nextCount) {
            EXPECT_EQ(item(strategy.respondToChallengeNow(registerRequest(c.headerName), c.challenge), "nc"),
                      c.nextCount);
        }
    }
}

TEST(SipDigestAuthorization, ChecksTheChallengeAgainstTheConfiguration) {
    struct Case {
        std::optional<QString> realm;
        QString challenge;
        const char *failure;
    };
    for (const Case &c : std::initializer_list<Case>{
             {QStringLiteral("other.org"), kRegisterChallenge,
              "SipAuthorizationException: Digest realm does not match the configured realm."},
             {QStringLiteral(" example.org "), kRegisterChallenge, ""},
             {std::nullopt, QStringLiteral("Digest realm=\"any\", nonce=\"n\""), ""},
             {std::nullopt, QStringLiteral("Digest realm=\"r\", nonce=\"n\", algorithm=MD5-sess"),
              "SipAuthorizationException: Unsupported Digest algorithm: MD5-sess."},
             {std::nullopt, QStringLiteral("Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256"),
              "SipAuthorizationException: Unsupported Digest algorithm: SHA-256."},
             {std::nullopt, QStringLiteral("Digest realm=\"r\", nonce=\"n\", algorithm=md5"), ""},
         }) {
        SCOPED_TRACE(c.challenge.toStdString());
        SipDigestAuthorizationStrategy strategy(QStringLiteral("alice"), QStringLiteral("pw"), c.realm);
        EXPECT_EQ(
            testing::thrownText([&] { strategy.canRespondToChallengeNow(registerRequest(), c.challenge); }),
            c.failure);
        EXPECT_EQ(
            testing::thrownText([&] { strategy.respondToChallengeNow(registerRequest(), c.challenge); }),
            c.failure);
    }
}

TEST(SipDigestAuthorization, WithoutQopUsesTheShortFormAndSendsNoQopItems) {
    int drawn = 0;
    SipDigestAuthorizationStrategy strategy(QStringLiteral("alice"), QStringLiteral("pw"), std::nullopt, [&] {
        ++drawn;
        return QStringLiteral("c");
    });
    const auto header = strategy.respondToChallengeNow(
        registerRequest(), QStringLiteral("Digest realm=\"example.org\", nonce=\"n1\", opaque=\"op\""));
    // MD5(MD5("alice:example.org:pw") ":n1:" MD5("REGISTER:sip:example.org")), computed apart.
    EXPECT_EQ(header.value(),
              "Digest algorithm=MD5, username=\"alice\", realm=\"example.org\", nonce=\"n1\", "
              "uri=\"sip:example.org\", "
              "response=\"2b8c17385c02aea37b113995d5ca6428\", opaque=\"op\"");
    EXPECT_EQ(drawn, 1);
}

TEST(SipDigestAuthorization, EscapesQuotesAndBackslashesInsideQuotedValues) {
    SipDigestAuthorizationStrategy strategy(QStringLiteral("al\"ice"), QStringLiteral("pw"), std::nullopt,
                                            fixedCnonce(QStringLiteral("c")));
    const auto header = strategy.respondToChallengeNow(
        registerRequest(), QStringLiteral("Digest realm=\"ex\\\\am\\\"ple\", nonce=\"n\\\"1\""));
    EXPECT_THAT(header.value().toStdString(), HasSubstr("username=\"al\\\"ice\", realm=\"ex\\\\am\\\"ple\", "
                                                        "nonce=\"n\\\"1\", uri="));
}

TEST(SipDigestAuthorization, RefusesBadUsernamesAndEmptyCnonces) {
    EXPECT_EQ(testing::thrownText([] {
                  SipDigestAuthorizationStrategy(QStringLiteral("  "), QStringLiteral("pw"), std::nullopt);
              }),
              "Invalid argument(s) (username): Value must not be empty.");
    EXPECT_EQ(testing::thrownText([] {
                  SipDigestAuthorizationStrategy(QStringLiteral("a\nb"), QStringLiteral("pw"), std::nullopt);
              }),
              "Invalid argument(s) (username): Value must be a single line.");
    SipDigestAuthorizationStrategy strategy(QStringLiteral(" alice "), QStringLiteral("pw"), std::nullopt,
                                            fixedCnonce(QString()));
    EXPECT_EQ(strategy.username(), "alice");
    EXPECT_EQ(
        testing::thrownText([&] { strategy.respondToChallengeNow(registerRequest(), kRegisterChallenge); }),
        "Invalid argument(s) (cnonce): Value must not be empty.");
    EXPECT_EQ(testing::thrownText([&] { strategy.respondToChallengeNow(registerRequest(), std::nullopt); }),
              "SipAuthorizationException: SIP Digest challenge is missing.");
}

TEST(SipDigestAuthorization, NoTextFormOrErrorShowsThePasswordOrTheResponse) {
    const QString password = QStringLiteral("very-secret-password");
    SipDigestAuthorizationStrategy strategy(QStringLiteral("alice"), password, QStringLiteral("example.org"),
                                            fixedCnonce(QStringLiteral("c")));
    const QString challenge = QStringLiteral(
        "Digest realm=\"example.org\", nonce=\"nonce-7f3a\", opaque=\"opaque-9c1d\", qop=auth");
    const auto header = strategy.respondToChallengeNow(registerRequest(), challenge);
    const QString response = item(header, "response");
    ASSERT_EQ(response.size(), 32);
    QStringList texts{strategy.toString(), header.toString(), SipDigestChallenge::parse(challenge).toString(),
                      testing::thrownText([&] {
                          strategy.respondToChallengeNow(registerRequest(),
                                                         QStringLiteral("Digest realm=\"x\", nonce=\"n\""));
                      }),
                      testing::thrownText([&] {
                          SipAuthorizationHeader(QStringLiteral("Authorization"), header.value() + "\r\n");
                      })};
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(text.isEmpty());
        EXPECT_THAT(text.toStdString(), Not(HasSubstr(password.toStdString())));
        EXPECT_THAT(text.toStdString(), Not(HasSubstr(response.toStdString())));
        EXPECT_THAT(text.toStdString(), Not(HasSubstr("nonce-7f3a")));
        EXPECT_THAT(text.toStdString(), Not(HasSubstr("opaque-9c1d")));
    }
    EXPECT_EQ(header.toString(), "SipAuthorizationHeader(name: Authorization, value: <redacted>)");
}

}  // namespace
}  // namespace vexo
