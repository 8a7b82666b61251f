#include "vexo_client_services/operator/operator_repository_factories.h"

#include "vexo_client_services/operator/vexo_api_operator_profile_repository.h"
#include "vexo_client_services/operator/vexo_api_operator_queues_repository.h"
#include "vexo_client_services/operator/vexo_api_operator_status_repository.h"

namespace vexo {

namespace {

template <class Repository>
VexoClientResourceFactory factoryOf() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<Repository>(arguments.scheduler, arguments.transport, arguments.timeout);
    };
}

}  // namespace

VexoClientResourceFactory operatorProfileRepositoryFactory() {
    return factoryOf<VexoApiOperatorProfileRepository>();
}

VexoClientResourceFactory operatorStatusRepositoryFactory() {
    return factoryOf<VexoApiOperatorStatusRepository>();
}

VexoClientResourceFactory operatorQueuesRepositoryFactory() {
    return factoryOf<VexoApiOperatorQueuesRepository>();
}

}  // namespace vexo
