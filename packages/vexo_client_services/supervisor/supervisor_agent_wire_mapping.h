#pragma once

// The campaign agent read from the wire: one AgentStatistics under its user id becomes a
// SupervisorCampaignAgent with the key trimmed (a blank key is the agent's ArgumentError), the
// status through the agent status table, the six counters as sent (0 when unset) and the three
// durations only when sent, truncated to microseconds. The wire's last call time is not kept.
// A duration beyond what the product holds fails with the wire reader's FormatError; the request
// pattern reports either as "unexpected".
//
//     for (const auto &[key, statistics] : api::readEntries(response.agents()))
//         agents.append(supervisorCampaignAgentFromWire(key, statistics));
//
// Pure; safe from any thread.

#include <string>

#include "vexo/v1alpha6/agent.pb.h"
#include "vexo_client_contracts/supervisor/supervisor_campaign_agent.h"

namespace vexo {

SupervisorCampaignAgent supervisorCampaignAgentFromWire(const std::string &userId,
                                                        const ::vexo::v1alpha6::AgentStatistics &statistics);

}  // namespace vexo
