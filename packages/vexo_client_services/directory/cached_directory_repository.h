#pragma once

// CachedDirectoryRepository: the directory for one server session, over a VexoDirectoryGateway.
//   - load(): closed → "directory.closed"; cacheOnly → the current snapshot; cacheFirst keeps the
//     asked resources that are stale, networkFirst and forceRefresh keep all; nothing kept → the
//     current snapshot. Otherwise the kept resources with their id groups form the effective
//     request, and a load in flight with the same key (DirectoryLoadRequest::key) is shared.
//   - A fetch starts every kept resource's call at once, in request order, and waits for all. Any
//     failure is the load's failure ("directory.<code>", detail "resources": the kept resources'
//     names), and nothing is applied. Else the batches are applied to the snapshot current at that
//     moment (whole resource: replaced; some ids: those removed, the answer added), a snapshot one
//     revision higher is built, and only once it is built does the resource count as fetched at
//     the current time: a refused answer ("directory.unexpected") leaves everything as it was.
//   - Freshness per resource: fetched as a whole less than its lifetime ago, or every asked id
//     fetched less than that ago. At exactly the lifetime it is stale.
//   - close(): closed at once; the gateway closed (its calls end with "directory.canceled",
//     "Directory gateway closed."); every load in flight waited for; the cache forgotten; the
//     empty snapshot made current without publishing it; the snapshot stream closed.
//
//     auto directory = CachedDirectoryRepository::forTransport(scheduler, DirectoryCachePolicy(), 15s,
//     transport); co_await directory->load(DirectoryLoadRequest({.resources =
//     QList{DirectoryResource::queues}}));
//
// The clock is the scheduler's now, in UTC. Use on the scheduler's thread only.

#include <QHash>
#include <array>
#include <functional>
#include <memory>

#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "vexo_api/connect/connect_transport.h"
#include "vexo_client_contracts/close_once.h"
#include "vexo_client_contracts/directory/directory_repository.h"

namespace vexo {

class CachedDirectoryRepository : public DirectoryRepository {
public:
    CachedDirectoryRepository(async::Scheduler &scheduler, std::shared_ptr<VexoDirectoryGateway> gateway,
                              DirectoryCachePolicy policy, std::function<DateTime()> clock = {});
    // Over a VexoApiDirectoryGateway of its own with the given request time-out.
    static std::shared_ptr<CachedDirectoryRepository> forTransport(
        async::Scheduler &scheduler, DirectoryCachePolicy policy, async::Duration requestTimeout,
        std::shared_ptr<api::ConnectCallTransport> transport);

    const DirectoryCachePolicy &policy() const { return state_->policy; }
    DirectorySnapshot snapshot() const override { return state_->current; }
    async::Stream<DirectorySnapshot> snapshots() const override { return state_->snapshots.stream(); }
    async::Future<VexoClientResult<DirectorySnapshot>> load(DirectoryLoadRequest request) override;
    std::optional<DirectoryUser> findUser(const DirectoryLookup &lookup) const override;
    std::optional<DirectoryQueue> findQueue(const DirectoryLookup &lookup) const override;
    std::optional<DirectoryCustomer> findCustomer(const DirectoryCustomerKey &key) const override;
    async::Future<void> close() override;

private:
    struct Coverage {
        std::optional<DateTime> whole;
        QHash<QString, DateTime> ids;
    };
    struct InFlight {
        quint64 serial;
        async::Future<VexoClientResult<DirectorySnapshot>> load;
    };
    // Shared with the loads in flight, which may outlive the repository.
    struct State {
        std::shared_ptr<VexoDirectoryGateway> gateway;
        DirectoryCachePolicy policy;
        std::function<DateTime()> clock;
        DirectorySnapshot current;
        async::StreamController<DirectorySnapshot> snapshots =
            async::StreamController<DirectorySnapshot>::replayLatest(async::Delivery::synchronous,
                                                                     DirectorySnapshot());
        std::array<Coverage, 5> coverage;
        QHash<QString, InFlight> inFlight;
        quint64 nextSerial = 0;
        bool closed = false;
        CloseOnce closing;

        bool isFresh(DirectoryResource resource, const QStringList &ids, const DateTime &now) const;
    };

    static async::Future<VexoClientResult<DirectorySnapshot>> fetch(std::shared_ptr<State> state,
                                                                    DirectoryLoadRequest request);
    static async::Future<void> shutdown(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

}  // namespace vexo
