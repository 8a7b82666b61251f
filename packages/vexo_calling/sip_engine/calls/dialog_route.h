#pragma once

// Where a request inside a dialog goes: its Request-URI and Route headers, from the remote target
// and the route set learnt from the Record-Route headers of the dialog's 2xx (RFC 3261 §12.2.1.1).
// A loose router first in the route set (";lr") leaves the target as the Request-URI; a strict one
// becomes the Request-URI itself and the target moves to the end of the Route headers.
//
//     SipDialogRoute route = resolveDialogRoute("sip:bob@10.0.0.2", {"<sip:proxy.example.org;lr>"});
//     route.requestUri;   // "sip:bob@10.0.0.2"
//     route.routes;       // {"<sip:proxy.example.org;lr>"}
//
// Pure functions over values; usable from any thread.

#include <QString>
#include <QStringList>

#include "vexo_calling/sip_engine/message/message.h"

namespace vexo {

struct SipDialogRoute {
    QString requestUri;
    QStringList routes;  // Route header values, in order
    friend bool operator==(const SipDialogRoute &, const SipDialogRoute &) = default;
};

// Throws SipHeaderValueParseException when the first route entry is no address.
SipDialogRoute resolveDialogRoute(const QString &target, const QStringList &routeSet);

// The route set of the message that makes a dialog: its Record-Route values, last first. A line may
// carry several values joined by commas (RFC 3261 §7.3.1; SIPp writes the route set it echoes so),
// and each of them is an entry of its own.
QStringList recordRouteSet(const SipMessage &message);

}  // namespace vexo
