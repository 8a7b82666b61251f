#include "vexo_client_services/operator/vexo_api_operator_statistics_repository.h"

#include "vexo_client_services/operator/operator_history_wire_mapping.h"

namespace vexo {

VexoApiOperatorStatisticsRepository::VexoApiOperatorStatisticsRepository(
    async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
    async::Duration requestTimeout)
    : core_(scheduler, {.transport = transport,
                        .requestTimeout = requestTimeout,
                        .timeoutReason = QStringLiteral("Operator statistics request timed out."),
                        .closeReason = QStringLiteral("Operator statistics repository closed."),
                        .closedFailure = VexoClientClosedFailures::operatorStatistics(),
                        .retryClass = VexoClientRetryClasses::operatorReads()}),
      operators_(transport) {}

async::Future<VexoClientResult<OperatorStatisticsSnapshot>> VexoApiOperatorStatisticsRepository::load(
    OperatorStatisticsInterval interval) {
    return core_.run(
        {.operation = QStringLiteral("operator.statistics.list"),
         .refusedStreamRetry = true,
         .recheckClosedAfterResponse = false},
        [operators = operators_, request = operatorListStatsRequest(interval)](
            api::ConnectCallOptions options) { return operators.listStats(request, std::move(options)); },
        [](const ::vexo::v1alpha6::OperatorServiceListStatsResponse &response) {
            return operatorStatisticsFromListStats(response);
        });
}

}  // namespace vexo
