#pragma once

// VexoApiOperatorFavoritesRepository: the operator's favourites, kept in the entry "favoriteIds"
// of the operator's own key-value store (OperatorService ListData and SaveData) as a Struct with
// the lists "favoriteUserIds" and "favoriteGroupNumberIds", under an optimistic revision.
//   - Every operation that needs the server runs on one async::SerialChain, so a write always
//     changes the snapshot the operation before it left. Only cacheOnly loads, and cacheFirst
//     loads once something was loaded, answer the current snapshot at once, outside the chain.
//   - load(): cacheFirst answers a snapshot another operation loaded while it waited; networkFirst
//     answers the last loaded snapshot when the read fails (the failure when nothing was loaded);
//     forceRefresh always answers the read.
//   - A write reads first when nothing was loaded, changes one list (ids compared in lower case),
//     answers the current snapshot without a call when nothing changes, and saves both lists with
//     the current revision. A save refused as aborted or failed_precondition (the revision moved)
//     is repeated once after a fresh read; a failure of that second round carries the detail
//     {"conflictRetry": true}.
//   - A snapshot goes out on the stream only when it differs from the current one.
//   - Failures: "operator.favorites.invalid_data" for a store entry of another shape,
//     "operator.favorites.invalid_id" for a blank id, otherwise "operator.favorites.<code>" in the
//     favourites retry class; once closed, "operator.favorites_closed".
//   - close(): cancels the calls in flight, waits for the chain to drain, forgets the snapshot and
//     closes the stream.
//
//     VexoApiOperatorFavoritesRepository favorites(scheduler, transport, 15s);
//     co_await favorites.load(VexoClientRefreshPolicy::cacheFirst);
//     co_await favorites.setUserFavorite("u1", true);
//
// Use on the scheduler's thread only.

#include <memory>

#include "platform/async/serial_chain.h"
#include "platform/async/stream.h"
#include "vexo_api/connect/connect_services.h"
#include "vexo_client_contracts/operator/operator_favorites_repository.h"
#include "vexo_client_services/vexo_repository_core.h"

namespace vexo {

class VexoApiOperatorFavoritesRepository : public OperatorFavoritesRepository {
public:
    VexoApiOperatorFavoritesRepository(async::Scheduler &scheduler,
                                       std::shared_ptr<api::ConnectCallTransport> transport,
                                       async::Duration requestTimeout);

    async::Future<VexoClientResult<OperatorFavoritesSnapshot>> load(VexoClientRefreshPolicy policy) override;
    async::Future<VexoClientResult<OperatorFavoritesSnapshot>> setUserFavorite(QString userId,
                                                                               bool favorite) override;
    async::Future<VexoClientResult<OperatorFavoritesSnapshot>> setGroupNumberFavorite(QString groupNumberId,
                                                                                      bool favorite) override;
    async::Stream<OperatorFavoritesSnapshot> snapshots() const override { return state_->snapshots.stream(); }
    const OperatorFavoritesSnapshot &snapshot() const { return state_->current; }

    async::Future<void> close() override;
    bool isClosed() const { return state_->core.isClosed(); }

    // Shared with the operations in flight, which may outlive the repository.
    struct State {
        State(async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
              async::Duration requestTimeout);

        async::Scheduler &scheduler;
        VexoRepositoryCore core;
        api::OperatorServiceClient operators;
        OperatorFavoritesSnapshot current;
        bool loaded = false;
        async::StreamController<OperatorFavoritesSnapshot> snapshots =
            async::StreamController<OperatorFavoritesSnapshot>::replayLatest(async::Delivery::synchronous,
                                                                             OperatorFavoritesSnapshot());
        async::SerialChain chain;

        void publish(OperatorFavoritesSnapshot snapshot);
        api::ConnectCallOptions attemptOptions() const;
    };

private:
    enum class List { users, groupNumbers };

    async::Future<VexoClientResult<OperatorFavoritesSnapshot>> write(List list, QString id, bool favorite,
                                                                     QString operation);

    std::shared_ptr<State> state_;
};

}  // namespace vexo
