#pragma once

// The form in which a URI may appear in texts and errors: scheme, host and port only. A URI
// without an authority (or with an empty host) shows only its scheme, so a SIP address of record
// never shows its user.
//
//     redactedUri(QUrl("wss://user:pw@pbx.example:8443/ws?x=1"));   // "wss://pbx.example:8443"
//     redactedUri(QUrl("sip:alice@pbx.example"));                   // "sip:<redacted>"
//     redactedUri(QUrl("alice"));                                   // "uri:<redacted>"

#include <QString>
#include <QUrl>

namespace vexo {

QString redactedUri(const QUrl &uri);

}  // namespace vexo
