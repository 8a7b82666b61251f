#include "vexo_client_services/monitoring/client_calls_factories.h"

#include "vexo_client_services/monitoring/vexo_api_client_calls_gateway.h"
#include "vexo_client_services/monitoring/vexo_api_monitor_calls_repository.h"
#include "vexo_client_services/monitoring/vexo_managed_client_calls_monitor.h"

namespace vexo {

VexoClientResourceFactory clientCallsMonitorFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoManagedClientCallsMonitor>(
            std::make_shared<VexoApiClientCallsGateway>(arguments.transport), arguments.scheduler);
    };
}

VexoClientResourceFactory monitorCallsRepositoryFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoApiMonitorCallsRepository>(arguments.scheduler, arguments.transport,
                                                               arguments.timeout);
    };
}

}  // namespace vexo
