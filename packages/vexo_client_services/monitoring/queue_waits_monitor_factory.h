#pragma once

// The services session's default factory of the queue-waits monitor: a VexoApiQueueWaitsMonitor
// over the session's transport with the default recovery policy (the slot's time-out is not
// used: a watch has no deadline).
//
//     factories[std::size_t(VexoClientServicesSlot::queueWaitsMonitor)] = queueWaitsMonitorFactory();
//
// Use on the scheduler's thread only.

#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {

VexoClientResourceFactory queueWaitsMonitorFactory();

}  // namespace vexo
