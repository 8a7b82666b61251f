#include "client_application/settings/client_manager_agent_preferences.h"

namespace vexo {

ClientManagerAgentPreferences ClientManagerAgentPreferences::copyWith(const Changes &changes) const {
    return {.agentId = changes.agentId.value_or(agentId),
            .enabledOverride = changes.enabledOverride.applyTo(enabledOverride),
            .overridePolicyRevision = changes.overridePolicyRevision.applyTo(overridePolicyRevision)};
}

ClientManagerAgentPreferences ClientManagerAgentPreferences::applyServerPolicy(
    const ClientManagerAgentServerPolicy &policy) const {
    const bool stale = enabledOverride && overridePolicyRevision != policy.policyRevision;
    if (!policy.allowLocalOverride || stale) {
        return copyWith({.enabledOverride = std::nullopt, .overridePolicyRevision = policy.policyRevision});
    }
    return copyWith({.overridePolicyRevision = policy.policyRevision});
}

ClientManagerAgentConfiguration ClientManagerAgentConfiguration::resolve(
    const ClientManagerAgentServerPolicy &policy, const ClientManagerAgentPreferences &preferences) {
    const auto reconciled = preferences.applyServerPolicy(policy);
    const bool useOverride = policy.allowLocalOverride && reconciled.enabledOverride;
    return {.enabled = useOverride ? *reconciled.enabledOverride : policy.enabled,
            .agentId = reconciled.agentId,
            .policyRevision = policy.policyRevision,
            .locked = !policy.allowLocalOverride,
            .nats = policy.nats};
}

}  // namespace vexo
