#pragma once

// After every confirmed SIP registration of a calling session the operator's status on the server
// may have drifted while calling was away; this makes the status controller reconcile it once per
// confirmation (newest revision only, oldest first), one reconciliation at a time, and holds them
// back while paused (the workspace host replaces its server session, so the status controller has no
// repository). A failed reconciliation is swallowed; the next confirmation is handled as usual.
//   - pause() and close() complete once the running reconciliation has finished.
//   - resume() completes when the queue is empty (or the coordinator is paused or closed again).
// Since the confirmations replay the latest one, a coordinator made for a registered session
// reconciles once at once (at resume when made paused). UI thread only.
//
//     ApplicationOperatorSipRecoveryCoordinator coordinator(*session, true, statusController);
//     co_await coordinator.resume();
//     co_await coordinator.close();

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "apps/vexo/calling_session/application_calling_session.h"
#include "apps/vexo/calling_session/application_sip_registration_confirmation_hub.h"

namespace vexo {

class ClientOperatorStatusController;

class ApplicationOperatorSipRecoveryCoordinator {
public:
    using Reconcile = std::function<async::Future<void>()>;

    // Reconciles with the form that protects the newest manual status the operator chose.
    ApplicationOperatorSipRecoveryCoordinator(ApplicationCallingSession &session, bool initiallyPaused,
                                              ClientOperatorStatusController &statusController);
    ApplicationOperatorSipRecoveryCoordinator(const ApplicationSipRegistrationConfirmationHub &confirmations,
                                              bool initiallyPaused, Reconcile reconcile);
    ~ApplicationOperatorSipRecoveryCoordinator();
    ApplicationOperatorSipRecoveryCoordinator(const ApplicationOperatorSipRecoveryCoordinator &) = delete;
    ApplicationOperatorSipRecoveryCoordinator &operator=(const ApplicationOperatorSipRecoveryCoordinator &) =
        delete;

    async::Future<void> pause();
    async::Future<void> resume();
    async::Future<void> close();

    bool isPaused() const { return state_->paused; }
    bool isClosed() const { return state_->closed; }

private:
    struct State {
        Reconcile reconcile;
        std::deque<ApplicationSipRegistrationConfirmed> queue;
        std::optional<qint64> lastRevision;
        async::Future<void> operation;
        std::uint64_t generation = 0;
        bool paused = false;
        bool closed = false;
        async::StreamSubscription subscription;
        async::Future<void> closing;
    };
    static void handleConfirmation(const std::shared_ptr<State> &state,
                                   const ApplicationSipRegistrationConfirmed &c);
    // True when a new drain started.
    static bool attemptDrain(const std::shared_ptr<State> &state);
    static async::Future<void> drain(std::shared_ptr<State> state);
    static async::Future<void> runResume(std::shared_ptr<State> state);
    static async::Future<void> runPause(std::shared_ptr<State> state);
    static async::Future<void> runClose(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

}  // namespace vexo
