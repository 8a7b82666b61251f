#include "client_operator/spy/client_operator_spy_controller.h"

#include <exception>
#include <optional>
#include <utility>

#include "platform/async/scheduler.h"
#include "platform/async/timer.h"

namespace vexo {

struct ClientOperatorSpyController::Impl {
    std::shared_ptr<ClientOperatorSpyCallingPort> port;
    std::shared_ptr<ClientMonitorCallsRepository> monitorCalls;
    std::function<void(const VexoClientFailure &)> onFailure;
    async::Scheduler &scheduler = async::Scheduler::current();
    ClientOperatorSpyState state = ClientOperatorSpyState::initial();
    async::StreamController<ClientOperatorSpyState> states =
        async::StreamController<ClientOperatorSpyState>::replayLatest(async::Delivery::synchronous,
                                                                      ClientOperatorSpyState::initial());
    qint64 generation = 0;
    async::Timer refreshTimer;
    struct Load {
        qint64 generation;
        async::Future<void> future;
    };
    std::optional<Load> inFlight;
    async::StreamSubscription calling;
    bool disposed = false;
    std::weak_ptr<Impl> self;

    void replace(ClientOperatorSpyState next) {
        if (disposed) return;
        state = std::move(next);
        states.add(state);
    }
    void change(ClientOperatorSpyStateChanges changes) { replace(state.copyWith(std::move(changes))); }

    bool isCurrent(qint64 gen) const { return !disposed && gen == generation; }
    bool isCurrent(qint64 gen, const QString &userId) const {
        return isCurrent(gen) && state.target() && state.target()->userId() == userId;
    }
    // Still about the same listen-in call: a later start, a reset or dispose() replaced it.
    bool isCurrentCall(qint64 gen, const CallId &callId) const {
        return isCurrent(gen) && state.callId() == callId;
    }

    // A new call may be placed, and none is live beside the listen-in.
    static bool callingReadyIn(const VexoCallingViewState &viewState) {
        return viewState.actions.canStartCall && viewState.calls.empty();
    }

    void reset() {
        ++generation;
        refreshTimer.cancel();
        inFlight.reset();
        replace(ClientOperatorSpyState::initial());
    }

    void scheduleRefresh(qint64 gen) {
        if (disposed || gen != generation || state.phase() == ClientOperatorSpyPhase::idle) return;
        refreshTimer.cancel();
        refreshTimer = scheduler.schedule(refreshInterval, [this, gen] {
            if (isCurrent(gen)) refreshNow().ignore();
        });
    }

    async::Future<void> refreshNow();
    void synchronizeCalling(const VexoCallingViewState &viewState);

