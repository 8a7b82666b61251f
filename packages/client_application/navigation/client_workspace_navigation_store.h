#pragma once

// Where the user was in each workspace during one signed-in session: the last page to come back
// to on a workspace switch, the last page of each section, and a bounded back stack. The host
// records every route it shows; an editor is recorded as not restorable right after the page it
// belongs to, so switching workspaces or sections never reopens an editor, and leaving one for
// its page takes that page off the back stack again.
//
//     store.record(tasks);
//     store.record(taskEditor, /*restorable=*/false);
//     store.restoreRoute(supervisorDefaultRoute(), "supervisor");   // tasks
//
// UI thread only; dropped with the session.

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "client_application/navigation/client_application_route.h"

namespace vexo {

// What the store remembers of one visited workspace.
struct ClientWorkspaceNavigationHistory {
    ClientApplicationRoute current;
    bool currentRestorable = false;
    std::optional<ClientApplicationRoute> lastRestorable;
    QHash<QString, ClientApplicationRoute> bySection;
    QList<ClientApplicationRoute> backStack;  // oldest first
};

class ClientWorkspaceNavigationStore {
public:
    static constexpr qsizetype maxBackStack = 16;

    // Notes that `route` is shown; the sign-in route is ignored.
    void record(const ClientApplicationRoute &route, bool restorable = true);
    // The route to show on switching to `workspace`: its newest restorable route, else
    // `defaultRoute`. ArgumentError "The default route must belong to workspace <id>." when
    // `defaultRoute` is of another workspace.
    ClientApplicationRoute restoreRoute(const ClientApplicationRoute &defaultRoute,
                                        const QString &workspace) const;
    // The route to show on opening a supervisor section: its newest restorable route, else
    // `defaultRoute`. ArgumentError "The default route must belong to supervisor/<section>."
    // when `defaultRoute` is not that section's.
    ClientApplicationRoute restoreSupervisorDestination(const ClientApplicationRoute &defaultRoute,
                                                        const QString &section) const;
    // One step back in the supervisor workspace; none when its back stack is empty.
    std::optional<ClientApplicationRoute> popSupervisorRoute();

    const ClientWorkspaceNavigationHistory *history(const QString &workspace) const;

private:
    QHash<QString, ClientWorkspaceNavigationHistory> histories_;
};

}  // namespace vexo
