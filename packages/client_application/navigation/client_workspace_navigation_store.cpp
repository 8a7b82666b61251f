#include "client_application/navigation/client_workspace_navigation_store.h"

#include "client_application/workspace/application_access_policy.h"
#include "platform/errors/errors.h"

namespace vexo {

namespace {

void remember(ClientWorkspaceNavigationHistory &history, const ClientApplicationRoute &route) {
    history.lastRestorable = route;
    history.bySection.insert(*route.section(), route);
}

}  // namespace

void ClientWorkspaceNavigationStore::record(const ClientApplicationRoute &route, bool restorable) {
    if (!route.workspace() || !route.section()) return;
    const auto found = histories_.find(*route.workspace());
    if (found == histories_.end()) {
        ClientWorkspaceNavigationHistory history{.current = route,
                                                 .currentRestorable = restorable,
                                                 .lastRestorable = {},
                                                 .bySection = {},
                                                 .backStack = {}};
        if (restorable) remember(history, route);
        histories_.insert(*route.workspace(), std::move(history));
        return;
    }
    auto &history = *found;
    if (route == history.current) {
        if (!restorable) return;
        history.currentRestorable = true;
    } else {
        // Coming back from a page that is not remembered to the one before it is a step back.
        if (!history.currentRestorable && !history.backStack.isEmpty() && history.backStack.last() == route) {
            history.backStack.removeLast();
        }
        if (history.currentRestorable) {
            history.backStack.append(history.current);
            if (history.backStack.size() > maxBackStack) {
                history.backStack.remove(0, history.backStack.size() - maxBackStack);
            }
        }
        history.current = route;
        history.currentRestorable = restorable;
        if (!restorable) return;
    }
    remember(history, route);
}

ClientApplicationRoute ClientWorkspaceNavigationStore::restoreRoute(
    const ClientApplicationRoute &defaultRoute, const QString &workspace) const {
    if (defaultRoute.workspace() != workspace) {
        throw ArgumentError(QStringLiteral("The default route must belong to workspace %1.").arg(workspace),
                            QStringLiteral("defaultRoute"), defaultRoute.toUri());
    }
    const auto found = histories_.find(workspace);
    if (found != histories_.end() && found->lastRestorable) return *found->lastRestorable;
    return defaultRoute;
}

ClientApplicationRoute ClientWorkspaceNavigationStore::restoreSupervisorDestination(
    const ClientApplicationRoute &defaultRoute, const QString &section) const {
    const QString supervisor = QString::fromLatin1(supervisorWorkspaceId);
    if (defaultRoute.workspace() != supervisor || defaultRoute.section() != section) {
        throw ArgumentError(
            QStringLiteral("The default route must belong to %1/%2.").arg(supervisor, section),
            QStringLiteral("defaultRoute"), defaultRoute.toUri());
    }
    const auto found = histories_.find(supervisor);
    if (found != histories_.end()) {
        if (const auto remembered = found->bySection.find(section); remembered != found->bySection.end()) {
            return *remembered;
        }
    }
    return defaultRoute;
}

std::optional<ClientApplicationRoute> ClientWorkspaceNavigationStore::popSupervisorRoute() {
    const auto found = histories_.find(QString::fromLatin1(supervisorWorkspaceId));
    if (found == histories_.end() || found->backStack.isEmpty()) return std::nullopt;
    auto &history = *found;
    const auto route = history.backStack.takeLast();
    history.current = route;
    history.currentRestorable = true;
    remember(history, route);
    return route;
}

const ClientWorkspaceNavigationHistory *ClientWorkspaceNavigationStore::history(
    const QString &workspace) const {
    const auto found = histories_.find(workspace);
    return found == histories_.end() ? nullptr : &*found;
}

}  // namespace vexo
