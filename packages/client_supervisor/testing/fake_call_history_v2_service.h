#pragma once

// FakeCallHistoryV2Service: records every load with its filter and progress callback and holds its
// answer until the test completes it; the test hands chunks to the page through `progress`. A new
// load, cancel() and close() end the load before as the real service does ("superseded",
// "canceled", "closed"), and a closed service answers every load at once.
//
//     FakeCallHistoryV2Service service;
//     auto &load = service.loads.back();
//     load.progress(CallHistoryV2Chunk{.records = {...}});
//     load.answer.complete(VexoClientSuccess(snapshot));
//
// Use on the scheduler's thread only.

#include <deque>

#include "platform/async/future.h"
#include "vexo_client_contracts/reports/call_history_v2_repository.h"

namespace vexo {

class FakeCallHistoryV2Service : public CallHistoryV2Service {
public:
    struct Load {
        CallHistoryV2Filter filter;
        Progress progress;
        async::Completer<VexoClientResult<CallHistoryV2Snapshot>> answer = {};
    };

    async::Future<VexoClientResult<CallHistoryV2Snapshot>> load(CallHistoryV2Filter filter,
                                                                Progress onProgress) override;
    async::Future<void> cancel() override;
    async::Future<void> close() override;

    // The failures the service ends a load with: "call_history_v2.<reason>".
    static VexoClientFailure failure(const QString &reason);

    std::deque<Load> loads;
    int cancels = 0;
    bool closed = false;

private:
    void end(const QString &reason);
};

}  // namespace vexo
