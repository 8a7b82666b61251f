#pragma once

// The application's current route for the whole run. navigate() replaces it and tells the
// listeners of changes() (synchronously, inside the call) only when the new route differs; a new
// listener first gets the current route. The route stays what it was across a sign-out, so the
// router decides what the platform sees then. UI thread only.
//
//     ClientApplicationNavigationController navigation;              // "operator"/"favorites"
//     navigation.changes().listen(lifetime, [](const ClientApplicationRoute &route) { show(route); });
//     navigation.navigate(ClientApplicationRoute(u"supervisor"_s, u"departments"_s));

#include "client_application/navigation/client_application_route.h"
#include "platform/async/stream.h"
#include "platform/async/value_notifier.h"

namespace vexo {

class ClientApplicationNavigationController {
public:
    explicit ClientApplicationNavigationController(ClientApplicationRoute initial = operatorDefaultRoute())
        : route_(std::move(initial)) {}
    ClientApplicationNavigationController(const ClientApplicationNavigationController &) = delete;
    ClientApplicationNavigationController &operator=(const ClientApplicationNavigationController &) = delete;

    const ClientApplicationRoute &route() const { return route_.value(); }
    async::Stream<ClientApplicationRoute> changes() const { return route_.changes(); }

    void navigate(ClientApplicationRoute route) { route_.setValue(std::move(route)); }
    // Ends the listeners; the route stays readable and later navigation changes nothing.
    void dispose() { route_.close(); }

private:
    async::ValueNotifier<ClientApplicationRoute> route_;
};

}  // namespace vexo
