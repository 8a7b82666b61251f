#include "client_application/update/application_update_access_policy.h"

namespace vexo {

ApplicationUpdateAccessPolicy ApplicationUpdateAccessPolicy::create(
    const ClientUpdateConfiguration &configuration, qint64 revision,
    const ClientApplicationVersion &applicationVersion, const ApplicationAccessPolicy &accessPolicy) {
    std::map<ClientUpdateWorkspace, ClientUpdateDecision> decisions;
    // Decides a workspace the profile allows and tells whether it stays open.
    const auto stays = [&](bool allowed, ClientUpdateWorkspace workspace) {
        if (!allowed) return false;
        const auto decision =
            ClientUpdatePolicyEvaluator::decide(configuration, applicationVersion, workspace);
        decisions.emplace(workspace, decision);
        return decision.kind != ClientUpdateDecisionKind::block;
    };
    const bool operator_ = stays(accessPolicy.operator_(), ClientUpdateWorkspace::operator_);
    const bool supervisor = stays(accessPolicy.supervisor(), ClientUpdateWorkspace::supervisor);
    const bool reports = stays(accessPolicy.reports(), ClientUpdateWorkspace::reports);
    return {.configurationRevision = revision,
            .accessPolicy = ApplicationAccessPolicy(operator_, supervisor, reports),
            .decisions = std::move(decisions)};
}

}  // namespace vexo
