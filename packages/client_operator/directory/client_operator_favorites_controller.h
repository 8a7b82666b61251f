#pragma once

// Keeps a directory page's view of the operator's favourites: the snapshot last received, whether
// a load is in flight, the ids whose change is in flight, and the last failure. One change per id
// is in flight at a time; a second click on the same entry sends nothing. A failed load or change
// is kept in the state and passed to onFailure; nothing is retried on its own.
//
//     ClientOperatorFavoritesController favorites(dependencies.favoritesRepository, notify);
//     favorites.start();                                   // follows the snapshots, then loads
//     favorites.setUserFavorite(entry.id, true).ignore();
//
// states() is synchronous and replays the latest state; every update is published. Answers that
// arrive after dispose() are dropped. Use on the scheduler's thread only.

#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/operator/operator_favorites.h"
#include "vexo_client_contracts/operator/operator_favorites_repository.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

struct ClientOperatorFavoritesState {
    OperatorFavoritesSnapshot snapshot = {};
    bool loading = false;
    // Canonical ids.
    QSet<QString> pendingUserIds = {};
    QSet<QString> pendingGroupNumberIds = {};
    std::optional<VexoClientFailure> failure = {};

    bool isUserPending(const QString &id) const;
    bool isGroupNumberPending(const QString &id) const;
};

class ClientOperatorFavoritesController {
public:
    ClientOperatorFavoritesController(std::shared_ptr<OperatorFavoritesRepository> repository,
                                      std::function<void(const VexoClientFailure &)> onFailure);
    ~ClientOperatorFavoritesController();
    ClientOperatorFavoritesController(const ClientOperatorFavoritesController &) = delete;
    ClientOperatorFavoritesController &operator=(const ClientOperatorFavoritesController &) = delete;

    const ClientOperatorFavoritesState &state() const;
    async::Stream<ClientOperatorFavoritesState> states() const;

    // Once, and not after dispose(): follows the repository's snapshots, then loads.
    void start();
    // Nothing while a load is in flight; cacheFirst unless forceRefresh.
    async::Future<void> load(bool forceRefresh = false);
    // Complete once the state has been updated (at once when refused).
    async::Future<void> setUserFavorite(QString userId, bool favorite);
    async::Future<void> setGroupNumberFavorite(QString groupNumberId, bool favorite);
    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
