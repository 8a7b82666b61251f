#include "vexo_calling/sip_engine/auth/authorization_redaction.h"

#include <gtest/gtest.h>

namespace vexo {
namespace {

const QString kToken40 = QStringLiteral("eyJhbGciOiJSUzI1NiJ9.payload-part.Qssw5c");

const QString kRegister = QStringLiteral("REGISTER sip:example.org SIP/2.0\r\nAuthorization: Bearer ") +
                          kToken40 + QStringLiteral("\r\nX-Token: fixed-secret\r\n\r\n");

TEST(SipAuthorizationDiagnosticContext, ShowsBearerEdgesOnlyForOutgoingDynamicRegistersInMaskedMode) {
    const auto masked = CallingSipAuthorizationDiagnosticMode::maskedDynamicRegisterBearerTokenEdges;
    const SipAuthorizationDiagnosticContext context(CallingDynamicTokenCredentials(QStringLiteral("alice")),
                                                    masked);
    EXPECT_TRUE(context.bearerEdges());
    EXPECT_EQ(context.sensitiveHeaderNames(), QStringList({"Authorization", "Proxy-Authorization"}));

    const QString maskedFrame = QStringLiteral(
        "REGISTER sip:example.org SIP/2.0\r\nAuthorization: Bearer eyJhbGci...Qssw5c\r\nX-Token: "
        "fixed-secret\r\n\r\n");
    QString hiddenFrame = maskedFrame;
    hiddenFrame.replace(QStringLiteral("Bearer eyJhbGci...Qssw5c"), QStringLiteral("<redacted>"));
    QString invite = kRegister;
    invite.replace(QStringLiteral("REGISTER "), QStringLiteral("INVITE "));
    QString hiddenInvite = hiddenFrame;
    hiddenInvite.replace(QStringLiteral("REGISTER "), QStringLiteral("INVITE "));

    EXPECT_EQ(context.redactFrame(kRegister, true), maskedFrame);
    EXPECT_EQ(context.redactFrame(kRegister, false), hiddenFrame);
    EXPECT_EQ(context.redactFrame(invite, true), hiddenInvite);
    EXPECT_EQ(SipAuthorizationDiagnosticContext(CallingDynamicTokenCredentials(QStringLiteral("alice")),
                                                CallingSipAuthorizationDiagnosticMode::fullyRedacted)
                  .redactFrame(kRegister, true),
              hiddenFrame);
}

TEST(SipAuthorizationDiagnosticContext, HidesTheHeaderOfAFixedTokenAndNeverShowsItsEdges) {
    const SipAuthorizationDiagnosticContext context(
        CallingTokenCredentials(QStringLiteral("alice"), QStringLiteral("fixed-secret"),
                                QStringLiteral("X-Token"), QStringLiteral("")),
        CallingSipAuthorizationDiagnosticMode::maskedDynamicRegisterBearerTokenEdges);
    EXPECT_FALSE(context.bearerEdges());
    EXPECT_EQ(context.sensitiveHeaderNames(),
              QStringList({"Authorization", "Proxy-Authorization", "X-Token"}));
    EXPECT_EQ(context.redactFrame(kRegister, true),
              "REGISTER sip:example.org SIP/2.0\r\nAuthorization: <redacted>\r\nX-Token: <redacted>\r\n\r\n");

    const SipAuthorizationDiagnosticContext digest(
        CallingCredentials(QStringLiteral("alice"), QStringLiteral("pw")),
        CallingSipAuthorizationDiagnosticMode::maskedDynamicRegisterBearerTokenEdges);
    EXPECT_FALSE(digest.bearerEdges());
    EXPECT_EQ(digest.sensitiveHeaderNames(), QStringList({"Authorization", "Proxy-Authorization"}));
}

}  // namespace
}  // namespace vexo
