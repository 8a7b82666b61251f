#pragma once

// FakeClientCallsMonitor: hands out leases the test scripts. Each lease records the selections it
// is given (answered at once, or held while `holdSelectionUpdates` is set) and publishes the
// snapshots and events the test gives it. Opening a lease closes the one before, as the real
// monitor does.
//
//     FakeClientCallsMonitor monitor;
//     ... the page opens a lease and selects its operators ...
//     auto &lease = *monitor.current();
//     lease.publish({.selection = lease.selections.back(), .live = true, .streamEpoch = 1});
//     lease.send(ClientCallsMonitorPresenceEvent{.userId = "u1", .streamEpoch = 1,
//                                                .presence = VexoPresenceValue::busy});
//
// Use on the scheduler's thread only.

#include <QList>
#include <deque>
#include <memory>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/monitoring/client_calls_monitor.h"

namespace vexo {

class FakeClientCallsMonitorLease : public ClientCallsMonitorLease {
public:
    const ClientCallsMonitorSnapshot &snapshot() const override { return snapshot_; }
    async::Stream<ClientCallsMonitorSnapshot> snapshots() const override { return snapshots_.stream(); }
    async::Stream<ClientCallsMonitorEvent> events() const override { return events_.stream(); }
    async::Future<void> updateSelection(ClientCallsWatchSelection selection) override {
        selections.append(std::move(selection));
        if (!holdSelectionUpdates) return async::Future<void>::completed();
        heldSelectionUpdates.emplace_back();
        return heldSelectionUpdates.back().future();
    }
    async::Future<void> close() override {
        closed = true;
        if (!snapshots_.isClosed()) snapshots_.close().ignore();
        if (!events_.isClosed()) events_.close().ignore();
        return async::Future<void>::completed();
    }

    // Nothing once closed.
    void publish(ClientCallsMonitorSnapshotFields fields) {
        if (snapshots_.isClosed()) return;
        snapshot_ = ClientCallsMonitorSnapshot(std::move(fields));
        snapshots_.add(snapshot_);
    }
    void send(ClientCallsMonitorEvent event) {
        if (!events_.isClosed()) events_.add(std::move(event));
    }

    QList<ClientCallsWatchSelection> selections;
    bool holdSelectionUpdates = false;
    std::deque<async::Completer<void>> heldSelectionUpdates;
    bool closed = false;

private:
    ClientCallsMonitorSnapshot snapshot_;
    async::StreamController<ClientCallsMonitorSnapshot> snapshots_{
        async::StreamController<ClientCallsMonitorSnapshot>::replayLatest(async::Delivery::synchronous,
                                                                          ClientCallsMonitorSnapshot())};
    async::StreamController<ClientCallsMonitorEvent> events_{async::Delivery::synchronous};
};

class FakeClientCallsMonitor : public ClientCallsMonitor {
public:
    // StateError "Client calls monitor is closed." once closed.
    std::shared_ptr<ClientCallsMonitorLease> openLease() override;
    async::Future<void> close() override {
        closed = true;
        if (auto *lease = current()) lease->close().ignore();
        return async::Future<void>::completed();
    }

    FakeClientCallsMonitorLease *current() const { return leases.isEmpty() ? nullptr : leases.back().get(); }

    QList<std::shared_ptr<FakeClientCallsMonitorLease>> leases;
    bool closed = false;
};

}  // namespace vexo
