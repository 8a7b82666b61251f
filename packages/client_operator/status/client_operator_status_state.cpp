#include "client_operator/status/client_operator_status_state.h"

namespace vexo {

ClientOperatorStatusState ClientOperatorStatusState::copyWith(
    ClientOperatorStatusStateChanges changes) const {
    ClientOperatorStatusState next = *this;
    if (changes.snapshot) next.snapshot_ = std::move(*changes.snapshot);
    if (changes.selectedManualStatus) next.selectedManualStatus_ = *changes.selectedManualStatus;
    if (changes.queuePolicy) next.queuePolicy_ = std::move(*changes.queuePolicy);
    if (changes.loading) next.loading_ = *changes.loading;
    if (changes.commandPending) next.commandPending_ = *changes.commandPending;
    if (changes.clearFailure) {
        next.failure_.reset();
    } else if (changes.failure) {
        next.failure_ = std::make_shared<const VexoClientFailure>(std::move(*changes.failure));
    }
    return next;
}

}  // namespace vexo
