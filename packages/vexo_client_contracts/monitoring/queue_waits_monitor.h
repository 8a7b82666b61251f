#pragma once

// The contracts of the queue-waits watch.
//
// QueueWaitsMonitor hands out one QueueWaitsLease at a time: opening a lease closes the one
// before, and the new lease opens its stream only once that close is over. The lease owns its
// selection and one server stream with its recovery, keeps a waiting count per selected queue and
// publishes a QueueWaitsSnapshot on every change; failures arrive in snapshots, never as thrown
// errors.
//
//     auto lease = monitor.openLease();        // StateError "Queue-waits monitor is closed." after close
//     auto subscription = lease->snapshots().listen([](const QueueWaitsSnapshot &s) { show(s); });
//     co_await lease->updateSelection(QueueWaitsSelection({"q1"}));
//     lease->waitingCount(" Q1 ");               // the count of "q1"
//
// Used on the owning scheduler's thread only.

#include <QString>
#include <memory>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/monitoring/queue_waits.h"

namespace vexo {

class QueueWaitsLease : public ClosableResource {
public:
    virtual const QueueWaitsSnapshot &snapshot() const = 0;
    // The current snapshot first, then every published one, for each subscriber; done when the
    // lease closes.
    virtual async::Stream<QueueWaitsSnapshot> snapshots() const = 0;
    // The count stored under the id's canonical form; 0 for a queue it does not know.
    virtual int waitingCount(const QString &queueId) const = 0;
    // Nothing happens when the lease is not current or the selection equals the current one.
    virtual async::Future<void> updateSelection(QueueWaitsSelection selection) = 0;
    // Reopens the stream after recovery was exhausted; nothing happens otherwise.
    virtual async::Future<void> restartRecovery() = 0;
};

class QueueWaitsMonitor : public ClosableResource {
public:
    virtual std::shared_ptr<QueueWaitsLease> openLease() = 0;
};

}  // namespace vexo
