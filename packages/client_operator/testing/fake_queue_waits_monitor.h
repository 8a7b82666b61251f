#pragma once

// FakeQueueWaitsMonitor: hands out leases that record every selection they are given and publish
// the snapshots a test scripts, with the counts the test sets.
//
//     FakeQueueWaitsMonitor monitor;
//     auto lease = monitor.openLease();
//     monitor.current()->counts.insert("q1", 4);
//     monitor.current()->publish({.selection = monitor.current()->selections.back()});
//
// Use on the scheduler's thread only.

#include <QHash>
#include <QList>
#include <memory>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_client_contracts/monitoring/queue_waits_monitor.h"

namespace vexo {

class FakeQueueWaitsLease : public QueueWaitsLease {
public:
    const QueueWaitsSnapshot &snapshot() const override { return snapshot_; }
    async::Stream<QueueWaitsSnapshot> snapshots() const override { return snapshots_.stream(); }
    int waitingCount(const QString &queueId) const override { return counts.value(canonicalId(queueId), 0); }
    async::Future<void> updateSelection(QueueWaitsSelection selection) override {
        selections.append(std::move(selection));
        return async::Future<void>::completed();
    }
    async::Future<void> restartRecovery() override { return async::Future<void>::completed(); }
    async::Future<void> close() override {
        closed = true;
        return async::Future<void>::completed();
    }

    void publish(QueueWaitsSnapshotFields fields) {
        snapshot_ = QueueWaitsSnapshot(std::move(fields));
        snapshots_.add(snapshot_);
    }

    QList<QueueWaitsSelection> selections;
    // By canonical queue id.
    QHash<QString, int> counts;
    bool closed = false;

private:
    QueueWaitsSnapshot snapshot_;
    async::StreamController<QueueWaitsSnapshot> snapshots_{async::Delivery::synchronous};
};

class FakeQueueWaitsMonitor : public QueueWaitsMonitor {
public:
    std::shared_ptr<QueueWaitsLease> openLease() override {
        leases.append(std::make_shared<FakeQueueWaitsLease>());
        return leases.back();
    }
    async::Future<void> close() override { return async::Future<void>::completed(); }

    FakeQueueWaitsLease *current() const { return leases.isEmpty() ? nullptr : leases.back().get(); }

    QList<std::shared_ptr<FakeQueueWaitsLease>> leases;
};

}  // namespace vexo
