#pragma once

// FakeOperatorQueuesRepository: holds every load and activity change until the test answers it,
// and publishes the snapshots a test gives it (replaying the latest, at once).
//
//     FakeOperatorQueuesRepository repository;
//     repository.publish(OperatorQueuesSnapshot({...}));
//     ... repository.changes[0].answer.complete(VexoClientFailureResult(refusal));
//
// Use on the scheduler's thread only.

#include <deque>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/operator/operator_queues_repository.h"

namespace vexo {

class FakeOperatorQueuesRepository : public OperatorQueuesRepository {
public:
    struct Change {
        QString queueId;
        bool active = false;
        async::Completer<VexoClientResult<OperatorQueueAssignment>> answer = {};
    };

    async::Future<VexoClientResult<OperatorQueuesSnapshot>> load() override {
        loads.emplace_back();
        return loads.back().future();
    }
    async::Future<VexoClientResult<OperatorQueueAssignment>> setQueueActive(QString queueId,
                                                                            bool active) override {
        changes.push_back({std::move(queueId), active});
        return changes.back().answer.future();
    }
    async::Stream<OperatorQueuesSnapshot> snapshots() const override { return snapshots_.stream(); }
    async::Future<void> close() override { return async::Future<void>::completed(); }

    void publish(OperatorQueuesSnapshot snapshot) { snapshots_.add(std::move(snapshot)); }

    std::deque<async::Completer<VexoClientResult<OperatorQueuesSnapshot>>> loads;
    std::deque<Change> changes;

private:
    async::StreamController<OperatorQueuesSnapshot> snapshots_{
        async::StreamController<OperatorQueuesSnapshot>::replayLatest(async::Delivery::synchronous,
                                                                      OperatorQueuesSnapshot())};
};

}  // namespace vexo
