#pragma once

// The contracts of the presence watch.
//
// VexoPresenceGateway: opens the server's presence stream for a selection. on-headers runs when
// the response headers arrive; the signal stops the stream. A canceled stream ends quietly.
//
// PresenceMonitor hands out one PresenceMonitorLease at a time: opening a lease closes the one
// before. The lease owns its selection and its stream and publishes a PresenceSnapshot on every
// change; failures arrive in snapshots, never as thrown errors. ObservablePresenceMonitor adds the
// recovery events of the current lease.
//
//     auto lease = monitor.openLease();           // StateError "Presence monitor is closed." after close
//     auto subscription = lease->snapshots().listen([](const PresenceSnapshot &s) { show(s); });
//     co_await lease->updateSelection(PresenceWatchSelection({.userIds = {"u1"}}));
//
// Used on the owning scheduler's thread only.

#include <QString>
#include <functional>
#include <memory>

#include "platform/async/cancellation.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/monitoring/presence_recovery.h"
#include "vexo_client_contracts/monitoring/presence_snapshot.h"
#include "vexo_client_contracts/monitoring/presence_watch_selection.h"
#include "vexo_client_contracts/monitoring/vexo_presence_value.h"

namespace vexo {

// One presence change as the server sent it: the id is not canonicalised.
struct VexoPresenceUpdate {
    bool isQueue = false;
    QString id = {};
    VexoPresenceValue presence = VexoPresenceValue::unspecified;

    friend bool operator==(const VexoPresenceUpdate &, const VexoPresenceUpdate &) = default;
};

class VexoPresenceGateway : public ClosableResource {
public:
    // StateError "Presence gateway is closed." once closed.
    virtual async::Stream<VexoPresenceUpdate> watch(const PresenceWatchSelection &selection,
                                                    std::function<void()> onHeaders,
                                                    async::CancellationSignal cancellation) = 0;
};

class PresenceMonitorLease : public ClosableResource {
public:
    virtual const PresenceSnapshot &snapshot() const = 0;
    // The current snapshot first, then every published one; done when the lease closes.
    virtual async::Stream<PresenceSnapshot> snapshots() const = 0;
    // Nothing happens when the lease is not current or the selection equals the current one.
    virtual async::Future<void> updateSelection(PresenceWatchSelection selection) = 0;
};

class PresenceMonitor : public ClosableResource {
public:
    virtual std::shared_ptr<PresenceMonitorLease> openLease() = 0;
};

class ObservablePresenceMonitor : public PresenceMonitor {
public:
    // Synchronous broadcast; done when the monitor closes.
    virtual async::Stream<PresenceRecoveryEvent> recoveryEvents() const = 0;
};

}  // namespace vexo
