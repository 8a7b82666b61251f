#include "client_supervisor/testing/fake_client_calls_monitor.h"

#include "platform/errors/errors.h"

namespace vexo {

std::shared_ptr<ClientCallsMonitorLease> FakeClientCallsMonitor::openLease() {
    if (closed) throw StateError(QStringLiteral("Client calls monitor is closed."));
    if (auto *previous = current()) previous->close().ignore();
    leases.append(std::make_shared<FakeClientCallsMonitorLease>());
    return leases.back();
}

}  // namespace vexo
