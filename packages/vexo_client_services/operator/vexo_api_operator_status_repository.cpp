#include "vexo_client_services/operator/vexo_api_operator_status_repository.h"

#include "platform/async/scheduler.h"
#include "platform/errors/stack_trace.h"
#include "platform/text/text.h"
#include "vexo_client_services/operator/caught_error_type.h"
#include "vexo_client_services/operator/operator_wire_mapping.h"
#include "vexo_client_services/repository_error_mapping.h"

namespace vexo {

namespace {

using ::vexo::v1alpha6::OperatorServiceGetStatusResponse;
using ::vexo::v1alpha6::OperatorServiceListQueuesResponse;
using ::vexo::v1alpha6::OperatorServiceSetStatusRequest;
using ::vexo::v1alpha6::OperatorServiceSetStatusResponse;

constexpr int postProcessingWireStatus = 2;

}  // namespace

VexoClientFailure operatorStatusMutationFailure(const std::exception_ptr &error, const QString &operation) {
    value::ValueMap details({{QStringLiteral("causeType"), value::Value(caughtErrorType(error))}});
    try {
        if (error) std::rethrow_exception(error);
    } catch (const api::ConnectException &connect) {
        if (connect.code() == api::ConnectCode::failedPrecondition) {
            QString trace = async::stackTraceOf(error);
            if (trace.isEmpty()) trace = currentStackTrace();
            return VexoClientFailure(
                QStringLiteral("operator.session_not_ready"),
                connect.message().isEmpty() ? connect.toString() : connect.message(), operation,
                VexoClientRetryClasses::operatorStatus().source(),
                {.retryability = VexoClientFailureRetryability::afterReconnect,
                 .details = std::move(details),
                 .cause = error,
                 .stackTrace = trace.isEmpty() ? std::nullopt : std::optional<QString>(trace)});
        }
    } catch (...) {
    }
    return mapRepositoryError(error, operation, VexoClientRetryClasses::operatorStatus(), false,
                              std::move(details));
}

VexoApiOperatorStatusRepository::VexoApiOperatorStatusRepository(
    async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
    async::Duration requestTimeout)
    : core_(scheduler, {.transport = transport,
                        .requestTimeout = requestTimeout,
                        .timeoutReason = QStringLiteral("Operator status request timed out."),
                        .closeReason = QStringLiteral("Operator status repository closed."),
                        .closedFailure = VexoClientClosedFailures::operatorStatus(),
                        .retryClass = VexoClientRetryClasses::operatorStatus()}),
      operators_(transport) {}

async::Future<VexoClientResult<OperatorStatusSnapshot>> VexoApiOperatorStatusRepository::loadStatus() {
    return core_.run(
        {.operation = QStringLiteral("operator.get_status"), .recheckClosedAfterResponse = false},
        [operators = operators_](api::ConnectCallOptions options) {
            return operators.getStatus({}, std::move(options));
        },
        [](const OperatorServiceGetStatusResponse &response) {
            return operatorStatusFromGetStatus(response);
        });
}

async::Future<VexoClientResult<void>> VexoApiOperatorStatusRepository::setManualStatus(
    OperatorManualStatus status, std::optional<QString> comment) {
    return writeStatus(operatorManualStatusWire(status), QStringLiteral("operator.set_manual_status"),
                       comment, {});
}

async::Future<VexoClientResult<void>> VexoApiOperatorStatusRepository::setPostProcessing(
    OperatorPostProcessingContext context) {
    QMap<QString, QString> meta;
    if (!context.callId().isEmpty()) meta.insert(QStringLiteral("postProcessingCallId"), context.callId());
    if (!context.phone().isEmpty()) meta.insert(QStringLiteral("postProcessingPhone"), context.phone());
    return writeStatus(postProcessingWireStatus, QStringLiteral("operator.set_post_processing"), std::nullopt,
                       meta);
}

async::Future<VexoClientResult<void>> VexoApiOperatorStatusRepository::writeStatus(
    int wireStatus, const QString &operation, const std::optional<QString> &comment,
    const QMap<QString, QString> &meta) {
    OperatorServiceSetStatusRequest request;
    request.set_status(static_cast<::vexo::v1alpha6::OperatorStatus>(wireStatus));
    request.set_comment(comment ? text::trim(*comment).toStdString() : std::string());
    for (auto it = meta.cbegin(); it != meta.cend(); ++it) {
        (*request.mutable_meta())[it.key().toStdString()] = it.value().toStdString();
    }
    return core_.run(
        {.operation = operation,
         .recheckClosedAfterResponse = false,
         .mapError =
             [operation](const std::exception_ptr &error) {
                 return operatorStatusMutationFailure(error, operation);
             }},
        [operators = operators_, request](api::ConnectCallOptions options) {
            return operators.setStatus(request, std::move(options));
        },
        [](const OperatorServiceSetStatusResponse &) {});
}

async::Future<VexoClientResult<OperatorQueuePostProcessingPolicy>>
VexoApiOperatorStatusRepository::loadQueuePostProcessing() {
    return core_.run(
        {.operation = QStringLiteral("operator.load_queue_post_processing"),
         .recheckClosedAfterResponse = false},
        [operators = operators_](api::ConnectCallOptions options) {
            return operators.listQueues({}, std::move(options));
        },
        [](const OperatorServiceListQueuesResponse &response) {
            return operatorPostProcessingPolicyFromListQueues(response);
        });
}

}  // namespace vexo
