#include "client_supervisor/testing/fake_supervisor_queue_waits_monitor.h"

#include "platform/errors/errors.h"

namespace vexo {

std::shared_ptr<QueueWaitsLease> FakeSupervisorQueueWaitsMonitor::openLease() {
    if (closed) throw StateError(QStringLiteral("Queue-waits monitor is closed."));
    if (auto *previous = current()) previous->close().ignore();
    leases.append(std::make_shared<FakeSupervisorQueueWaitsLease>());
    return leases.back();
}

}  // namespace vexo
