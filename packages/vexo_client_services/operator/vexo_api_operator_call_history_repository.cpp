#include "vexo_client_services/operator/vexo_api_operator_call_history_repository.h"

#include "vexo_client_services/operator/operator_history_wire_mapping.h"
#include "vexo_client_services/repository_error_mapping.h"

namespace vexo {

namespace {

using ::vexo::v1alpha6::OperatorServiceListCallsRequest;
using ::vexo::v1alpha6::OperatorServiceListCallsResponse;

const QString listOperation = QStringLiteral("operator.call_history.list");

}  // namespace

VexoApiOperatorCallHistoryRepository::VexoApiOperatorCallHistoryRepository(
    async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport, QUrl endpoint)
    : core_(std::make_shared<VexoRepositoryCore>(
          scheduler,
          // No time-out: the loads never make a deadline signal.
          VexoRepositoryConfig{.transport = transport,
                               .requestTimeout = async::Duration::zero(),
                               .timeoutReason = {},
                               .closeReason = QStringLiteral("Operator call history repository closed."),
                               .closedFailure = VexoClientClosedFailures::operatorCallHistory(),
                               .retryClass = VexoClientRetryClasses::operatorReads()})),
      operators_(transport),
      endpoint_(std::move(endpoint)) {}

async::Future<VexoClientResult<OperatorCallHistoryChunk>> VexoApiOperatorCallHistoryRepository::load(
    OperatorCallHistoryFilter filter) {
    return fetch(core_, operators_, operatorListCallsRequest(filter));
}

async::Future<VexoClientResult<OperatorCallHistoryChunk>> VexoApiOperatorCallHistoryRepository::fetch(
    std::shared_ptr<VexoRepositoryCore> core, api::OperatorServiceClient operators,
    OperatorServiceListCallsRequest request) {
    if (core->isClosed()) co_return VexoClientFailureResult(core->closedFailure());
    std::exception_ptr error;
    try {
        // No deadline: a child of the root signal alone, so a load ends by its answer, an error or
        // close. The call is made outside the await (this compiler mishandles temporaries inside
        // one).
        async::CancellationSignal signal = async::CancellationSignal::childOf(core->cancellation());
        api::ConnectCallOptions options;
        options.signal = signal;
        async::Future<OperatorServiceListCallsResponse> call =
            operators.listCalls(request, std::move(options));
        std::optional<OperatorServiceListCallsResponse> response;
        std::exception_ptr callError;
        try {
            response.emplace(co_await std::move(call));
        } catch (...) {
            callError = std::current_exception();
        }
        // The call is over: firing its own signal lets go of what the call hung on it, which the
        // root signal would otherwise keep for the repository's life.
        signal.cancel();
        if (callError) std::rethrow_exception(callError);
        if (core->isClosed()) co_return VexoClientFailureResult(core->closedFailure());
        co_return VexoClientSuccess<OperatorCallHistoryChunk>(operatorCallHistoryFromListCalls(*response));
    } catch (...) {
        error = std::current_exception();
    }
    if (core->isClosed()) co_return VexoClientFailureResult(core->closedFailure());
    co_return VexoClientFailureResult(
        mapRepositoryError(error, listOperation, VexoClientRetryClasses::operatorReads()));
}

VexoClientResult<OperatorCallRecording> VexoApiOperatorCallHistoryRepository::recordingFor(
    qint64 callId) const {
    if (callId < 1) {
        return VexoClientFailureResult(VexoClientFailure(
            QStringLiteral("operator.invalid_call_id"), QStringLiteral("Call recording ID must be positive."),
            QStringLiteral("operator.call_history.recording"), QStringLiteral("operator")));
    }
    // Only the endpoint's origin: its path (an API prefix), query, fragment and any user
    // information stay out of the recording's address.
    QUrl url;
    url.setScheme(endpoint_.scheme());
    url.setHost(endpoint_.host());
    url.setPort(endpoint_.port());
    url.setPath(QStringLiteral("/records/") + QString::number(callId));
    return VexoClientSuccess<OperatorCallRecording>(OperatorCallRecording{.id = callId, .url = url});
}

}  // namespace vexo
