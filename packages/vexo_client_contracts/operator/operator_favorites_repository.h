#pragma once

// OperatorFavoritesRepository: the operator's favourite users and group numbers. It keeps the
// last snapshot, publishes every change, and runs its reads and writes strictly one after
// another. The futures never fail: every outcome is a result, the failures with source
// "operator" and codes "operator.favorites.<word>" ("operator.favorites_closed" once closed).
//
//     co_await repository->load(VexoClientRefreshPolicy::cacheFirst);
//     co_await repository->setUserFavorite("u1", true);
//
// Use on the scheduler's thread only.

#include <QString>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/operator/operator_favorites.h"
#include "vexo_client_contracts/vexo_client_refresh_policy.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class OperatorFavoritesRepository : public ClosableResource {
public:
    virtual async::Future<VexoClientResult<OperatorFavoritesSnapshot>> load(
        VexoClientRefreshPolicy policy) = 0;
    // Each answers the snapshot after the change (the current one when nothing changed).
    virtual async::Future<VexoClientResult<OperatorFavoritesSnapshot>> setUserFavorite(QString userId,
                                                                                       bool favorite) = 0;
    virtual async::Future<VexoClientResult<OperatorFavoritesSnapshot>> setGroupNumberFavorite(
        QString groupNumberId, bool favorite) = 0;
    // The current snapshot first, then every one published; done once the repository has closed.
    virtual async::Stream<OperatorFavoritesSnapshot> snapshots() const = 0;
};

}  // namespace vexo
