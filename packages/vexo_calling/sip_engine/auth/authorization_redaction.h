#pragma once

// Hiding authorization header values in SIP frame text before it becomes a diagnostic.
//
// Every line that starts with a sensitive header name keeps its name (as written) and gets
// "<redacted>" as its value; only where the caller allows it does a bearer token of an Authorization
// header show its first 8 and last 6 characters:
//
//     redactSipAuthorizationHeaders(frame, {"Authorization", "Proxy-Authorization"}, false);
//     // "Authorization: Digest username=..." -> "Authorization: <redacted>"
//     maskBearerToken(token);   // "Bearer eyJhbGci...Qssw5c" or "Bearer <redacted>"
//
// Pure functions; they never fail. When in doubt they hide more than the header value.
// SipAuthorizationDiagnosticContext picks the names and the mode for one registration:
//
//     SipAuthorizationDiagnosticContext context(configuration.authorization(), mode);
//     diagnostic.message = context.redactFrame(frameText, /*outgoing=*/true);

#include <QString>
#include <QStringList>

#include "vexo_calling/contracts/calling_credentials.h"
#include "vexo_calling/contracts/calling_diagnostic.h"

namespace vexo {

// "Bearer " + the first 8 + "..." + the last 6 characters for a token of at least 32 characters made
// only of A-Z a-z 0-9 - . _ ~ + / followed by any "="; "Bearer <redacted>" for any other.
QString maskBearerToken(const QString &token);

// The text with the values of the named headers (compared ignoring case) replaced. A CR that ends a
// line stays; the folded continuation lines of a hidden value are left out. With showBearerEdges, an Authorization value "Bearer <token>" is masked by
// maskBearerToken instead of being fully redacted.
QString redactSipAuthorizationHeaders(const QString &text, const QStringList &sensitiveNames,
                                      bool showBearerEdges);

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
