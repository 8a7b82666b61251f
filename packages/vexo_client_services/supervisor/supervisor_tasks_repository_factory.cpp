#include "vexo_client_services/supervisor/supervisor_tasks_repository_factory.h"

#include "vexo_client_services/supervisor/vexo_api_supervisor_tasks_repository.h"

namespace vexo {

VexoClientResourceFactory supervisorTasksRepositoryFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoApiSupervisorTasksRepository>(arguments.scheduler, arguments.transport,
                                                                  arguments.timeout);
    };
}

}  // namespace vexo
