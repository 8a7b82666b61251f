#include "vexo_client_services/operator/vexo_api_operator_profile_repository.h"

#include "vexo_client_services/operator_profile_reading.h"

namespace vexo {

VexoApiOperatorProfileRepository::VexoApiOperatorProfileRepository(
    async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
    async::Duration requestTimeout)
    : core_(scheduler, {.transport = transport,
                        .requestTimeout = requestTimeout,
                        .timeoutReason = QStringLiteral("Operator profile request timed out."),
                        .closeReason = QStringLiteral("Operator profile repository closed."),
                        .closedFailure = VexoClientClosedFailures::operatorProfile(),
                        .retryClass = VexoClientRetryClasses::operatorReads()}),
      operators_(transport) {}

async::Future<VexoClientResult<OperatorProfile>> VexoApiOperatorProfileRepository::loadProfile() {
    return core_.run(
        {.operation = QStringLiteral("operator.load_profile")},
        [operators = operators_](api::ConnectCallOptions options) {
            return operators.getInfo({}, std::move(options));
        },
        [](const ::vexo::v1alpha6::OperatorServiceGetInfoResponse &response) {
            return operatorProfileFromGetInfo(response);
        });
}

}  // namespace vexo
