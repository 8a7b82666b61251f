#pragma once

// VexoManagedPresenceMonitor: hands out one presence lease at a time over a VexoPresenceGateway.
// The lease owns its selection, its stream and the stream's recovery: a failed or ended stream is
// retried after the policy's back-off (jittered by the injected source of r in [0, 1)), each step
// reported on recoveryEvents(), until maxAttempts retries have failed (exhausted). A recovery
// episode ends at the stream's first update, or once the stream has stayed confirmed for the
// stable period: headers alone do not end it, since a Connect server answers them before it
// reports its own refusal in the stream's end. A healthy stream is renewed after the policy's
// maximum age.
//
//     VexoManagedPresenceMonitor monitor(gateway, scheduler);
//     auto lease = monitor.openLease();
//     lease->updateSelection(PresenceWatchSelection({.userIds = {"u1"}})).ignore();
//
// Use on the scheduler's thread only.

#include <functional>
#include <memory>

#include "platform/async/scheduler.h"
#include "vexo_client_contracts/monitoring/presence_monitor.h"

namespace vexo {

struct VexoManagedPresenceMonitorOptions {
    PresenceRecoveryPolicy policy = PresenceRecoveryPolicy();
    // Numbers in [0, 1) for the jitter; the system-seeded generator when empty.
    std::function<double()> random = {};
};

class VexoManagedPresenceMonitor : public ObservablePresenceMonitor {
public:
    // How long a confirmed stream must stay up to end a recovery episode without an update.
    static constexpr Duration stablePeriod = std::chrono::seconds(30);

    VexoManagedPresenceMonitor(std::shared_ptr<VexoPresenceGateway> gateway, async::Scheduler &scheduler,
                               VexoManagedPresenceMonitorOptions options = {});
    ~VexoManagedPresenceMonitor() override;

    // StateError "Presence monitor is closed." after close.
    std::shared_ptr<PresenceMonitorLease> openLease() override;
    async::Stream<PresenceRecoveryEvent> recoveryEvents() const override;
    async::Future<void> close() override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace vexo
