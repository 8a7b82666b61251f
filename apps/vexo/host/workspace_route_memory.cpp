#include "apps/vexo/host/workspace_route_memory.h"

#include <utility>

#include "client_supervisor/navigation/client_supervisor_route.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

WorkspaceSupervisorRouteModel::Parsed ClientSupervisorWorkspaceRouteModel::parse(
    const ClientApplicationRoute &route) const {
    const auto parsed = ClientSupervisorRoute::fromApplicationRoute(route);
    Kind kind = Kind::page;
    if (parsed.kind() == ClientSupervisorRouteKind::create) kind = Kind::create;
    if (parsed.kind() == ClientSupervisorRouteKind::edit) kind = Kind::edit;
    std::optional<ClientApplicationRoute> parent;
    if (const auto up = parsed.parent()) parent = up->toApplicationRoute();
    return {kind, parsed.toApplicationRoute(), std::move(parent)};
}

WorkspaceRouteMemory::WorkspaceRouteMemory(ClientWorkspaceNavigationStore &store,
                                           std::shared_ptr<const WorkspaceSupervisorRouteModel> model)
    : store_(store),
      model_(model ? std::move(model) : std::make_shared<const ClientSupervisorWorkspaceRouteModel>()) {}

void WorkspaceRouteMemory::record(const ClientApplicationRoute &route) {
    if (route.workspace() != u"supervisor"_s) {
        store_.record(route);
        return;
    }
    const auto parsed = model_->parse(route);
    if (parsed.kind == WorkspaceSupervisorRouteModel::Kind::page) {
        store_.record(parsed.route);
        return;
    }
    const auto parent =
        parsed.parent.value_or(ClientApplicationRoute(u"supervisor"_s, route.section().value_or(QString())));
    store_.record(parent);
    store_.record(parsed.route, /*restorable=*/false);
}

}  // namespace vexo
