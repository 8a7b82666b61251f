#pragma once

// OperatorStatusRepository: the operator's work status (read it, set it by hand or to
// post-processing after a call) and the per-queue post-processing times. The futures never fail:
// every outcome is a result, the failures with source "operator" and codes "operator.<word>"
// ("operator.status_closed" once closed). Writes are not ordered here: several may be in flight,
// and whoever issues them orders them.
//
//     auto done = co_await repository->setManualStatus(OperatorManualStatus::onBreak, "Lunch");
//     auto policy = co_await repository->loadQueuePostProcessing();
//
// Use on the scheduler's thread only.

#include <QString>
#include <optional>

#include "platform/async/future.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/operator/operator_post_processing.h"
#include "vexo_client_contracts/operator/operator_status_snapshot.h"
#include "vexo_client_contracts/operator/operator_work_status.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class OperatorStatusRepository : public ClosableResource {
public:
    virtual async::Future<VexoClientResult<OperatorStatusSnapshot>> loadStatus() = 0;
    // The comment is trimmed; none sends an empty one.
    virtual async::Future<VexoClientResult<void>> setManualStatus(OperatorManualStatus status,
                                                                  std::optional<QString> comment = {}) = 0;
    virtual async::Future<VexoClientResult<void>> setPostProcessing(
        OperatorPostProcessingContext context) = 0;
    virtual async::Future<VexoClientResult<OperatorQueuePostProcessingPolicy>> loadQueuePostProcessing() = 0;
};

}  // namespace vexo
