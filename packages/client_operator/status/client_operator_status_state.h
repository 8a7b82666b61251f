#pragma once

// ClientOperatorStatusState: what the operator status controller publishes: the status it
// believes, the manual status the menu shows as chosen, the queues' post-processing times, whether
// the queue policy is loading, whether a status change is queued or running, and the last failure.
//
//     ClientOperatorStatusState state;
//     auto next = state.copyWith({.commandPending = true, .failure = failure});
//     next.copyWith({.failure = other, .clearFailure = true}).failure();   // nullptr
//
// A failure has no value equality of its own, so two states hold the same failure when they share
// the one failure object a copy carried over. Values are immutable and may be copied to any thread.

#include <memory>
#include <optional>

#include "vexo_client_contracts/operator/operator_post_processing.h"
#include "vexo_client_contracts/operator/operator_status_snapshot.h"
#include "vexo_client_contracts/operator/operator_work_status.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

// The values a copy replaces; every one that is left out is kept.
struct ClientOperatorStatusStateChanges {
    std::optional<OperatorStatusSnapshot> snapshot = {};
    std::optional<OperatorManualStatus> selectedManualStatus = {};
    std::optional<OperatorQueuePostProcessingPolicy> queuePolicy = {};
    std::optional<bool> loading = {};
    std::optional<bool> commandPending = {};
    std::optional<VexoClientFailure> failure = {};
    // Drops the failure, even one given beside it.
    bool clearFailure = false;
};

class ClientOperatorStatusState {
public:
    ClientOperatorStatusState() = default;

    const OperatorStatusSnapshot &snapshot() const { return snapshot_; }
    OperatorManualStatus selectedManualStatus() const { return selectedManualStatus_; }
    const OperatorQueuePostProcessingPolicy &queuePolicy() const { return queuePolicy_; }
    bool loading() const { return loading_; }
    bool commandPending() const { return commandPending_; }
    // Null when no failure is reported.
    const VexoClientFailure *failure() const { return failure_.get(); }

    ClientOperatorStatusState copyWith(ClientOperatorStatusStateChanges changes) const;

    friend bool operator==(const ClientOperatorStatusState &, const ClientOperatorStatusState &) = default;

private:
    OperatorStatusSnapshot snapshot_{{}};
    OperatorManualStatus selectedManualStatus_ = OperatorManualStatus::available;
    OperatorQueuePostProcessingPolicy queuePolicy_;
    bool loading_ = false;
    bool commandPending_ = false;
    std::shared_ptr<const VexoClientFailure> failure_;
};

}  // namespace vexo
