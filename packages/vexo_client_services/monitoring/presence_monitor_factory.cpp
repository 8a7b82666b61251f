#include "vexo_client_services/monitoring/presence_monitor_factory.h"

#include "vexo_client_services/monitoring/vexo_api_presence_gateway.h"
#include "vexo_client_services/monitoring/vexo_managed_presence_monitor.h"

namespace vexo {

VexoClientResourceFactory presenceMonitorFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoManagedPresenceMonitor>(
            std::make_shared<VexoApiPresenceGateway>(arguments.transport), arguments.scheduler);
    };
}

}  // namespace vexo
