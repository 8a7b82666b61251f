#pragma once

// What the operator status controller wraps around the status repository, so that a programming
// error never escapes it as a thrown error: a mutation or a read that throws (or whose future
// fails) answers a failure of its own, never retryable, with the thrown error as cause and its
// stack. And the failure the controller raises when GetStatus reads as `unknown`.
//
//     auto set = co_await guardOperatorStatusMutation([repository] {
//         return repository->setManualStatus(OperatorManualStatus::available);
//     });
//     auto status = co_await guardOperatorStatusRead(repository);
//     if (status.isSuccess() && status.value().status() == OperatorWorkStatus::unknown)
//         report(operatorStatusUnknownFailure(status.value()));
//
// Use on the scheduler's thread only.

#include <functional>
#include <memory>

#include "platform/async/future.h"
#include "vexo_client_contracts/operator/operator_status_repository.h"
#include "vexo_client_contracts/vexo_client_failure.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

// "operator.status_unexpected", "Unexpected operator status mutation failure.", operation
// "operator.status_mutation".
async::Future<VexoClientResult<void>> guardOperatorStatusMutation(
    std::function<async::Future<VexoClientResult<void>>()> mutation);

// "operator.status_get_unexpected", "Unexpected operator status reconciliation failure.",
// operation "operator.get_status".
async::Future<VexoClientResult<OperatorStatusSnapshot>> guardOperatorStatusRead(
    std::shared_ptr<OperatorStatusRepository> repository);

// "operator.status_unknown", "GetStatus returned an unknown operator status.", operation
// "operator.get_status", with the snapshot's comment under "comment" when it has one.
VexoClientFailure operatorStatusUnknownFailure(const OperatorStatusSnapshot &snapshot);

}  // namespace vexo
