#pragma once

// The services session's default factory of the outbound campaigns repository: a
// VexoApiSupervisorOutboundCampaignsRepository, open, over the session's transport with the
// slot's time-out (15 s).
//
//     factories[std::size_t(VexoClientServicesSlot::supervisorOutboundCampaignsRepository)] =
//         supervisorOutboundCampaignsRepositoryFactory();
//
// Use on the scheduler's thread only.

#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {

VexoClientResourceFactory supervisorOutboundCampaignsRepositoryFactory();

}  // namespace vexo
