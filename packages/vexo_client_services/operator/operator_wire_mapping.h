#pragma once

// The operator service's answers read into the operator models:
//   - GetStatus: the status by its wire number (0 and unknown numbers read as unknown), `changed`
//     as a UTC time when sent, the comment trimmed (absent when that leaves nothing);
//   - ListQueues: one assignment per queue entry in the server's order (the key trimmed; a blank
//     key is the assignment's ArgumentError), and the post-processing policy from the entries
//     that carry a post-processing time (the policy trims and filters the keys).
// A time or duration beyond what the product holds fails with the wire reader's error; the
// request pattern reports either as "unexpected".
//
//     const OperatorStatusSnapshot snapshot = operatorStatusFromGetStatus(response);
//     const OperatorQueuesSnapshot queues(operatorQueueAssignmentsFromListQueues(response));
//
// Pure; safe from any thread.

#include <QList>

#include "vexo/v1alpha6/operator_service.pb.h"
#include "vexo_client_contracts/operator/operator_post_processing.h"
#include "vexo_client_contracts/operator/operator_queues.h"
#include "vexo_client_contracts/operator/operator_status_snapshot.h"

namespace vexo {

OperatorStatusSnapshot operatorStatusFromGetStatus(
    const ::vexo::v1alpha6::OperatorServiceGetStatusResponse &response);

QList<OperatorQueueAssignment> operatorQueueAssignmentsFromListQueues(
    const ::vexo::v1alpha6::OperatorServiceListQueuesResponse &response);

OperatorQueuePostProcessingPolicy operatorPostProcessingPolicyFromListQueues(
    const ::vexo::v1alpha6::OperatorServiceListQueuesResponse &response);

}  // namespace vexo
