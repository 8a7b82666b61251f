#pragma once

// OperatorQueuesRepository: the queues the operator is assigned to, and switching one on or off
// where the queue allows it. It keeps the last snapshot and publishes every new one; activity
// changes run strictly one after another, each on the snapshot the previous one left. The
// futures never fail: every outcome is a result, the failures with source "operator" and codes
// "operator.<word>" ("operator.queues_closed" once closed).
//
//     auto subscription = repository->snapshots().listen([](const OperatorQueuesSnapshot &s) { show(s); });
//     co_await repository->load();
//     co_await repository->setQueueActive("q1", true);
//
// Use on the scheduler's thread only.

#include <QString>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/operator/operator_queues.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class OperatorQueuesRepository : public ClosableResource {
public:
    virtual async::Future<VexoClientResult<OperatorQueuesSnapshot>> load() = 0;
    // Answers the changed assignment.
    virtual async::Future<VexoClientResult<OperatorQueueAssignment>> setQueueActive(QString queueId,
                                                                                    bool active) = 0;
    // The current snapshot first, then every one published; done once the repository has closed.
    virtual async::Stream<OperatorQueuesSnapshot> snapshots() const = 0;
};

}  // namespace vexo
