#pragma once

// FakeSupervisorQueueWaitsMonitor: hands out leases the test scripts. Each lease records the
// selections it is given (answered at once, or held while `holdSelectionUpdates` is set) and the
// recovery restarts, and publishes the snapshots the test gives it with the counts the test sets.
// Opening a lease closes the one before, as the real monitor does.
//
//     FakeSupervisorQueueWaitsMonitor monitor;
//     auto lease = monitor.openLease();
//     monitor.current()->counts.insert("q1", 4);
//     monitor.current()->publish({.selection = monitor.current()->selections.back(), .live = true});
//
// Use on the scheduler's thread only.

#include <QHash>
#include <QList>
#include <deque>
#include <memory>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_client_contracts/monitoring/queue_waits_monitor.h"

namespace vexo {

class FakeSupervisorQueueWaitsLease : public QueueWaitsLease {
public:
    const QueueWaitsSnapshot &snapshot() const override { return snapshot_; }
    async::Stream<QueueWaitsSnapshot> snapshots() const override { return snapshots_.stream(); }
    int waitingCount(const QString &queueId) const override { return counts.value(canonicalId(queueId), 0); }
    async::Future<void> updateSelection(QueueWaitsSelection selection) override {
        selections.append(std::move(selection));
        if (!holdSelectionUpdates) return async::Future<void>::completed();
        heldSelectionUpdates.emplace_back();
        return heldSelectionUpdates.back().future();
    }
    async::Future<void> restartRecovery() override {
        ++recoveryRestarts;
        return async::Future<void>::completed();
    }
    async::Future<void> close() override {
        closed = true;
        if (!snapshots_.isClosed()) snapshots_.close().ignore();
        return async::Future<void>::completed();
    }

    // Nothing once closed.
    void publish(QueueWaitsSnapshotFields fields) {
        if (snapshots_.isClosed()) return;
        snapshot_ = QueueWaitsSnapshot(std::move(fields));
        snapshots_.add(snapshot_);
    }

    QList<QueueWaitsSelection> selections;
    bool holdSelectionUpdates = false;
    std::deque<async::Completer<void>> heldSelectionUpdates;
    // By canonical queue id.
    QHash<QString, int> counts;
    int recoveryRestarts = 0;
    bool closed = false;

private:
    QueueWaitsSnapshot snapshot_;
    async::StreamController<QueueWaitsSnapshot> snapshots_{
        async::StreamController<QueueWaitsSnapshot>::replayLatest(async::Delivery::synchronous,
                                                                  QueueWaitsSnapshot())};
};

class FakeSupervisorQueueWaitsMonitor : public QueueWaitsMonitor {
public:
    // StateError "Queue-waits monitor is closed." once closed.
    std::shared_ptr<QueueWaitsLease> openLease() override;
    async::Future<void> close() override {
        closed = true;
        if (auto *lease = current()) lease->close().ignore();
        return async::Future<void>::completed();
    }

    FakeSupervisorQueueWaitsLease *current() const {
        return leases.isEmpty() ? nullptr : leases.back().get();
    }

    QList<std::shared_ptr<FakeSupervisorQueueWaitsLease>> leases;
    bool closed = false;
};

}  // namespace vexo
