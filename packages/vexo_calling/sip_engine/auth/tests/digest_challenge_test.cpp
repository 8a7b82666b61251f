#include "vexo_calling/sip_engine/auth/digest_challenge.h"

#include <gtest/gtest.h>

#include "vexo_calling/sip_engine/auth/authorization.h"

namespace vexo {
namespace {

// The message of whatever parse() throws, or empty when it succeeds.
QString parseFailure(const QString &value) {
    try {
        SipDigestChallenge::parse(value);
    } catch (const SipAuthorizationException &error) {
        return QStringLiteral("SipAuthorizationException: ") + error.message();
    } catch (const ArgumentError &error) {
        return error.toString();
    }
    return {};
}

TEST(SipDigestChallenge, RefusesMalformedChallengesWithTheirMessages) {
    struct Case {
        const char *challenge;
        const char *failure;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"Basic realm=\"x\"", "SipAuthorizationException: Only SIP Digest challenges are supported."},
             {"Digest", "SipAuthorizationException: Only SIP Digest challenges are supported."},
             {"Digestrealm=\"x\", nonce=\"n\"",
              "SipAuthorizationException: Only SIP Digest challenges are supported."},
             {"Digest realm=\"x\"",
              "SipAuthorizationException: Digest challenge must contain realm and nonce."},
             {"Digest realm=\"x\", nonce=\"\"",
              "SipAuthorizationException: Digest challenge must contain realm and nonce."},
             {"Digest realm=\"x\", nonce=\"n\", qop=\"auth-int\"",
              "SipAuthorizationException: Digest challenge does not support qop=auth: auth-int."},
             {"Digest realm=\"x\", nonce=\"n\", stale=yes",
              "SipAuthorizationException: Digest stale parameter must be true or false."},
             {"Digest realm=\"x\", realm=\"y\", nonce=\"n\"",
              "SipAuthorizationException: Duplicate authorization parameter: realm."},
             {"Digest realm=\"x\", REALM=\"y\", nonce=\"n\"",
              "SipAuthorizationException: Duplicate authorization parameter: realm."},
             {"Digest realm=\"x\" nonce=\"n\"",
              "SipAuthorizationException: Expected comma between authorization parameters."},
             {"Digest realm=\"x\", nonce=\"n",
              "SipAuthorizationException: Unterminated quoted authorization parameter."},
             {"Digest realm=\"x\", nonce=\"n\\",
              "SipAuthorizationException: Unterminated quoted authorization parameter."},
             {"Digest realm", "SipAuthorizationException: Malformed authorization challenge parameter."},
             {"Digest =x, nonce=\"n\"",
              "SipAuthorizationException: Malformed authorization challenge parameter."},
             {"Digest realm x", "SipAuthorizationException: Malformed authorization challenge parameter."},
             {"   ", "Invalid argument(s) (challenge): Value must not be empty."},
             {"Digest realm=\"x\",\r\n nonce=\"n\"",
              "Invalid argument(s) (challenge): Value must be a single line."},
         }) {
        SCOPED_TRACE(c.challenge);
        EXPECT_EQ(parseFailure(QString::fromUtf8(c.challenge)), QString::fromUtf8(c.failure));
    }
}

TEST(SipDigestChallenge, ReadsNamesIgnoringCaseAndUnquotedValues) {
    const auto challenge = SipDigestChallenge::parse(QStringLiteral(
        "  DIGEST Realm=example.org ,NONCE=\"abc\",\talgorithm=md5, QOP=\" Auth-Int , AUTH \", "
        "Stale=TRUE, opaque=\"o\\\"p\"  "));
    EXPECT_EQ(challenge.realm(), "example.org");
    EXPECT_EQ(challenge.nonce(), "abc");
    EXPECT_EQ(challenge.algorithm(), "md5");
    EXPECT_EQ(challenge.qop(), QStringLiteral("auth"));
    EXPECT_EQ(challenge.stale(), true);
    EXPECT_EQ(challenge.opaque(), QStringLiteral("o\"p"));
}

TEST(SipDigestChallenge, DefaultsToMd5WithoutQopOpaqueOrStale) {
    const auto challenge = SipDigestChallenge::parse(QStringLiteral("Digest realm=\"a\\\\b\", nonce=\"n\""));
    EXPECT_EQ(challenge.realm(), "a\\b");
    EXPECT_EQ(challenge.algorithm(), "MD5");
    EXPECT_EQ(challenge.qop(), std::nullopt);
    EXPECT_EQ(challenge.opaque(), std::nullopt);
    EXPECT_EQ(challenge.stale(), std::nullopt);
}

TEST(SipDigestChallenge, TextFormHidesNonceAndOpaque) {
    const auto challenge = SipDigestChallenge::parse(QStringLiteral(
        "Digest realm=\"r\", nonce=\"secret-nonce\", opaque=\"secret-opaque\", qop=auth, stale=false"));
    EXPECT_EQ(
        challenge.toString(),
        "SipDigestChallenge(realm: r, nonce: <redacted>, algorithm: MD5, qop: auth, opaque: <redacted>, "
        "stale: false)");
}

}  // namespace
}  // namespace vexo
