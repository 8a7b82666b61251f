#pragma once

// VexoApiOperatorQueuesRepository: the operator's queues over the operator service's ListQueues
// and SetQueueActivity, on the common request pattern (vexo_repository_core.h): no refused-stream
// retry, the plain operator class, errors mapped unchanged (a call cancelled by close ends as
// "operator.canceled" with the close reason).
//   - load(): an answer that arrives after close reads as "operator.queues_closed"; every
//     successful load publishes its snapshot, also when nothing changed. Loads may overlap each
//     other and the activity changes: the last to finish decides the current snapshot.
//   - setQueueActive(): strictly one after another (async::SerialChain), each at its turn on the
//     snapshot the previous one left: the id trimmed and found by its lower case, refused as
//     "operator.queue_not_found" or "operator.queue_not_managed", answered without a call when
//     the queue already is as asked, else sent with the id as stored; the answer publishes the
//     snapshot with that queue changed. An answer after close is still taken.
//   - snapshots(): synchronous; a new listener gets the current snapshot first (in a microtask),
//     then every one published. Nothing is published once closed.
//   - close(): cancels the calls in flight, waits for the chain to drain, then closes the stream.
//
//     VexoApiOperatorQueuesRepository queues(scheduler, transport, 15s);
//     co_await queues.load();
//     auto changed = co_await queues.setQueueActive(QStringLiteral("Q1"), true);
//
// Use on the scheduler's thread only.

#include <memory>

#include "platform/async/serial_chain.h"
#include "platform/async/stream.h"
#include "vexo_api/connect/connect_services.h"
#include "vexo_client_contracts/operator/operator_queues_repository.h"
#include "vexo_client_services/vexo_repository_core.h"

namespace vexo {

class VexoApiOperatorQueuesRepository : public OperatorQueuesRepository {
public:
    VexoApiOperatorQueuesRepository(async::Scheduler &scheduler,
                                    std::shared_ptr<api::ConnectCallTransport> transport,
                                    async::Duration requestTimeout);

    async::Future<VexoClientResult<OperatorQueuesSnapshot>> load() override;
    async::Future<VexoClientResult<OperatorQueueAssignment>> setQueueActive(QString queueId,
                                                                            bool active) override;
    async::Stream<OperatorQueuesSnapshot> snapshots() const override { return state_->snapshots.stream(); }
    const OperatorQueuesSnapshot &snapshot() const { return state_->current; }

    async::Future<void> close() override;
    bool isClosed() const { return core_->isClosed(); }

private:
    // Shared with the requests in flight, which may outlive the repository.
    struct State {
        OperatorQueuesSnapshot current;
        async::StreamController<OperatorQueuesSnapshot> snapshots =
            async::StreamController<OperatorQueuesSnapshot>::replayLatest(async::Delivery::synchronous,
                                                                          OperatorQueuesSnapshot());
        async::SerialChain mutations;

        void publish(const VexoRepositoryCore &core, OperatorQueuesSnapshot snapshot);
    };

    static async::Future<VexoClientResult<OperatorQueueAssignment>> activate(
        std::shared_ptr<VexoRepositoryCore> core, std::shared_ptr<State> state,
        api::OperatorServiceClient operators, QString queueId, bool active);
    static async::Future<void> drain(std::shared_ptr<State> state);

    std::shared_ptr<VexoRepositoryCore> core_;
    std::shared_ptr<State> state_;
    api::OperatorServiceClient operators_;
};

}  // namespace vexo
