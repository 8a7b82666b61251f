#pragma once

// VexoCallHistoryV2Service: one call-history load at a time over the repository. A load opens a
// query, passes each batch that still fits under the limit (5000) to onProgress when it is not
// empty, and resolves once: with a snapshot of the gathered records when the stream ends or the
// limit is reached, with the query's own failure, or with a failure of the service
// ("call_history_v2.<word>", operation "call_history_v2.load", never retryable): "closed",
// "superseded" (a newer load replaced it), "canceled", "stream_failed" (the query could not be
// opened or its stream failed), "progress_failed" (onProgress threw) or "result_failed". Whatever
// arrives later for a finished or replaced load is ignored. The service does not close the
// repository.
//
//     VexoCallHistoryV2Service service(repository, 5000, [&] { return scheduler.now(); });
//     auto result = co_await service.load(filter, [](const CallHistoryV2Chunk &chunk) { grow(chunk); });
//
// Use on the scheduler's thread only.

#include <functional>
#include <memory>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/reports/call_history_v2_repository.h"

namespace vexo {

class VexoCallHistoryV2Service : public CallHistoryV2Service {
public:
    VexoCallHistoryV2Service(std::shared_ptr<CallHistoryV2Repository> repository, int limit,
                             std::function<DateTime()> clock);
    ~VexoCallHistoryV2Service() override;

    async::Future<VexoClientResult<CallHistoryV2Snapshot>> load(CallHistoryV2Filter filter,
                                                                Progress onProgress) override;
    async::Future<void> cancel() override;
    async::Future<void> close() override;

    bool isClosed() const { return closed_; }
    bool hasCurrentLoad() const { return current_ != nullptr; }

private:
    struct Load;

    void onResult(const std::shared_ptr<Load> &load, const VexoClientResult<CallHistoryV2Chunk> &result);
    void complete(const std::shared_ptr<Load> &load, bool reachedClientLimit);
    // By value: the load may be the current one, which finishing lets go.
    void finish(std::shared_ptr<Load> load, VexoClientResult<CallHistoryV2Snapshot> result);
    void finishWith(std::shared_ptr<Load> load, const QString &word);
    bool isLive(const std::shared_ptr<Load> &load) const;

    std::shared_ptr<CallHistoryV2Repository> repository_;
    int limit_;
    std::function<DateTime()> clock_;
    std::shared_ptr<Load> current_;
    bool closed_ = false;
    // Handlers of queries outlive neither the service nor its loads.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vexo
