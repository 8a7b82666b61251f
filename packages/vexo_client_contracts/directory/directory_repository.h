#pragma once

// DirectoryRepository: the call centre's reference data (users, departments, queues, inbound and
// outbound campaigns) for the whole server session, as one immutable snapshot at a time. load()
// fetches only what is asked and, under cacheFirst, only what is stale, and shares identical loads
// in flight; every new snapshot is published on snapshots(). The futures never fail: every
// outcome is a result, failures with source "directory" and codes "directory.<word>"
// ("directory.closed" once closed).
//
//     auto subscription = directory->snapshots().listen([](const DirectorySnapshot &s) { show(s); });
//     co_await directory->load(DirectoryLoadRequest({.resources = QList{DirectoryResource::users}}));
//     directory->findUser(DirectoryLookup::phone("101"));
//
// The look-ups read the current snapshot synchronously. Use on the scheduler's thread only.

#include <optional>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/directory/directory_load_request.h"
#include "vexo_client_contracts/directory/directory_lookup.h"
#include "vexo_client_contracts/directory/directory_snapshot.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class DirectoryRepository : public ClosableResource {
public:
    virtual DirectorySnapshot snapshot() const = 0;
    // The current snapshot first, then every one published; done once the repository has closed.
    virtual async::Stream<DirectorySnapshot> snapshots() const = 0;
    virtual async::Future<VexoClientResult<DirectorySnapshot>> load(DirectoryLoadRequest request) = 0;
    virtual std::optional<DirectoryUser> findUser(const DirectoryLookup &lookup) const = 0;
    virtual std::optional<DirectoryQueue> findQueue(const DirectoryLookup &lookup) const = 0;
    // Nothing fills the customers: this always finds nothing.
    virtual std::optional<DirectoryCustomer> findCustomer(const DirectoryCustomerKey &key) const = 0;
};

// The five list calls of the directory service, one per resource; each takes the ids to fetch
// (empty for the whole resource) and answers the entities keyed by their trimmed ids, in the
// order received (of two keys equal after trimming the later one wins). The id of an entity may be
// blank when the server sent a blank key: the snapshot build refuses it. A call fails with the
// transport's error (RpcError), closing cancels the calls in flight.
class VexoDirectoryGateway : public ClosableResource {
public:
    virtual async::Future<QList<DirectoryUser>> listUsers(QStringList ids) = 0;
    virtual async::Future<QList<DirectoryDepartment>> listDepartments(QStringList ids) = 0;
    virtual async::Future<QList<DirectoryQueue>> listQueues(QStringList ids) = 0;
    virtual async::Future<QList<DirectoryInboundCampaign>> listInboundCampaigns(QStringList ids) = 0;
    virtual async::Future<QList<DirectoryOutboundCampaign>> listOutboundCampaigns(QStringList ids) = 0;
};

}  // namespace vexo
