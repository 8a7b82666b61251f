#pragma once

// FakeDirectoryRepository: a directory that publishes the snapshots a test gives it and loads
// nothing; its look-ups find nothing.
//
//     FakeDirectoryRepository directory;
//     directory.publish(DirectorySnapshot::build({.queues = {...}}, 2));
//
// Use on the scheduler's thread only.

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/directory/directory_repository.h"

namespace vexo {

class FakeDirectoryRepository : public DirectoryRepository {
public:
    explicit FakeDirectoryRepository(DirectorySnapshot snapshot = {})
        : snapshot_(snapshot),
          snapshots_(async::StreamController<DirectorySnapshot>::replayLatest(async::Delivery::synchronous,
                                                                              std::move(snapshot))) {}

    DirectorySnapshot snapshot() const override { return snapshot_; }
    async::Stream<DirectorySnapshot> snapshots() const override { return snapshots_.stream(); }
    async::Future<VexoClientResult<DirectorySnapshot>> load(DirectoryLoadRequest) override {
        return async::Future<VexoClientResult<DirectorySnapshot>>::completed(VexoClientSuccess(snapshot_));
    }
    std::optional<DirectoryUser> findUser(const DirectoryLookup &) const override { return {}; }
    std::optional<DirectoryQueue> findQueue(const DirectoryLookup &) const override { return {}; }
    std::optional<DirectoryCustomer> findCustomer(const DirectoryCustomerKey &) const override { return {}; }
    async::Future<void> close() override { return async::Future<void>::completed(); }

    void publish(DirectorySnapshot snapshot) {
        snapshot_ = snapshot;
        snapshots_.add(std::move(snapshot));
    }

private:
    DirectorySnapshot snapshot_;
    async::StreamController<DirectorySnapshot> snapshots_;
};

}  // namespace vexo
