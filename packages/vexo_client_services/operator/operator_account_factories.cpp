#include "vexo_client_services/operator/operator_account_factories.h"

#include "vexo_client_services/operator/vexo_api_call_recording_access_token_provider.h"
#include "vexo_client_services/operator/vexo_api_operator_call_history_repository.h"
#include "vexo_client_services/operator/vexo_api_operator_favorites_repository.h"
#include "vexo_client_services/operator/vexo_api_operator_statistics_repository.h"
#include "vexo_client_services/operator/vexo_api_password_repository.h"

namespace vexo {

VexoClientResourceFactory operatorStatisticsRepositoryFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoApiOperatorStatisticsRepository>(arguments.scheduler, arguments.transport,
                                                                     arguments.timeout);
    };
}

VexoClientResourceFactory operatorCallHistoryRepositoryFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoApiOperatorCallHistoryRepository>(
            arguments.scheduler, arguments.transport, arguments.endpoint);
    };
}

VexoClientResourceFactory operatorFavoritesRepositoryFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoApiOperatorFavoritesRepository>(arguments.scheduler, arguments.transport,
                                                                    arguments.timeout);
    };
}

VexoClientResourceFactory passwordRepositoryFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoApiPasswordRepository>(arguments.scheduler, arguments.transport);
    };
}

VexoClientResourceFactory callRecordingAccessTokenProviderFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoApiCallRecordingAccessTokenProvider>(
            arguments.scheduler, arguments.transport, arguments.timeout);
    };
}

}  // namespace vexo
