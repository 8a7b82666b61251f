#include "vexo_client_services/monitoring/queue_waits_monitor_factory.h"

#include "vexo_client_services/monitoring/vexo_api_queue_waits_monitor.h"

namespace vexo {

VexoClientResourceFactory queueWaitsMonitorFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoApiQueueWaitsMonitor>(arguments.scheduler, arguments.transport);
    };
}

}  // namespace vexo
