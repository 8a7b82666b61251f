#include "vexo_client_services/reports/report_repository_factories.h"

#include "vexo_client_services/reports/vexo_api_call_history_v2_repository.h"
#include "vexo_client_services/reports/vexo_api_supervisor_call_history_repository.h"
#include "vexo_client_services/reports/vexo_api_supervisor_status_history_repository.h"

namespace vexo {

VexoClientResourceFactory callHistoryV2RepositoryFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoApiCallHistoryV2Repository>(arguments.scheduler, arguments.transport,
                                                                arguments.endpoint, arguments.timeout);
    };
}

VexoClientResourceFactory supervisorStatusHistoryRepositoryFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoApiSupervisorStatusHistoryRepository>(
            arguments.scheduler, arguments.transport, arguments.timeout);
    };
}

VexoClientResourceFactory supervisorCallHistoryRepositoryFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoApiSupervisorCallHistoryRepository>(arguments.transport,
                                                                        arguments.endpoint);
    };
}

}  // namespace vexo
