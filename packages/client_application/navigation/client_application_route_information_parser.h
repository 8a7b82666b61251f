#pragma once

// Reads the URI the platform hands the router into a route and writes a route back. Parsing
// checks no workspace or section (normalisation does); anything that is neither the sign-in path
// nor "/app/<workspace>/<section>[/…]" reads as the initial route.
//
//     ClientApplicationRouteInformationParser parser;
//     parser.parse(QStringLiteral("/app//operator//sos"));   // operator, sos
//     parser.parse(QStringLiteral("/app/reports"));          // the initial route

#include <QString>

#include "client_application/navigation/client_application_route.h"

namespace vexo {

class ClientApplicationRouteInformationParser {
public:
    ClientApplicationRouteInformationParser() : initialRoute_(operatorDefaultRoute()) {}

    const ClientApplicationRoute &initialRoute() const { return initialRoute_; }

    // The path is split on "/" before its segments are decoded, so an encoded "/" stays inside
    // its segment; empty segments (doubled or trailing "/") are dropped.
    ClientApplicationRoute parse(const QString &uri) const;
    // The route information the platform is told: the route's URI path.
    QString restore(const ClientApplicationRoute &route) const { return route.toUri(); }

private:
    ClientApplicationRoute initialRoute_;
};

}  // namespace vexo
