#pragma once

// OperatorCallHistoryRepository: the operator's calls that match a filter, and the address of a
// call's recording. load() has no deadline of its own: it ends by its answer, an error or close.
// recordingFor() answers at once, closed or not, without a call. Failures have source "operator"
// and codes "operator.<word>" ("operator.call_history_closed" once closed).
//
//     auto chunk = co_await repository->load(filter);
//     auto recording = repository->recordingFor(42);   // <scheme://host:port>/records/42
//
// Use on the scheduler's thread only.

#include "platform/async/future.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/operator/operator_call_history.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class OperatorCallHistoryRepository : public ClosableResource {
public:
    virtual async::Future<VexoClientResult<OperatorCallHistoryChunk>> load(
        OperatorCallHistoryFilter filter) = 0;
    virtual VexoClientResult<OperatorCallRecording> recordingFor(qint64 callId) const = 0;
};

}  // namespace vexo
