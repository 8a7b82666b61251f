#pragma once

// The services session's default factory of the tasks repository: a
// VexoApiSupervisorTasksRepository, open, over the session's transport with the slot's time-out
// (15 s).
//
//     factories[std::size_t(VexoClientServicesSlot::supervisorTasksRepository)] =
//         supervisorTasksRepositoryFactory();
//
// Use on the scheduler's thread only.

#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {

VexoClientResourceFactory supervisorTasksRepositoryFactory();

}  // namespace vexo
