#pragma once

// The services session's default factory of the presence monitor: a VexoManagedPresenceMonitor
// with the default recovery policy over a new open VexoApiPresenceGateway on the session's
// transport (the slot's time-out does not apply to a stream). A production caller passes its own
// (open()'s presenceMonitorFactory) with the policy from the configuration.
//
// Use on the scheduler's thread only.

#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {

VexoClientResourceFactory presenceMonitorFactory();

}  // namespace vexo
