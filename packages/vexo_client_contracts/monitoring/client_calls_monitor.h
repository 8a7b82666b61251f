#pragma once

// The contracts of the client calls watch.
//
// VexoClientCallsGateway: opens the server's calls stream for a selection and turns its responses
// into updates (presence, active call, ended call), each with the user id as the server sent it.
// on-headers runs when the response headers arrive; the signal stops the stream.
//
// ClientCallsMonitor hands out one ClientCallsMonitorLease at a time: opening a lease closes the
// one before, and the new lease opens no stream before that close has completed. The lease owns
// its selection and its stream, reconnects without limit after retryable failures, publishes a
// ClientCallsMonitorSnapshot on every change of the watch's health and emits the stream's events,
// each with the stream epoch it arrived in. Failures arrive in snapshots, never as thrown errors.
//
//     auto lease = monitor.openLease();          // StateError "Client calls monitor is closed." after close
//     auto events = lease->events().listen([](const ClientCallsMonitorEvent &e) { apply(e); });
//     co_await lease->updateSelection(ClientCallsWatchSelection({"u1", "u2"}));
//
// Used on the owning scheduler's thread only.

#include <QString>
#include <functional>
#include <memory>
#include <variant>

#include "platform/async/cancellation.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/monitoring/client_calls_monitor_snapshot.h"
#include "vexo_client_contracts/monitoring/client_calls_recovery_policy.h"
#include "vexo_client_contracts/monitoring/client_calls_watch_selection.h"
#include "vexo_client_contracts/monitoring/client_monitored_call.h"
#include "vexo_client_contracts/monitoring/vexo_presence_value.h"

namespace vexo {

struct VexoClientCallsPresenceUpdate {
    QString userId;
    VexoPresenceValue presence = VexoPresenceValue::unspecified;
};

struct VexoClientCallsActiveCallUpdate {
    QString userId;
    ClientMonitoredCall call;
};

struct VexoClientCallsEndedCallUpdate {
    QString userId;
    QString callId;
};

using VexoClientCallsUpdate = std::variant<VexoClientCallsPresenceUpdate, VexoClientCallsActiveCallUpdate,
                                           VexoClientCallsEndedCallUpdate>;

struct ClientCallsMonitorPresenceEvent {
    QString userId;
    qint64 streamEpoch = 0;
    VexoPresenceValue presence = VexoPresenceValue::unspecified;
};

struct ClientCallsMonitorActiveCallEvent {
    QString userId;
    qint64 streamEpoch = 0;
    ClientMonitoredCall call;
};

struct ClientCallsMonitorEndedCallEvent {
    QString userId;
    qint64 streamEpoch = 0;
    QString callId;
};

using ClientCallsMonitorEvent =
    std::variant<ClientCallsMonitorPresenceEvent, ClientCallsMonitorActiveCallEvent,
                 ClientCallsMonitorEndedCallEvent>;

inline const QString &userIdOf(const ClientCallsMonitorEvent &event) {
    return std::visit([](const auto &e) -> const QString & { return e.userId; }, event);
}

inline qint64 streamEpochOf(const ClientCallsMonitorEvent &event) {
    return std::visit([](const auto &e) { return e.streamEpoch; }, event);
}

class VexoClientCallsGateway : public ClosableResource {
public:
    // StateError "Client calls gateway is closed." once closed.
    virtual async::Stream<VexoClientCallsUpdate> watch(const ClientCallsWatchSelection &selection,
                                                       std::function<void()> onHeaders,
                                                       async::CancellationSignal cancellation) = 0;
};

class ClientCallsMonitorLease : public ClosableResource {
public:
    virtual const ClientCallsMonitorSnapshot &snapshot() const = 0;
    // The current snapshot first, then every published one, for each listener; done at close.
    virtual async::Stream<ClientCallsMonitorSnapshot> snapshots() const = 0;
    // Synchronous broadcast; done at close.
    virtual async::Stream<ClientCallsMonitorEvent> events() const = 0;
    // Nothing happens when the lease is not current or the selection equals the current one.
    virtual async::Future<void> updateSelection(ClientCallsWatchSelection selection) = 0;
};

class ClientCallsMonitor : public ClosableResource {
public:
    virtual std::shared_ptr<ClientCallsMonitorLease> openLease() = 0;
};

}  // namespace vexo
