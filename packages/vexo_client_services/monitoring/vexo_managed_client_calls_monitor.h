#pragma once

// VexoManagedClientCallsMonitor: hands out one client calls lease at a time over a
// VexoClientCallsGateway. Every stream's signal is a child of the monitor's root signal, so
// closing the monitor ends them all at once. The lease:
//   - opens its stream once the previous lease has finished closing, and again on every
//     selection change (after the old stream's cancellation has settled); the stream epoch grows
//     with each new stream and each selection change, and every event carries the epoch of the
//     stream it arrived in;
//   - fails a stream that gives no response headers within the policy's deadline with
//     "monitor.calls_deadline_exceeded";
//   - retries an ended stream and the retryable errors (canceled, deadline_exceeded, unavailable,
//     resource_exhausted, aborted, internal, unknown) without limit, after 1, 2, 4 ... 20 s; a
//     stream that stays confirmed for the stable period after a retry resets the waits. Any other
//     error (a refusal, a call the mapper refused) stops the watch until the selection changes;
//   - never opens a stream before the cancellations of the streams before it have settled.
//
//     VexoManagedClientCallsMonitor monitor(gateway, scheduler);
//     auto lease = monitor.openLease();
//     lease->updateSelection(ClientCallsWatchSelection({"u1"})).ignore();
//
// Use on the scheduler's thread only.

#include <memory>

#include "platform/async/scheduler.h"
#include "vexo_client_contracts/monitoring/client_calls_monitor.h"

namespace vexo {

class VexoManagedClientCallsMonitor : public ClientCallsMonitor {
public:
    VexoManagedClientCallsMonitor(std::shared_ptr<VexoClientCallsGateway> gateway,
                                  async::Scheduler &scheduler,
                                  VexoClientCallsRecoveryPolicy policy = VexoClientCallsRecoveryPolicy());
    ~VexoManagedClientCallsMonitor() override;

    // StateError "Client calls monitor is closed." after close.
    std::shared_ptr<ClientCallsMonitorLease> openLease() override;
    async::Future<void> close() override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace vexo
