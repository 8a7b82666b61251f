#pragma once

// The call-history search contracts:
//   - CallHistoryV2Query: one streamed search. `results` is single-subscription: listening starts
//     the call, cancelling the subscription closes the query. It yields success chunks, at most one
//     failure result, then ends. close() finishes it with "call_history_v2.canceled" and completes
//     when its call has been let go.
//   - CallHistoryV2Repository: opens a query per filter (never throwing; problems arrive on the
//     query's stream) and names the address of a call's recording.
//   - CallHistoryV2Service: one load at a time over the repository, gathering a query's chunks
//     into one snapshot of at most 5000 records; a newer load supersedes the running one.
//
//     auto query = repository->open(filter);
//     auto subscription = query->results().listen([](const VexoClientResult<CallHistoryV2Chunk> &r) { ... });
//     auto snapshot = co_await service->load(filter, [](const CallHistoryV2Chunk &chunk) { grow(chunk); });
//
// Use on the owning scheduler's thread only.

#include <QString>
#include <functional>
#include <memory>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/reports/call_history_v2_filter.h"
#include "vexo_client_contracts/reports/call_history_v2_record.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class CallHistoryV2Query : public ClosableResource {
public:
    virtual async::Stream<VexoClientResult<CallHistoryV2Chunk>> results() = 0;
};

class CallHistoryV2Repository : public ClosableResource {
public:
    virtual std::shared_ptr<CallHistoryV2Query> open(const CallHistoryV2Filter &filter) = 0;
    virtual VexoClientResult<CallHistoryV2Recording> recordingFor(const QString &recordingId) const = 0;
};

class CallHistoryV2Service : public ClosableResource {
public:
    using Progress = std::function<void(const CallHistoryV2Chunk &chunk)>;

    // onProgress is called with every non-empty batch of records added to the load.
    virtual async::Future<VexoClientResult<CallHistoryV2Snapshot>> load(CallHistoryV2Filter filter,
                                                                        Progress onProgress) = 0;
    // Fails the current load, if any, with "call_history_v2.canceled".
    virtual async::Future<void> cancel() = 0;
};

}  // namespace vexo
