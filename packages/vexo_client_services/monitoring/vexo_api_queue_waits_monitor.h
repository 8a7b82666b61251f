#pragma once

// VexoApiQueueWaitsMonitor: hands out one queue-waits lease at a time, directly over the
// transport's MonitorService.WatchQueueWaits. The lease keeps a waiting count per selected queue
// (all 0 on every open and break of the stream) and reopens a broken stream up to the policy's
// attempts, waiting 1, 2, 4, 8 and 16 s by default; a stream kept for the stable period after a
// retry, a response, or a failure no retry can mend resets the attempts. Once they are spent the
// lease stays down, its snapshot saying recovery is exhausted, until the selection changes or
// restartRecovery(). A lease is live as soon as its stream's subscription is kept: this watch
// waits for no headers.
//
// Every stream's signal is a child of the monitor's root signal, which close cancels with
// "Queue-waits monitor closed.". A new lease opens its stream only after the previous lease's
// close, which openLease starts at once. Lease and stream epochs make late handlers harmless.
//
//     VexoApiQueueWaitsMonitor monitor(scheduler, transport);
//     auto lease = monitor.openLease();
//     lease->updateSelection(QueueWaitsSelection({"q1"})).ignore();
//
// Use on the scheduler's thread only.

#include <memory>

#include "platform/async/scheduler.h"
#include "vexo_api/connect/connect_transport.h"
#include "vexo_client_contracts/monitoring/queue_waits_monitor.h"

namespace vexo {

class VexoApiQueueWaitsMonitor : public QueueWaitsMonitor {
public:
    VexoApiQueueWaitsMonitor(async::Scheduler &scheduler,
                             std::shared_ptr<api::ConnectCallTransport> transport,
                             VexoQueueWaitsRecoveryPolicy policy = VexoQueueWaitsRecoveryPolicy());
    ~VexoApiQueueWaitsMonitor() override;

    // StateError "Queue-waits monitor is closed." after close.
    std::shared_ptr<QueueWaitsLease> openLease() override;
    // The current lease's close (done at once without one).
    async::Future<void> close() override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace vexo
