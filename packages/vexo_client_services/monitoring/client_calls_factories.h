#pragma once

// The services session's default factories of the client calls watch and the active-calls
// repository: a VexoManagedClientCallsMonitor with the default recovery policy over a new open
// VexoApiClientCallsGateway on the session's transport (the slot's time-out does not apply to a
// stream), and a VexoApiMonitorCallsRepository with the slot's time-out (15 s).
//
// Use on the scheduler's thread only.

#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {

VexoClientResourceFactory clientCallsMonitorFactory();
VexoClientResourceFactory monitorCallsRepositoryFactory();

}  // namespace vexo
