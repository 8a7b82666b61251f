#pragma once

// Turns any route into one the application can show: the operator's aliases ("workplace",
// "directory") replaced, an unknown section or workspace replaced by a start page, and, with the
// signed-in user's granted access, a workspace the user may not open replaced by the start page
// of the first one the user may. Supervisor routes are the supervisor route model's to
// canonicalise: the supervisor workspace lies above this package, so its model is handed in.
//
//     const ClientApplicationRouteNormalizer normalizer(ClientSupervisorRoute::normalizeApplicationRoute);
//     normalizer.normalize(route);                    // without access
//     normalizer.normalizeForAccess(route, policy);   // what the router shows

#include <functional>

#include "client_application/navigation/client_application_route.h"
#include "client_application/workspace/application_access_policy.h"

namespace vexo {

// Gives the canonical form of a route of the supervisor workspace.
using ClientSupervisorRouteNormalizer = std::function<ClientApplicationRoute(const ClientApplicationRoute &)>;

class ClientApplicationRouteNormalizer {
public:
    explicit ClientApplicationRouteNormalizer(ClientSupervisorRouteNormalizer supervisor)
        : supervisor_(std::move(supervisor)) {}

    ClientApplicationRoute normalize(const ClientApplicationRoute &route) const;
    // The normalised route when `policy` allows its workspace, else the start page of the first
    // allowed workspace in the order operator, supervisor, reports. StateError "The
    // authenticated user has no application workspace." when none is allowed.
    ClientApplicationRoute normalizeForAccess(const ClientApplicationRoute &route,
                                              const ApplicationAccessPolicy &policy) const;

private:
    ClientSupervisorRouteNormalizer supervisor_;
};

// The start page of a workspace id; "operator"/"favorites" for the sign-in route and any id
// that is not a workspace.
ClientApplicationRoute defaultRouteOfWorkspace(const std::optional<QString> &workspace);

}  // namespace vexo
