#include "apps/vexo/host/workspace_route_memory.h"

#include <utility>

namespace vexo {

using namespace Qt::Literals::StringLiterals;

WorkspaceRouteMemory::WorkspaceRouteMemory(ClientWorkspaceNavigationStore &store,
                                           std::shared_ptr<const WorkspaceSupervisorRouteModel> model)
    : store_(store), model_(model ? std::move(model) : std::make_shared<const PlainSupervisorRouteModel>()) {}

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
