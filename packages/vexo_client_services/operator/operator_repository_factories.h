#pragma once

// The services session's default factories of the operator repositories: each builds its
// repository, open, over the session's transport with the slot's time-out (15 s).
//
//     factories[std::size_t(VexoClientServicesSlot::operatorStatusRepository)] =
//         operatorStatusRepositoryFactory();
//
// Use on the scheduler's thread only.

#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {

VexoClientResourceFactory operatorProfileRepositoryFactory();
VexoClientResourceFactory operatorStatusRepositoryFactory();
VexoClientResourceFactory operatorQueuesRepositoryFactory();

}  // namespace vexo
