#include "vexo_calling/sip_engine/calls/reinvite_operation_control.h"

#include "platform/errors/errors.h"

namespace vexo {

SipReinviteOperationControl::SipReinviteOperationControl(CallingScheduler &scheduler, Duration timeout)
    : state_(std::make_shared<State>(scheduler, scheduler.now().add(timeout))) {
    startExpiry();
}

SipReinviteOperationControl::SipReinviteOperationControl(CallingScheduler &scheduler, DateTime deadline)
    : state_(std::make_shared<State>(scheduler, deadline)) {
    startExpiry();
}

SipReinviteOperationControl::~SipReinviteOperationControl() {
    // Guarded waits hold the state until the control wins or loses their race; ending the control
    // ends them too, so nothing waits on a control that is gone.
    dispose();
    state_->expiryTask.reset();
}

void SipReinviteOperationControl::startExpiry() {
    const Duration remaining = state_->remaining();
    if (remaining > Duration::zero()) {
        state_->expiryTask = state_->scheduler.schedule(remaining, [state = std::weak_ptr<State>(state_)] {
            if (auto locked = state.lock()) locked->expire();
        });
    } else {
        state_->expire();
    }
}

void SipReinviteOperationControl::dispose() {
    if (state_->disposed) return;
    state_->disposed = true;
    state_->cancel(SipClientTransactionFailureKind::canceled);
}

void SipReinviteOperationControl::throwResumedWithoutCancellation() {
    throw StateError(QStringLiteral("Canceled re-INVITE wait resumed without cancellation."));
}

void SipReinviteOperationControl::State::expire() {
    expired = true;
    cancel(SipClientTransactionFailureKind::timeout);
}

void SipReinviteOperationControl::State::cancel(SipClientTransactionFailureKind kind) {
    if (canceled) return;
    cancelKind = kind;
    canceled = true;
    if (expiryTask) expiryTask->cancel();
    if (!completion.isCompleted()) completion.complete();
}

void SipReinviteOperationControl::State::throwIfUnavailable(Duration reserve) const {
    const Duration left = remaining();
    if (!isDone() && left >= reserve) return;
    const auto kind = canceled ? cancelKind : SipClientTransactionFailureKind::timeout;
    const bool outOfBudget = isExpired() || left < reserve;
    throw SipClientTransactionException(
        kind, outOfBudget ? QStringLiteral("Local re-INVITE operation has no remaining time budget.")
                          : QStringLiteral("Local re-INVITE operation canceled."));
}

}  // namespace vexo
