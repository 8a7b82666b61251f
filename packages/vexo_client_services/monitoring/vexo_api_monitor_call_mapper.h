#pragma once

// VexoApiMonitorCallMapper: a wire MonitorCall as a ClientMonitoredCall. The call id, the party
// (oneof other: userId or phone) and the campaign (oneof campaign: inboundId or outboundId) are
// trimmed and must not be empty (ArgumentError named "callId", "userId", "phone",
// "inboundCampaignId", "outboundCampaignId"); an unset oneof gives none. Queue and customer ids
// count only when not blank; created and answered only when present, in UTC.
//
//     ClientMonitoredCall call = VexoApiMonitorCallMapper::decode(response.active_call());
//
// Pure; safe from any thread.

#include "vexo/v1alpha6/monitor_service.pb.h"
#include "vexo_client_contracts/monitoring/client_monitored_call.h"

namespace vexo {

struct VexoApiMonitorCallMapper {
    static ClientMonitoredCall decode(const ::vexo::v1alpha6::MonitorCall &call);
};

}  // namespace vexo
