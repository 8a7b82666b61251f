#include "vexo_calling/sip_engine/auth/authorization_redaction.h"

namespace vexo {

SipAuthorizationDiagnosticContext::SipAuthorizationDiagnosticContext(
    const CallingRegistrationAuthorization &authorization, CallingSipAuthorizationDiagnosticMode mode)
    : sensitiveHeaderNames_(defaultSensitiveSipHeaderNames()),
      bearerEdges_(std::holds_alternative<CallingDynamicTokenCredentials>(authorization) &&
                   mode == CallingSipAuthorizationDiagnosticMode::maskedDynamicRegisterBearerTokenEdges) {
    if (const auto *token = std::get_if<CallingTokenCredentials>(&authorization)) {
        sensitiveHeaderNames_ << token->headerName();
        sensitiveHeaderNames_.removeDuplicates();
    }
}

QString SipAuthorizationDiagnosticContext::redactFrame(const QString &frame, bool outgoing) const {
    const bool showBearerEdges = bearerEdges_ && outgoing && frame.startsWith(QLatin1String("REGISTER "));
    return redactSipAuthorizationHeaders(frame, sensitiveHeaderNames_, showBearerEdges);
}

}  // namespace vexo
