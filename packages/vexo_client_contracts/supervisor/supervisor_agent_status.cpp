#include "vexo_client_contracts/supervisor/supervisor_agent_status.h"

#include <cstddef>

namespace vexo {

SupervisorAgentStatus supervisorAgentStatusFromAgentWire(int number) {
    // 0 is the wire's unset value and reads as unspecified like any number the table lacks.
    for (std::size_t i = 1; i < supervisorAgentStatusAgentWireNumbers.size(); ++i) {
        if (supervisorAgentStatusAgentWireNumbers[i] == number) return static_cast<SupervisorAgentStatus>(i);
    }
    return SupervisorAgentStatus::unspecified;
}

}  // namespace vexo
