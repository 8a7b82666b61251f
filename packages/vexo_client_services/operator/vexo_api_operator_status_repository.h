#pragma once

// VexoApiOperatorStatusRepository: the work status over the operator service's GetStatus,
// SetStatus and ListQueues, on the common request pattern (vexo_repository_core.h) with these
// choices: no refused-stream retry; no closed check after an answer (an answer that arrives after
// close is still delivered); errors mapped in the status class, where permission_denied is
// retryable after reconnect (a call cancelled by close ends as "operator.canceled").
//   - setManualStatus and setPostProcessing share one write: SetStatus with the wire status, the
//     comment trimmed ("" when none) and the meta map. Its failures come from
//     operatorStatusMutationFailure: failed_precondition reads as "operator.session_not_ready"
//     (retryable after reconnect), the rest as the status class maps them, each with the caught
//     error's class under "causeType", the error as cause and its stack.
//   - setPostProcessing sends post-processing (2) with "postProcessingCallId" and
//     "postProcessingPhone", each only when not empty.
//   - loadQueuePostProcessing reads the queues that carry a post-processing time.
// Writes are not serialised here.
//
//     VexoApiOperatorStatusRepository status(scheduler, transport, 15s);
//     co_await status.setManualStatus(OperatorManualStatus::onBreak, QStringLiteral(" Lunch "));
//
// Use on the scheduler's thread only.

#include <QMap>
#include <memory>

#include "vexo_api/connect/connect_services.h"
#include "vexo_client_contracts/operator/operator_status_repository.h"
#include "vexo_client_services/vexo_repository_core.h"

namespace vexo {

// The status write's failure for an error caught during `operation`.
VexoClientFailure operatorStatusMutationFailure(const std::exception_ptr &error, const QString &operation);

class VexoApiOperatorStatusRepository : public OperatorStatusRepository {
public:
    VexoApiOperatorStatusRepository(async::Scheduler &scheduler,
                                    std::shared_ptr<api::ConnectCallTransport> transport,
                                    async::Duration requestTimeout);

    async::Future<VexoClientResult<OperatorStatusSnapshot>> loadStatus() override;
    async::Future<VexoClientResult<void>> setManualStatus(OperatorManualStatus status,
                                                          std::optional<QString> comment = {}) override;
    async::Future<VexoClientResult<void>> setPostProcessing(OperatorPostProcessingContext context) override;
    async::Future<VexoClientResult<OperatorQueuePostProcessingPolicy>> loadQueuePostProcessing() override;

    async::Future<void> close() override { return core_.close(); }
    bool isClosed() const { return core_.isClosed(); }

private:
    async::Future<VexoClientResult<void>> writeStatus(int wireStatus, const QString &operation,
                                                      const std::optional<QString> &comment,
                                                      const QMap<QString, QString> &meta);

    VexoRepositoryCore core_;
    api::OperatorServiceClient operators_;
};

}  // namespace vexo
