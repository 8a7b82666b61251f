#include "vexo_calling/sip_engine/message/header_redaction.h"

#include <gtest/gtest.h>

namespace vexo {
namespace {

const QStringList kDefaultNames = defaultSensitiveSipHeaderNames();
const QString kToken40 = QStringLiteral("eyJhbGciOiJSUzI1NiJ9.payload-part.Qssw5c");

TEST(MaskBearerToken, ShowsOnlyTheEdgesOfLongWellFormedTokens) {
    struct Case {
        QString token;
        const char *masked;
    };
    for (const Case &c : std::initializer_list<Case>{
             {kToken40, "Bearer eyJhbGci...Qssw5c"},
             {QStringLiteral("abcdefghijklmnopqrstuvwxyz0123+/=="), "Bearer abcdefgh...23+/=="},
             {QString(32, QLatin1Char('a')), "Bearer aaaaaaaa...aaaaaa"},
             {QString(31, QLatin1Char('a')), "Bearer <redacted>"},
             {QStringLiteral("abcdefghij"), "Bearer <redacted>"},
             {QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789!"), "Bearer <redacted>"},
             {QStringLiteral("abcdefghijklmnop=rstuvwxyz0123456789"), "Bearer <redacted>"},
             {QStringLiteral("abcdefghijklmnop rstuvwxyz0123456789"), "Bearer <redacted>"},
         }) {
        SCOPED_TRACE(c.token.toStdString());
        EXPECT_EQ(maskBearerToken(c.token), c.masked);
    }
}

TEST(RedactSipAuthorizationHeaders, HidesSensitiveValuesAndKeepsEverythingElse) {
    const QString frame =
        QStringLiteral(
            "REGISTER sip:example.org SIP/2.0\r\n"
            "Via: SIP/2.0/WS a.invalid;branch=z9hG4bK1\r\n"
            "authorization :\tDigest username=\"alice\", response=\"0123456789abcdef0123456789abcdef\"\r\n"
            "PROXY-Authorization: Bearer ") +
        kToken40 +
        QStringLiteral(
            "\r\n"
            "Authorization-Info: kept\r\n"
            "X-Token: fixed-secret\r\n"
            "Content-Length: 0\r\n\r\n");
    const QString expected = QStringLiteral(
        "REGISTER sip:example.org SIP/2.0\r\n"
        "Via: SIP/2.0/WS a.invalid;branch=z9hG4bK1\r\n"
        "authorization: <redacted>\r\n"
        "PROXY-Authorization: <redacted>\r\n"
        "Authorization-Info: kept\r\n"
        "X-Token: fixed-secret\r\n"
        "Content-Length: 0\r\n\r\n");
    EXPECT_EQ(redactSipAuthorizationHeaders(frame, kDefaultNames, false), expected);
    EXPECT_EQ(redactSipAuthorizationHeaders(frame, {}, false), frame);

    QString withTokenHeader = expected;
    withTokenHeader.replace(QStringLiteral("X-Token: fixed-secret"), QStringLiteral("X-Token: <redacted>"));
    EXPECT_EQ(redactSipAuthorizationHeaders(frame, kDefaultNames + QStringList{"X-Token"}, false),
              withTokenHeader);
}

TEST(RedactSipAuthorizationHeaders, MasksOnlyBearerTokensOfAuthorizationWhenEdgesMayShow) {
    struct Case {
        QString line;
        const char *shown;
    };
    for (const Case &c : std::initializer_list<Case>{
             {QStringLiteral("Authorization: Bearer ") + kToken40, "Authorization: Bearer eyJhbGci...Qssw5c"},
             {QStringLiteral("AUTHORIZATION:bearer \t") + kToken40,
              "AUTHORIZATION: Bearer eyJhbGci...Qssw5c"},
             {QStringLiteral("Authorization: Bearer 12345678901234567890"),
              "Authorization: Bearer <redacted>"},
             {QStringLiteral("Authorization: Bearer ") + kToken40 + QStringLiteral("!"),
              "Authorization: Bearer <redacted>"},
             {QStringLiteral("Authorization: Bearer") + kToken40, "Authorization: <redacted>"},
             {QStringLiteral("Authorization: Digest response=\"") + kToken40 + '"',
              "Authorization: <redacted>"},
             {QStringLiteral("Proxy-Authorization: Bearer ") + kToken40, "Proxy-Authorization: <redacted>"},
         }) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(redactSipAuthorizationHeaders(c.line + QStringLiteral("\r\nTo: <sip:a@b>\r\n"),
                                                kDefaultNames, true),
                  QString::fromLatin1(c.shown) + QStringLiteral("\r\nTo: <sip:a@b>\r\n"));
    }
}

TEST(RedactSipAuthorizationHeaders, HidesTheFoldedContinuationOfAHiddenValue) {
    const QString frame = QStringLiteral(
                              "INVITE sip:bob@example.org SIP/2.0\r\n"
                              "Proxy-Authorization: Digest username=\"alice\",\r\n"
                              " response=\"0123456789abcdef0123456789abcdef\",\r\n"
                              "\tnc=00000001\r\n"
                              "Subject: kept,\r\n"
                              " folded too\r\n"
                              "Authorization: Bearer\r\n"
                              "  ") +
                          kToken40 + QStringLiteral("\r\n\r\n body line\r\n");
    EXPECT_EQ(redactSipAuthorizationHeaders(frame, kDefaultNames, true),
              "INVITE sip:bob@example.org SIP/2.0\r\n"
              "Proxy-Authorization: <redacted>\r\n"
              "Subject: kept,\r\n"
              " folded too\r\n"
              "Authorization: <redacted>\r\n\r\n body line\r\n");
}

// A lone CR or LF starts a line, so that nothing hides behind one; inside a hidden value it is part
// of the value, since a SIP line ends only at CR LF (a decoder reads "a\rb" as one line).
TEST(RedactSipAuthorizationHeaders, ALoneLineBreakStartsALineButDoesNotEndAHiddenValue) {
    struct Case {
        const char *text;
        const char *shown;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"Via: x\rAuthorization: secret\r\nTo: y", "Via: x\rAuthorization: <redacted>\r\nTo: y"},
             {"Via: x\nAuthorization: secret\nTo: y", "Via: x\nAuthorization: <redacted>"},
             {"Authorization: Digest a=1\rresponse=\"2\"\nnc=3\r\nTo: y",
              "Authorization: <redacted>\r\nTo: y"},
             {"Authorization: Digest a=1\rresponse=\"2\"", "Authorization: <redacted>"},
             {"Authorization: a\r\n\r\n", "Authorization: <redacted>\r\n\r\n"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(redactSipAuthorizationHeaders(QString::fromLatin1(c.text), kDefaultNames, false),
                  QString::fromLatin1(c.shown));
    }
}

// A header whose colon a peer lost still carries the value it had.
TEST(RedactSipAuthorizationHeaders, HidesTheValueOfALineWhoseColonIsMissing) {
    struct Case {
        const char *text;
        const char *shown;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"Authorization Digest response=\"2\"\r\nTo: y", "Authorization: <redacted>\r\nTo: y"},
             {"proxy-authorization\tBearer abc", "proxy-authorization: <redacted>"},
             {"Authorization Digest a,\r\n b\r\nTo: y", "Authorization: <redacted>\r\nTo: y"},
             {"Authorization \r\nTo: y", "Authorization \r\nTo: y"},
             {"Authorization\r\nTo: y", "Authorization\r\nTo: y"},
             {"AuthorizationX: v\r\nAuthorization-Info: kept",
              "AuthorizationX: v\r\nAuthorization-Info: kept"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(redactSipAuthorizationHeaders(QString::fromLatin1(c.text), kDefaultNames, false),
                  QString::fromLatin1(c.shown));
    }
}

}  // namespace
}  // namespace vexo
