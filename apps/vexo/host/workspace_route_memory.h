#pragma once

// Remembers every route the workspace host shows, so that switching workspaces and going back
// return to the last place worth returning to. An editor (a create or edit page of the supervisor
// workspace) is never such a place: its parent page is remembered first, then the editor itself as
// not restorable. What a supervisor route is comes from a route model, by default the supervisor
// workspace's own.
//
//     WorkspaceRouteMemory memory(store);
//     memory.record(ClientApplicationRoute(u"supervisor"_s, u"tasks"_s, {u"queue"_s, u"7"_s, u"edit"_s}));
//     // recorded: ".../tasks/queue/7" to return to, then the editor, which is not

#include <memory>
#include <optional>

#include "client_application/navigation/client_application_route.h"
#include "client_application/navigation/client_workspace_navigation_store.h"

namespace vexo {

// How the supervisor workspace reads one of its routes.
class WorkspaceSupervisorRouteModel {
public:
    enum class Kind { page, create, edit };
    struct Parsed {
        Kind kind = Kind::page;
        // The route in its application form.
        ClientApplicationRoute route;
        // The page an editor belongs to; none sends it to the section's root.
        std::optional<ClientApplicationRoute> parent = {};
    };

    virtual ~WorkspaceSupervisorRouteModel() = default;
    virtual Parsed parse(const ClientApplicationRoute &route) const = 0;
};

// The supervisor workspace's routes as ClientSupervisorRoute reads them: its creators and editors
// are editors, everything else a page; each in its canonical form, with its parent where it has one.
class ClientSupervisorWorkspaceRouteModel final : public WorkspaceSupervisorRouteModel {
public:
    Parsed parse(const ClientApplicationRoute &route) const override;
};

class WorkspaceRouteMemory {
public:
    // No model: ClientSupervisorWorkspaceRouteModel.
    explicit WorkspaceRouteMemory(ClientWorkspaceNavigationStore &store,
                                  std::shared_ptr<const WorkspaceSupervisorRouteModel> model = {});

    void record(const ClientApplicationRoute &route);

private:
    ClientWorkspaceNavigationStore &store_;
    std::shared_ptr<const WorkspaceSupervisorRouteModel> model_;
};

}  // namespace vexo
