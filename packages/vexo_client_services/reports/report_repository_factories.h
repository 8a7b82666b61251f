#pragma once

// The services session's default factories of the report repositories: the call-history v2
// repository (transport, endpoint, the slot's 120 s), the supervisor status-history repository
// (transport, 120 s) and the older supervisor call-history repository (transport and endpoint,
// neither kept).
//
//     factories[std::size_t(VexoClientServicesSlot::callHistoryV2Repository)] =
//         callHistoryV2RepositoryFactory();
//
// Use on the scheduler's thread only.

#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {

VexoClientResourceFactory callHistoryV2RepositoryFactory();
VexoClientResourceFactory supervisorStatusHistoryRepositoryFactory();
VexoClientResourceFactory supervisorCallHistoryRepositoryFactory();

}  // namespace vexo
