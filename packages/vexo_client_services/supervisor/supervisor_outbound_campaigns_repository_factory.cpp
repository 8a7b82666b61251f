#include "vexo_client_services/supervisor/supervisor_outbound_campaigns_repository_factory.h"

#include "vexo_client_services/supervisor/vexo_api_supervisor_outbound_campaigns_repository.h"

namespace vexo {

VexoClientResourceFactory supervisorOutboundCampaignsRepositoryFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoApiSupervisorOutboundCampaignsRepository>(arguments.scheduler, arguments.transport,
                                                                              arguments.timeout);
    };
}

}  // namespace vexo
