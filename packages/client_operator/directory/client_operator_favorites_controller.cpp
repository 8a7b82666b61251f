#include "client_operator/directory/client_operator_favorites_controller.h"

#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {

bool ClientOperatorFavoritesState::isUserPending(const QString &id) const {
    return pendingUserIds.contains(canonicalId(id));
}

bool ClientOperatorFavoritesState::isGroupNumberPending(const QString &id) const {
    return pendingGroupNumberIds.contains(canonicalId(id));
}

struct ClientOperatorFavoritesController::Impl {
    std::shared_ptr<OperatorFavoritesRepository> repository;
    std::function<void(const VexoClientFailure &)> onFailure;
    ClientOperatorFavoritesState state;
    async::StreamController<ClientOperatorFavoritesState> states;
    async::StreamSubscription subscription;
    bool started = false;
    bool disposed = false;

    struct Update {
        std::optional<OperatorFavoritesSnapshot> snapshot = {};
        std::optional<bool> loading = {};
        std::optional<QSet<QString>> pendingUserIds = {};
        std::optional<QSet<QString>> pendingGroupNumberIds = {};
        std::optional<VexoClientFailure> failure = {};
        bool clearFailure = false;
    };

    void update(Update change) {
        if (disposed) return;
        ClientOperatorFavoritesState next = state;
        if (change.snapshot) next.snapshot = std::move(*change.snapshot);
        if (change.loading) next.loading = *change.loading;
        if (change.pendingUserIds) next.pendingUserIds = std::move(*change.pendingUserIds);
        if (change.pendingGroupNumberIds)
            next.pendingGroupNumberIds = std::move(*change.pendingGroupNumberIds);
        if (change.clearFailure)
            next.failure.reset();
        else if (change.failure)
            next.failure = std::move(change.failure);
        state = std::move(next);
        states.add(state);
    }

    void report(const VexoClientFailure &failure) const {
        if (onFailure) onFailure(failure);
    }
};

namespace {

using Impl = ClientOperatorFavoritesController::Impl;

async::Future<void> runLoad(std::shared_ptr<Impl> self, bool forceRefresh) {
    if (self->disposed || self->state.loading) co_return;
    self->update({.loading = true, .clearFailure = true});
    const auto result = co_await self->repository->load(forceRefresh ? VexoClientRefreshPolicy::forceRefresh
                                                                     : VexoClientRefreshPolicy::cacheFirst);
    if (self->disposed) co_return;
    if (result.isSuccess()) {
        self->update({.snapshot = result.value(), .loading = false, .clearFailure = true});
        co_return;
    }
    self->update({.loading = false, .failure = result.failure()});
    self->report(result.failure());
}

async::Future<void> runChange(std::shared_ptr<Impl> self, bool user, QString id, bool favorite) {
    if (self->disposed) co_return;
    const QString key = canonicalId(id);
    if (key.isEmpty()) co_return;
    const auto pendingOf = [&self, user]() -> const QSet<QString> & {
        return user ? self->state.pendingUserIds : self->state.pendingGroupNumberIds;
    };
    if (pendingOf().contains(key)) co_return;
    const auto withPending = [&self, user](QSet<QString> pending) {
        Impl::Update change{.clearFailure = true};
        change.pendingUserIds = user ? pending : self->state.pendingUserIds;
        change.pendingGroupNumberIds = user ? self->state.pendingGroupNumberIds : pending;
        return change;
    };
    QSet<QString> pending = pendingOf();
    pending.insert(key);
    self->update(withPending(std::move(pending)));

    const QString trimmed = text::trim(id);
    // Chosen before the await: the compiler evaluates both arms of a conditional under co_await.
    auto change = user ? self->repository->setUserFavorite(trimmed, favorite)
                       : self->repository->setGroupNumberFavorite(trimmed, favorite);
    const auto result = co_await std::move(change);
    if (self->disposed) co_return;
    pending = pendingOf();
    pending.remove(key);
    Impl::Update next = withPending(std::move(pending));
    if (result.isSuccess()) {
        next.snapshot = result.value();
        self->update(std::move(next));
        co_return;
    }
    next.clearFailure = false;
    next.failure = result.failure();
    self->update(std::move(next));
    self->report(result.failure());
}

}  // namespace

ClientOperatorFavoritesController::ClientOperatorFavoritesController(
    std::shared_ptr<OperatorFavoritesRepository> repository,
    std::function<void(const VexoClientFailure &)> onFailure)
    : impl_(std::make_shared<Impl>()) {
    impl_->repository = std::move(repository);
    impl_->onFailure = std::move(onFailure);
    impl_->states = async::StreamController<ClientOperatorFavoritesState>::replayLatest(
        async::Delivery::synchronous, impl_->state);
}

ClientOperatorFavoritesController::~ClientOperatorFavoritesController() {
    dispose();
}

const ClientOperatorFavoritesState &ClientOperatorFavoritesController::state() const {
    return impl_->state;
}

async::Stream<ClientOperatorFavoritesState> ClientOperatorFavoritesController::states() const {
    return impl_->states.stream();
}

void ClientOperatorFavoritesController::start() {
    if (impl_->started || impl_->disposed) return;
    impl_->started = true;
    impl_->subscription = impl_->repository->snapshots().listen(
        [self = impl_.get()](const auto &snapshot) { self->update({.snapshot = snapshot}); });
    load().ignore();
}

async::Future<void> ClientOperatorFavoritesController::load(bool forceRefresh) {
    return runLoad(impl_, forceRefresh);
}

async::Future<void> ClientOperatorFavoritesController::setUserFavorite(QString userId, bool favorite) {
    return runChange(impl_, true, std::move(userId), favorite);
}

async::Future<void> ClientOperatorFavoritesController::setGroupNumberFavorite(QString groupNumberId,
                                                                              bool favorite) {
    return runChange(impl_, false, std::move(groupNumberId), favorite);
}

void ClientOperatorFavoritesController::dispose() {
    if (impl_->disposed) return;
    impl_->disposed = true;
    impl_->subscription.cancel().ignore();
    if (!impl_->states.isClosed()) impl_->states.close().ignore();
}

}  // namespace vexo
