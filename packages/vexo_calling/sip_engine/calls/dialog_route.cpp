#include "vexo_calling/sip_engine/calls/dialog_route.h"

#include <algorithm>

#include "platform/text/text.h"
#include "vexo_calling/sip_engine/message/header_values.h"
#include "vexo_calling/sip_engine/message/text.h"

namespace vexo {

SipDialogRoute resolveDialogRoute(const QString &target, const QStringList &routeSet) {
    if (routeSet.isEmpty()) return {target, {}};
    const SipNameAddressValue next = SipNameAddressValue::parse(routeSet.front());
    const bool looseRouter =
        next.parameters().hasLooseRouting() || text::toLowerCase(next.uri()).contains(QStringLiteral(";lr"));
    if (looseRouter) return {target, routeSet};
    QStringList routes = routeSet.mid(1);
    routes.append(u'<' + target + u'>');
    return {next.uri(), routes};
}

// Deliberate: a Record-Route line joining several values by commas gives one entry per value.
QStringList recordRouteSet(const SipMessage &message) {
    QStringList routes;
    for (const SipHeader &header : message.headersNamed(u"Record-Route")) {
        for (const QString &piece : splitSipHeaderList(header.value(), u',')) {
            const QString value = trimSipText(piece).toString();
            if (!value.isEmpty()) routes.append(value);
        }
    }
    std::reverse(routes.begin(), routes.end());
    return routes;
}

}  // namespace vexo