    VexoClientFailure failure(const QString &code, const QString &message,
                              const std::exception_ptr &error) const {
        return VexoClientFailure(code, message, operation, QStringLiteral("calling"),
                                 {.retryability = VexoClientFailureRetryability::safe,
                                  .cause = error,
                                  .stackTrace = async::stackTraceOf(error)});
    }
    void report(const VexoClientFailure &failure) const {
        // A copy: the owner may replace or drop the controller from inside its callback.
        if (auto callback = onFailure) callback(failure);
    }
};

namespace {

using Impl = ClientOperatorSpyController::Impl;

async::Future<void> loadCalls(std::shared_ptr<Impl> self, qint64 gen, QString userId);
async::Future<void> restoreListenOnly(std::shared_ptr<Impl> self, qint64 gen);
async::Future<void> runEnd(std::shared_ptr<Impl> self);

async::Future<void> loadAndSchedule(std::shared_ptr<Impl> self, qint64 gen, QString userId) {
    // The rhythm goes on whatever the load did; an error still reaches the waiting refresh().
    std::exception_ptr error;
    try {
        co_await loadCalls(self, gen, std::move(userId));
    } catch (...) {
        error = std::current_exception();
    }
    if (self->inFlight && self->inFlight->generation == gen) self->inFlight.reset();
    self->scheduleRefresh(gen);
    if (error) std::rethrow_exception(error);
}

async::Future<void> loadCalls(std::shared_ptr<Impl> self, qint64 gen, QString userId) {
    const bool hadData = self->state.lastUpdatedAt().has_value();
    self->change({.refreshStatus = ClientOperatorSpyRefreshStatus::loading,
                  .failure = Field<VexoClientFailure>::clear()});
    const auto result = co_await self->monitorCalls->listUserActiveCalls(userId);
    if (!self->isCurrent(gen, userId)) co_return;
    if (result.isFailure()) {
        self->change({.refreshStatus = hadData ? ClientOperatorSpyRefreshStatus::stale
                                               : ClientOperatorSpyRefreshStatus::failed,
                      .failure = result.failure()});
        co_return;
    }
    self->change({.refreshStatus = ClientOperatorSpyRefreshStatus::ready,
                  .calls = result.value(),
                  .failure = Field<VexoClientFailure>::clear(),
                  .lastUpdatedAt = self->scheduler.now().toLocal()});
    if (self->state.calls().isEmpty() && self->state.mode() == VexoSupervisorSpyMode::whisperToOperator &&
        self->state.phase() == ClientOperatorSpyPhase::active)
        restoreListenOnly(self, gen).ignore();
}

async::Future<void> runStart(std::shared_ptr<Impl> self) {
    if (self->disposed || !self->state.target() || self->state.phase() != ClientOperatorSpyPhase::preview ||
        !self->state.callingReady())
        co_return;
    const qint64 gen = self->generation;
    const ClientOperatorSpyTarget target = *self->state.target();
    self->change({.phase = ClientOperatorSpyPhase::connecting, .failure = Field<VexoClientFailure>::clear()});
    std::exception_ptr error;
    try {
        auto plan =
            VexoSupervisorSpyPlanner::plan({.displayName = target.title(), .userId = target.userId()});
        const CallId callId = co_await self->port->startSpy(std::move(plan));
        if (!self->isCurrent(gen, target.userId())) {
            // Placed for a colleague that was left meanwhile: nobody is to hear it.
            co_await self->port->end(callId);
            co_return;
        }
        self->change({.callId = callId});
        self->synchronizeCalling(self->port->viewState());
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self->isCurrent(gen, target.userId())) co_return;
    const auto failure = self->failure(ClientOperatorSpyController::startFailedCode,
                                       ClientOperatorSpyController::startFailedMessage, error);
    self->change({.phase = ClientOperatorSpyPhase::preview, .failure = failure});
    self->report(failure);
}

async::Future<void> runToggle(std::shared_ptr<Impl> self) {
    if (self->disposed || !self->state.callId() || !canChangeMode(self->state)) co_return;
    const qint64 gen = self->generation;
    const CallId callId = *self->state.callId();
    const VexoSupervisorSpyMode next = self->state.mode() == VexoSupervisorSpyMode::listenOnly
                                           ? VexoSupervisorSpyMode::whisperToOperator
                                           : VexoSupervisorSpyMode::listenOnly;
    self->change({.modePending = true, .failure = Field<VexoClientFailure>::clear()});
    std::exception_ptr error;
    try {
        co_await self->port->setMode(callId, next);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self->isCurrentCall(gen, callId)) co_return;
    if (error) {
        const auto failure = self->failure(ClientOperatorSpyController::modeFailedCode,
                                           ClientOperatorSpyController::modeFailedMessage, error);
        self->change({.modePending = false, .failure = failure});
        self->report(failure);
        co_return;
    }
    self->change({.mode = next, .modePending = false});
    if (next == VexoSupervisorSpyMode::whisperToOperator && self->state.calls().isEmpty())
        co_await restoreListenOnly(self, gen);
}

async::Future<void> restoreListenOnly(std::shared_ptr<Impl> self, qint64 gen) {
    if (!self->state.callId() || gen != self->generation || self->disposed || self->state.modePending() ||
        self->state.mode() != VexoSupervisorSpyMode::whisperToOperator)
        co_return;
    const CallId callId = *self->state.callId();
    self->change({.modePending = true});
    std::exception_ptr error;
    try {
        co_await self->port->setMode(callId, VexoSupervisorSpyMode::listenOnly);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self->isCurrentCall(gen, callId)) co_return;
    if (!error) {
        self->change({.mode = VexoSupervisorSpyMode::listenOnly, .modePending = false});
        co_return;
    }
    const auto failure = self->failure(ClientOperatorSpyController::confidentialityResetFailedCode,
                                       ClientOperatorSpyController::confidentialityResetFailedMessage, error);
    self->change({.modePending = false, .failure = failure});
    self->report(failure);
    // The colleague may still hear the listener: the call must not go on.
    co_await runEnd(self);
}

async::Future<void> runEnd(std::shared_ptr<Impl> self) {
    if (self->disposed || !self->state.callId() || self->state.phase() == ClientOperatorSpyPhase::ending)
        co_return;
    const ClientOperatorSpyPhase before = self->state.phase();
    const CallId callId = *self->state.callId();
    self->change({.phase = ClientOperatorSpyPhase::ending});
    std::exception_ptr error;
    try {
        // Success needs nothing more: the call's end arrives with the view states.
        co_await self->port->end(callId);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error || self->disposed || self->state.callId() != callId) co_return;
    const auto failure = self->failure(ClientOperatorSpyController::endFailedCode,
                                       ClientOperatorSpyController::endFailedMessage, error);
    self->change({.phase = before, .failure = failure});
    self->report(failure);
}

const VexoCallCardSnapshot *findCard(const VexoCallingViewState &viewState, const CallId &callId) {
    for (const auto &card : viewState.calls)
        if (card.callId == callId) return &card;
    for (const auto &card : viewState.endedCalls)
        if (card.callId == callId) return &card;
    return nullptr;
}

}  // namespace

async::Future<void> Impl::refreshNow() {
    if (disposed || !state.target() || state.phase() == ClientOperatorSpyPhase::idle)
        return async::Future<void>::completed();
    if (inFlight && inFlight->generation == generation) return inFlight->future;
    refreshTimer.cancel();
    const qint64 gen = generation;
    // Every wait resumes in a later microtask, so the load is remembered before it can end.
    auto future = loadAndSchedule(self.lock(), gen, state.target()->userId());
    inFlight = Load{gen, future};
    return future;
}

void Impl::synchronizeCalling(const VexoCallingViewState &viewState) {
    if (disposed) return;
    switch (state.phase()) {
        case ClientOperatorSpyPhase::idle:
            return;
        case ClientOperatorSpyPhase::preview:
            change({.callingReady = callingReadyIn(viewState)});
            return;
        case ClientOperatorSpyPhase::connecting:
        case ClientOperatorSpyPhase::active:
        case ClientOperatorSpyPhase::ending:
            break;
    }
    if (!state.callId()) return;
    const VexoCallCardSnapshot *card = findCard(viewState, *state.callId());
    if (card == nullptr || card->state == CallState::terminated || card->state == CallState::failed) {
        // A call just placed may not be published yet.
        if (card == nullptr && state.phase() == ClientOperatorSpyPhase::connecting) return;
        reset();
        return;
    }
    // The hang-up's own first view state shows the call terminating: that is the ending going on,
    // not the call coming back, so the end button stays busy until the call is gone.
    const bool hangingUp =
        state.phase() == ClientOperatorSpyPhase::ending && card->state == CallState::terminating;
    ClientOperatorSpyStateChanges changes{.phase = hangingUp           ? ClientOperatorSpyPhase::ending
                                                   : card->connectedAt ? ClientOperatorSpyPhase::active
                                                                       : ClientOperatorSpyPhase::connecting,
                                          .callState = card->state,
                                          .callingReady = false};
    changes.establishedAt =
        card->connectedAt ? Field<DateTime>(*card->connectedAt) : Field<DateTime>::clear();
    change(std::move(changes));
}

ClientOperatorSpyController::ClientOperatorSpyController(
    std::shared_ptr<ClientOperatorSpyCallingPort> port,
    std::shared_ptr<ClientMonitorCallsRepository> monitorCalls,
    std::function<void(const VexoClientFailure &)> onFailure)
    : impl_(std::make_shared<Impl>()) {
    impl_->self = impl_;
    impl_->port = std::move(port);
    impl_->monitorCalls = std::move(monitorCalls);
    impl_->onFailure = std::move(onFailure);
    impl_->calling = impl_->port->viewStates().listen(
        [self = impl_.get()](const VexoCallingViewState &viewState) { self->synchronizeCalling(viewState); });
    impl_->synchronizeCalling(impl_->port->viewState());
}

ClientOperatorSpyController::~ClientOperatorSpyController() {
    dispose();
}

const ClientOperatorSpyState &ClientOperatorSpyController::state() const {
    return impl_->state;
}

async::Stream<ClientOperatorSpyState> ClientOperatorSpyController::states() const {
    return impl_->states.stream();
}

double ClientOperatorSpyController::microphoneLevel() const {
    return impl_->port->microphoneLevel();
}

async::Stream<double> ClientOperatorSpyController::microphoneLevels() const {
    return impl_->port->microphoneLevels();
}

void ClientOperatorSpyController::openPreview(ClientOperatorSpyTarget target) {
    Impl &self = *impl_;
    if (self.disposed) return;
    switch (self.state.phase()) {
        case ClientOperatorSpyPhase::connecting:
        case ClientOperatorSpyPhase::active:
        case ClientOperatorSpyPhase::ending:
            return;
        case ClientOperatorSpyPhase::idle:
        case ClientOperatorSpyPhase::preview:
            break;
    }
    ++self.generation;
    self.refreshTimer.cancel();
    self.replace(ClientOperatorSpyState({.phase = ClientOperatorSpyPhase::preview,
                                         .refreshStatus = ClientOperatorSpyRefreshStatus::loading,
                                         .target = std::move(target),
                                         .callingReady = Impl::callingReadyIn(self.port->viewState())}));
    refresh().ignore();
}

void ClientOperatorSpyController::closePreview() {
    if (impl_->disposed || impl_->state.phase() != ClientOperatorSpyPhase::preview) return;
    impl_->reset();
}

async::Future<void> ClientOperatorSpyController::refresh() {
    return impl_->refreshNow();
}

async::Future<void> ClientOperatorSpyController::start() {
    return runStart(impl_);
}

async::Future<void> ClientOperatorSpyController::toggleMicrophoneMode() {
    return runToggle(impl_);
}

async::Future<void> ClientOperatorSpyController::end() {
    return runEnd(impl_);
}

void ClientOperatorSpyController::dispose() {
    Impl &self = *impl_;
    if (self.disposed) return;
    self.disposed = true;
    ++self.generation;
    self.refreshTimer.cancel();
    self.inFlight.reset();
    self.calling.cancel().ignore();
    self.states.close().ignore();
}

}  // namespace vexo
