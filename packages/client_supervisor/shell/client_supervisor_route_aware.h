#pragma once

// What a supervisor page implements when it stays on screen across routes: the shell keeps a page
// while the page key of the route stays the same (every route of the departments section shares
// one) and hands it each new route through setRoute instead of building it again. A wrapper around
// a page passes the route on to what it wraps.
//
//     class DepartmentsPage : public QWidget, public ClientSupervisorRouteAware {
//         void setRoute(const ClientSupervisorRoute &route) override { show(route.id()); }
//     };

#include "client_supervisor/navigation/client_supervisor_route.h"

namespace vexo {

class ClientSupervisorRouteAware {
public:
    virtual ~ClientSupervisorRouteAware() = default;
    virtual void setRoute(const ClientSupervisorRoute &route) = 0;
};

}  // namespace vexo
