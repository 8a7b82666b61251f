#include "client_application/inactivity/client_inactivity_controller.h"

namespace vexo {

ClientInactivityController::ClientInactivityController(async::Duration timeout, Action action,
                                                       async::Scheduler &clock,
                                                       std::unique_ptr<ClientInactivityScheduler> scheduler)
    : timeout_(timeout),
      action_(std::move(action)),
      clock_(clock),
      scheduler_(scheduler ? std::move(scheduler) : std::make_unique<TimerClientInactivityScheduler>(clock)) {
}

ClientInactivityController::~ClientInactivityController() {
    dispose();
}

void ClientInactivityController::start(bool busy) {
    if (disposed_ || started_) return;
    started_ = true;
    busy_ = busy;
    const auto now = clock_.now();
    lastActivity_ = now;
    arm(timeout_, now);
}

void ClientInactivityController::reportActivity(bool force) {
    if (disposed_ || !started_ || actionRunning_) return;
    const auto now = clock_.now();
    lastActivity_ = now;
    expired_ = false;
    if (!force && lastArmedAt_ && now.difference(*lastArmedAt_) < tick) return;
    arm(timeout_, now);
}

void ClientInactivityController::setBusy(bool busy) {
    if (disposed_ || !started_) return;
    busy_ = busy;
    if (!busy_ && expired_) runAction();
}

void ClientInactivityController::dispose() {
    if (disposed_) return;
    disposed_ = true;
    if (task_) task_->cancel();
    task_.reset();
}

void ClientInactivityController::arm(async::Duration delay, DateTime at) {
    if (task_) task_->cancel();
    lastArmedAt_ = at;
    task_ = scheduler_->schedule(delay, alive_.guard([this] { handleDeadline(); }));
}

void ClientInactivityController::handleDeadline() {
    task_.reset();
    if (disposed_ || !started_ || actionRunning_) return;
    const auto now = clock_.now();
    const auto idle = lastActivity_ ? now.difference(*lastActivity_) : async::Duration::zero();
    if (idle < timeout_) {
        arm(timeout_ - idle, now);
        return;
    }
    expired_ = true;
    if (!busy_) runAction();
}

void ClientInactivityController::runAction() {
    if (disposed_ || !expired_ || actionRunning_ || busy_) return;
    actionRunning_ = true;
    async::Future<void> done;
    try {
        done = action_();
    } catch (...) {
        actionRunning_ = false;
        return;
    }
    // A failed action is the action's to report; here it only ends the running mark.
    done.onComplete(alive_.guard([this](const async::Future<void> &) { actionRunning_ = false; }));
}

}  // namespace vexo
