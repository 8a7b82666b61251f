#pragma once

// SupervisorAgentStatus: the state of an agent in a task, group number or campaign. The campaign
// agents' wire status (vexo.v1alpha6.AgentStatus) reads through one table: ACTIVE, PAUSED, OFFLINE
// and NOT_IN_TASK to their values, 0 and every number the table lacks to `unspecified`.
//
//     supervisorAgentStatusFromAgentWire(4);                   // SupervisorAgentStatus::notInTask
//     clientEnumText(SupervisorAgentStatus::paused);           // "SupervisorAgentStatus.paused"
//
// Pure functions, safe from any thread.

#include <array>
#include <string_view>

#include "vexo_client_contracts/client_enum_text.h"

namespace vexo {

enum class SupervisorAgentStatus { unspecified, active, paused, notInTask, offline };

template <>
struct ClientEnumNames<SupervisorAgentStatus> {
    static constexpr std::string_view type = "SupervisorAgentStatus";
    static constexpr std::array<std::string_view, 5> values{"unspecified", "active", "paused", "notInTask",
                                                            "offline"};
};

// The AgentStatus wire number of each status, in declaration order (unspecified is the wire's 0).
inline constexpr std::array<int, 5> supervisorAgentStatusAgentWireNumbers{0, 1, 2, 4, 3};

SupervisorAgentStatus supervisorAgentStatusFromAgentWire(int number);

}  // namespace vexo
