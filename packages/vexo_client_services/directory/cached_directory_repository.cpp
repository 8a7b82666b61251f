#include "vexo_client_services/directory/cached_directory_repository.h"

#include <QSet>
#include <vector>

#include "platform/text/text.h"
#include "platform/value/value.h"
#include "vexo_client_services/directory/vexo_api_directory_gateway.h"
#include "vexo_client_services/repository_error_mapping.h"
#include "vexo_client_services/vexo_client_closed_failure.h"
#include "vexo_client_services/vexo_client_retry_class.h"

namespace vexo {

namespace {

using Result = VexoClientResult<DirectorySnapshot>;
// Applies one fetched batch to the collections of the snapshot being built; throws when the
// batch cannot be keyed (a blank or repeated id).
using Batch = std::function<void(DirectorySnapshotParts &)>;

// Asked ids: those removed, the answer added (an answer for an id already present replaces it in
// place). No asked ids: the answer replaces the whole collection.
template <class T>
std::shared_ptr<const DirectoryEntries<T>> merged(const DirectoryEntries<T> &current,
                                                  const QStringList &asked, QList<T> fetched,
                                                  const QString &collection) {
    if (asked.isEmpty()) {
        return std::make_shared<const DirectoryEntries<T>>(
            DirectoryEntries<T>::fromList(std::move(fetched), collection));
    }
    const QSet<QString> removed(asked.begin(), asked.end());
    QList<T> items;
    QHash<QString, qsizetype> places;
    items.reserve(current.size() + fetched.size());
    for (const T &entity : current.values()) {
        const QString id = text::trim(entity.id);
        if (removed.contains(id)) continue;
        places.insert(id, items.size());
        items.append(entity);
    }
    for (T &entity : fetched) {
        const QString id = text::trim(entity.id);
        const auto place = places.constFind(id);
        if (place != places.constEnd()) {
            items[*place] = std::move(entity);
        } else {
            places.insert(id, items.size());
            items.append(std::move(entity));
        }
    }
    return std::make_shared<const DirectoryEntries<T>>(
        DirectoryEntries<T>::fromList(std::move(items), collection));
}

template <class T>
async::Future<Batch> batchOf(async::Future<QList<T>> call, QStringList asked,
                             std::shared_ptr<const DirectoryEntries<T>> DirectorySnapshotParts::*part,
                             QString collection) {
    return call.then(
        [asked = std::move(asked), part, collection = std::move(collection)](const QList<T> &fetched) {
            return Batch([asked, part, collection, fetched](DirectorySnapshotParts &parts) {
                parts.*part = merged(*(parts.*part), asked, fetched, collection);
            });
        });
}

async::Future<Batch> startCall(VexoDirectoryGateway &gateway, DirectoryResource resource, QStringList ids) {
    const QString collection = clientEnumName(resource);
    switch (resource) {
        case DirectoryResource::users:
            return batchOf(gateway.listUsers(ids), ids, &DirectorySnapshotParts::users, collection);
        case DirectoryResource::departments:
            return batchOf(gateway.listDepartments(ids), ids, &DirectorySnapshotParts::departments,
                           collection);
        case DirectoryResource::queues:
            return batchOf(gateway.listQueues(ids), ids, &DirectorySnapshotParts::queues, collection);
        case DirectoryResource::inboundCampaigns:
            return batchOf(gateway.listInboundCampaigns(ids), ids, &DirectorySnapshotParts::inboundCampaigns,
                           collection);
        case DirectoryResource::outboundCampaigns:
            return batchOf(gateway.listOutboundCampaigns(ids), ids,
                           &DirectorySnapshotParts::outboundCampaigns, collection);
    }
    return batchOf(gateway.listUsers(ids), ids, &DirectorySnapshotParts::users, collection);
}

VexoClientFailureResult loadFailure(const std::exception_ptr &error, const DirectoryLoadRequest &request) {
    std::vector<value::Value> names;
    for (DirectoryResource resource : request.resources()) names.emplace_back(clientEnumName(resource));
    return VexoClientFailureResult(mapRepositoryError(
        error, QStringLiteral("directory.load"), VexoClientRetryClasses::directory(), false,
        value::ValueMap({{QStringLiteral("resources"), value::Value::list(std::move(names))}})));
}

VexoClientFailureResult closedResult() {
    return VexoClientFailureResult(VexoClientClosedFailures::directory().failure());
}

}  // namespace

bool CachedDirectoryRepository::State::isFresh(DirectoryResource resource, const QStringList &ids,
                                               const DateTime &now) const {
    const Duration lifetime = policy.lifetime(resource);
    const auto fresh = [&](const DateTime &fetchedAt) { return now.difference(fetchedAt) < lifetime; };
    const Coverage &covered = coverage[static_cast<std::size_t>(resource)];
    if (covered.whole && fresh(*covered.whole)) return true;
    if (ids.isEmpty()) return false;
    for (const QString &id : ids) {
        const auto fetchedAt = covered.ids.constFind(id);
        if (fetchedAt == covered.ids.constEnd() || !fresh(*fetchedAt)) return false;
    }
    return true;
}

CachedDirectoryRepository::CachedDirectoryRepository(async::Scheduler &scheduler,
                                                     std::shared_ptr<VexoDirectoryGateway> gateway,
                                                     DirectoryCachePolicy policy,
                                                     std::function<DateTime()> clock)
    : state_(std::make_shared<State>()) {
    state_->gateway = std::move(gateway);
    state_->policy = policy;
    state_->clock = clock ? std::move(clock)
                          : std::function<DateTime()>([&scheduler] { return scheduler.now().toUtc(); });
}

std::shared_ptr<CachedDirectoryRepository> CachedDirectoryRepository::forTransport(
    async::Scheduler &scheduler, DirectoryCachePolicy policy, async::Duration requestTimeout,
    std::shared_ptr<api::ConnectCallTransport> transport) {
    return std::make_shared<CachedDirectoryRepository>(
        scheduler, std::make_shared<VexoApiDirectoryGateway>(scheduler, std::move(transport), requestTimeout),
        policy);
}

async::Future<Result> CachedDirectoryRepository::load(DirectoryLoadRequest request) {
    const std::shared_ptr<State> state = state_;
    if (state->closed) return async::Future<Result>::completed(closedResult());
    const VexoClientRefreshPolicy policy = request.refreshPolicy();
    if (policy == VexoClientRefreshPolicy::cacheOnly) {
        return async::Future<Result>::completed(VexoClientSuccess<DirectorySnapshot>(state->current));
    }
    const DateTime now = state->clock();
    QList<DirectoryResource> kept;
    std::map<DirectoryResource, QStringList> ids;
    for (DirectoryResource resource : request.resources()) {
        const QStringList asked = request.idsOf(resource);
        if (policy == VexoClientRefreshPolicy::cacheFirst && state->isFresh(resource, asked, now)) continue;
        kept.append(resource);
        if (!asked.isEmpty()) ids.emplace(resource, asked);
    }
    if (kept.isEmpty()) {
        return async::Future<Result>::completed(VexoClientSuccess<DirectorySnapshot>(state->current));
    }
    DirectoryLoadRequest effective({.resources = kept, .ids = std::move(ids), .refreshPolicy = policy});
    const QString key = effective.key();
    if (const auto running = state->inFlight.constFind(key); running != state->inFlight.constEnd()) {
        return running->load;
    }
    const quint64 serial = state->nextSerial++;
    async::Future<Result> loading = fetch(state, std::move(effective));
    state->inFlight.insert(key, InFlight{serial, loading});
    loading.onComplete([state, key, serial](const async::Future<Result> &) {
        const auto entry = state->inFlight.constFind(key);
        if (entry != state->inFlight.constEnd() && entry->serial == serial) state->inFlight.remove(key);
    });
    return loading;
}

async::Future<Result> CachedDirectoryRepository::fetch(std::shared_ptr<State> state,
                                                       DirectoryLoadRequest request) {
    std::vector<async::Future<Batch>> calls;
    calls.reserve(static_cast<std::size_t>(request.resources().size()));
    for (DirectoryResource resource : request.resources()) {
        calls.push_back(startCall(*state->gateway, resource, request.idsOf(resource)));
    }
    std::vector<Batch> batches;
    std::exception_ptr error;
    for (async::Future<Batch> &call : calls) {
        try {
            batches.push_back(co_await call);
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    if (error) co_return loadFailure(error, request);
    if (state->closed) co_return closedResult();

    const DateTime now = state->clock();
    std::optional<DirectorySnapshot> next;
    try {
        DirectorySnapshotParts parts = state->current.parts();
        for (const Batch &batch : batches) batch(parts);
        next.emplace(std::move(parts), state->current.revision() + 1);
    } catch (...) {
        co_return loadFailure(std::current_exception(), request);
    }
    // Only now that the answer has become the snapshot does it count as fetched.
    for (DirectoryResource resource : request.resources()) {
        Coverage &covered = state->coverage[static_cast<std::size_t>(resource)];
        const QStringList asked = request.idsOf(resource);
        if (asked.isEmpty()) {
            covered.whole = now;
            covered.ids.clear();
        } else {
            for (const QString &id : asked) covered.ids.insert(id, now);
        }
    }
    state->current = *next;
    state->snapshots.add(state->current);
    co_return VexoClientSuccess<DirectorySnapshot>(state->current);
}

std::optional<DirectoryUser> CachedDirectoryRepository::findUser(const DirectoryLookup &lookup) const {
    return findDirectoryEntity(state_->current.users(), lookup);
}

std::optional<DirectoryQueue> CachedDirectoryRepository::findQueue(const DirectoryLookup &lookup) const {
    return findDirectoryEntity(state_->current.queues(), lookup);
}

std::optional<DirectoryCustomer> CachedDirectoryRepository::findCustomer(
    const DirectoryCustomerKey &key) const {
    const auto found = state_->current.customers().constFind(key);
    if (found == state_->current.customers().constEnd()) return std::nullopt;
    return *found;
}

async::Future<void> CachedDirectoryRepository::close() {
    return state_->closing.run([state = state_] { return shutdown(state); });
}

async::Future<void> CachedDirectoryRepository::shutdown(std::shared_ptr<State> state) {
    state->closed = true;
    co_await state->gateway->close();
    const QList<InFlight> running = state->inFlight.values();
    for (const InFlight &entry : running) co_await entry.load;
    state->inFlight.clear();
    state->coverage = {};
    state->current = DirectorySnapshot();
    co_await state->snapshots.close();
}

}  // namespace vexo
