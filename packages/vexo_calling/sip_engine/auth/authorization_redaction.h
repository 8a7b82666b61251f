#pragma once

// What one registration hides in its SIP frame diagnostics (the redaction itself is
// message/header_redaction.h). SipAuthorizationDiagnosticContext picks the names and the mode:
//
//     SipAuthorizationDiagnosticContext context(configuration.authorization(), mode);
//     diagnostic.message = context.redactFrame(frameText, /*outgoing=*/true);

#include <QString>
#include <QStringList>

#include "vexo_calling/contracts/calling_credentials.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_calling/sip_engine/message/header_redaction.h"

namespace vexo {

// What one registration hides in its SIP frame diagnostics: Authorization, Proxy-Authorization and
// the header of a fixed token; bearer edges only for dynamic tokens in the masked mode.
class SipAuthorizationDiagnosticContext {
public:
    SipAuthorizationDiagnosticContext(const CallingRegistrationAuthorization &authorization,
                                      CallingSipAuthorizationDiagnosticMode mode);

    const QStringList &sensitiveHeaderNames() const { return sensitiveHeaderNames_; }
    bool bearerEdges() const { return bearerEdges_; }

    // The frame as a diagnostic may show it; edges of a bearer token show only in an outgoing REGISTER.
    QString redactFrame(const QString &frame, bool outgoing) const;

private:
    QStringList sensitiveHeaderNames_;
    bool bearerEdges_;
};

}  // namespace vexo
