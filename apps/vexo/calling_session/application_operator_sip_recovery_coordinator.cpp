#include "apps/vexo/calling_session/application_operator_sip_recovery_coordinator.h"

#include "client_operator/status/client_operator_status_controller.h"

namespace vexo {
namespace {

bool running(const async::Future<void> &operation) {
    return operation.isValid() && !operation.isCompleted();
}

}  // namespace

ApplicationOperatorSipRecoveryCoordinator::ApplicationOperatorSipRecoveryCoordinator(
    ApplicationCallingSession &session, bool initiallyPaused,
    ClientOperatorStatusController &statusController)
    : ApplicationOperatorSipRecoveryCoordinator(
          session.confirmationHub(), initiallyPaused, [&statusController] {
              return statusController.reconcile(/*sipRegistration=*/true, /*ordinary=*/false);
          }) {}

ApplicationOperatorSipRecoveryCoordinator::ApplicationOperatorSipRecoveryCoordinator(
    const ApplicationSipRegistrationConfirmationHub &confirmations, bool initiallyPaused, Reconcile reconcile)
    : state_(std::make_shared<State>()) {
    state_->reconcile = std::move(reconcile);
    state_->paused = initiallyPaused;
    state_->subscription = confirmations.listen(
        [weak = std::weak_ptr<State>(state_)](const ApplicationSipRegistrationConfirmed &confirmation) {
            if (auto state = weak.lock()) handleConfirmation(state, confirmation);
        });
}

ApplicationOperatorSipRecoveryCoordinator::~ApplicationOperatorSipRecoveryCoordinator() {
    state_->closed = true;
    state_->subscription.cancel().ignore();
}

void ApplicationOperatorSipRecoveryCoordinator::handleConfirmation(
    const std::shared_ptr<State> &state, const ApplicationSipRegistrationConfirmed &c) {
    if (state->closed) return;
    if (state->lastRevision && c.revision <= *state->lastRevision) return;
    state->lastRevision = c.revision;
    state->queue.push_back(c);
    attemptDrain(state);
}

bool ApplicationOperatorSipRecoveryCoordinator::attemptDrain(const std::shared_ptr<State> &state) {
    if (state->closed || state->paused || state->queue.empty() || running(state->operation)) return false;
    const auto generation = ++state->generation;
    state->operation = drain(state);
    // When it ends and is still the current one, it is forgotten and the next drain may start.
    state->operation
        .then([weak = std::weak_ptr<State>(state), generation] {
            auto alive = weak.lock();
            if (!alive || alive->generation != generation) return;
            alive->operation = async::Future<void>();
            attemptDrain(alive);
        })
        .ignore();
    return true;
}

async::Future<void> ApplicationOperatorSipRecoveryCoordinator::drain(std::shared_ptr<State> state) {
    while (!state->closed && !state->paused && !state->queue.empty()) {
        state->queue.pop_front();
        try {
            co_await state->reconcile();
        } catch (...) {
            // The status controller reports its own failures; the next confirmation tries again.
        }
    }
}

async::Future<void> ApplicationOperatorSipRecoveryCoordinator::pause() {
    if (state_->closed) return async::Future<void>::completed();
    state_->paused = true;
    return runPause(state_);
}

async::Future<void> ApplicationOperatorSipRecoveryCoordinator::runPause(std::shared_ptr<State> state) {
    if (running(state->operation)) co_await state->operation;
}

async::Future<void> ApplicationOperatorSipRecoveryCoordinator::resume() {
    if (state_->closed) return async::Future<void>::completed();
    state_->paused = false;
    return runResume(state_);
}

async::Future<void> ApplicationOperatorSipRecoveryCoordinator::runResume(std::shared_ptr<State> state) {
    while (!state->closed && !state->paused) {
        attemptDrain(state);
        if (!running(state->operation)) co_return;
        const auto operation = state->operation;
        co_await operation;
    }
}

async::Future<void> ApplicationOperatorSipRecoveryCoordinator::close() {
    if (!state_->closing.isValid()) state_->closing = runClose(state_);
    return state_->closing;
}

async::Future<void> ApplicationOperatorSipRecoveryCoordinator::runClose(std::shared_ptr<State> state) {
    state->closed = true;
    state->paused = true;
    co_await state->subscription.cancel();
    if (running(state->operation)) co_await state->operation;
    state->queue.clear();
    state->lastRevision.reset();
}

}  // namespace vexo
