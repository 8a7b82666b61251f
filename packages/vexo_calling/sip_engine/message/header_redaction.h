#pragma once

// Hiding the values of credential-carrying headers in SIP text: frame diagnostics, and the lines the
// decoder quotes in its errors.
//
// Every line that starts with a sensitive header name keeps its name (as written) and gets
// "<redacted>" as its value; only where the caller allows it does a bearer token of an Authorization
// header show its first 8 and last 6 characters:
//
//     redactSipAuthorizationHeaders(frame, defaultSensitiveSipHeaderNames(), false);
//     // "Authorization: Digest username=..." -> "Authorization: <redacted>"
//     maskBearerToken(token);   // "Bearer eyJhbGci...Qssw5c" or "Bearer <redacted>"
//
// Pure functions; they never fail. When in doubt they hide more than the header value. Which names
// one registration hides, and whether bearer edges may show, is auth/authorization_redaction.h.

#include <QString>
#include <QStringList>

namespace vexo {

// Authorization and Proxy-Authorization, the headers that carry credentials whatever the
// configuration.
const QStringList &defaultSensitiveSipHeaderNames();

// "Bearer " + the first 8 + "..." + the last 6 characters for a token of at least 32 characters made
// only of A-Z a-z 0-9 - . _ ~ + / followed by any "="; "Bearer <redacted>" for any other.
QString maskBearerToken(const QString &token);

// The text with the values of the named headers (compared ignoring case) replaced. A CR that ends a
// line stays; the folded continuation lines of a hidden value are left out. With showBearerEdges, an
// Authorization value "Bearer <token>" is masked by maskBearerToken instead of being fully redacted.
QString redactSipAuthorizationHeaders(const QString &text, const QStringList &sensitiveNames,
                                      bool showBearerEdges);

}  // namespace vexo
