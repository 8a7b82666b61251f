#include "vexo_client_services/supervisor/supervisor_agent_wire_mapping.h"

#include "vexo_api/proto/wire_time.h"

namespace vexo {

SupervisorCampaignAgent supervisorCampaignAgentFromWire(const std::string &userId,
                                                        const ::vexo::v1alpha6::AgentStatistics &statistics) {
    return SupervisorCampaignAgent({
        .userId = QString::fromStdString(userId),
        .status = supervisorAgentStatusFromAgentWire(static_cast<int>(statistics.status())),
        .callsSuccessful = statistics.calls_successful(),
        .callsUnsuccessful = statistics.calls_unsuccessful(),
        .callsCanceled = statistics.calls_canceled(),
        .callsShort = statistics.calls_short(),
        .callsTransferCompleted = statistics.calls_transfer_completed(),
        .callsTransferAccepted = statistics.calls_transfer_accepted(),
        .durationTotal = api::presentDuration(statistics.has_duration_total(), statistics.duration_total()),
        .durationP90 = api::presentDuration(statistics.has_duration_p90(), statistics.duration_p90()),
        .waitingMedian = api::presentDuration(statistics.has_waiting_median(), statistics.waiting_median()),
    });
}

}  // namespace vexo
