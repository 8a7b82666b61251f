#pragma once

// NextApplicationRouterDelegate keeps the application's route in step with the sign-in state and
// builds the one page of the window. The user counts as signed in when the coordinator's snapshot is
// authenticated with a session.
//   - A route given while nobody is signed in is kept and opened, normalised, right after the next
//     sign-in; without one, a sign-in that finds the sign-in route opens the default start page.
//   - currentConfiguration() is the normalised current route while signed in, else the sign-in
//     route; reports() tells it after every change of the sign-in state or the route.
//   - popRoute() is the system's back request. The shown page is asked first (onBackRequest): when
//     it takes the request (an editor runs its own leave flow), no route changes and the answer is
//     true. Otherwise from any page other than the default start page it returns there and answers
//     true; there (or signed out) it answers false and changes nothing. Nothing on the desktop sends
//     one today.
//   - build() gives the page "client-application-root", without transition, whose content the
//     session-gate builder makes; the page stays for the whole run.
// Everything runs on the UI thread; dispose() ends both bindings.
//
//     NextApplicationRouterDelegate router({.coordinator = &coordinator, .navigation = &navigation,
//         .normalizeRoute = normalize, .buildSessionGate = gate});
//     router.setNewRoutePath(parser.initialRoute());
//     window.setCentralWidget(router.build());

#include <QWidget>
#include <functional>

#include "apps/vexo/navigation/client_application_navigation_controller.h"
#include "client_application/auth/client_auth_coordinator.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"

namespace vexo {

class NextApplicationRouterDelegate {
public:
    static inline const QString pageKey = QStringLiteral("client-application-root");

    struct Props {
        ClientAuthCoordinator *coordinator = nullptr;
        ClientApplicationNavigationController *navigation = nullptr;
        std::function<ClientApplicationRoute(const ClientApplicationRoute &)> normalizeRoute = {};
        // The session gate around the signed-in content, made once for the page.
        std::function<QWidget *(QWidget *parent)> buildSessionGate = {};
        // Asked first on a back request while signed in: whether the shown page took it.
        std::function<bool()> onBackRequest = {};
    };

    explicit NextApplicationRouterDelegate(Props props);
    NextApplicationRouterDelegate(const NextApplicationRouterDelegate &) = delete;
    NextApplicationRouterDelegate &operator=(const NextApplicationRouterDelegate &) = delete;
    ~NextApplicationRouterDelegate();

    ClientApplicationRoute currentConfiguration() const;
    // Also the platform's initial route and a restored one.
    void setNewRoutePath(const ClientApplicationRoute &route);
    bool popRoute();
    // Asks for a route on behalf of the signed-in application: a new entry of the route history.
    void navigate(const ClientApplicationRoute &route);
    QWidget *build(QWidget *parent = nullptr);
    void dispose();

    const std::optional<ClientApplicationRoute> &pendingRoute() const { return pendingRoute_; }
    // Whether the latest change came from navigate() (a new history entry) rather than a platform
    // request or the sign-in state.
    bool isNavigation() const { return navigation_; }
    async::Stream<ClientApplicationRoute> reports() const { return reports_.stream(); }

private:
    bool isSignedIn() const;
    void handleStateChanged();
    void navigateNormalized(const ClientApplicationRoute &route);

    Props props_;
    std::optional<ClientApplicationRoute> pendingRoute_;
    bool navigation_ = false;
    bool disposed_ = false;
    async::StreamController<ClientApplicationRoute> reports_{async::Delivery::synchronous};
    async::Lifetime lifetime_;
};

}  // namespace vexo
