#pragma once

// SipReinviteOperationControl: the time budget and cancellation handle of one whole hold or resume
// operation, which may span several re-INVITE attempts, authorization waits and glare back-offs.
// Whoever started the operation may cancel it at any time between two of its steps; the session
// checks it before every step and races every wait against it.
//   - It expires by itself at its deadline (at once, inside the construction, when the deadline has
//     already passed) with the kind timeout. The first cancellation decides the kind.
//   - guard(future) gives the future's value unless the control ends first; the guarded future is
//     not stopped then, and its late value or error is dropped without reaching the scheduler's
//     uncaught-error handler.
//
//     SipReinviteOperationControl control(scheduler, 180s);
//     control.throwIfUnavailable(35s);                  // enough budget for one more attempt?
//     SipMessage final = co_await control.guard(operation.run());
//     control.cancel(SipClientTransactionFailureKind::transport);
//
// Destroying the control disposes it. Runs on the SIP worker's loop; not thread-safe. The scheduler
// must outlive the control.

#include <chrono>
#include <exception>
#include <memory>
#include <utility>

#include "platform/async/future.h"
#include "platform/time/date_time.h"
#include "vexo_calling/contracts/calling_scheduler.h"
#include "vexo_calling/sip_engine/transaction/client_transaction.h"

namespace vexo {

class SipReinviteOperationControl {
public:
    static constexpr Duration defaultTimeout = std::chrono::seconds(180);

    // The deadline is now + timeout.
    explicit SipReinviteOperationControl(CallingScheduler &scheduler, Duration timeout = defaultTimeout);
    SipReinviteOperationControl(CallingScheduler &scheduler, DateTime deadline);
    ~SipReinviteOperationControl();
    SipReinviteOperationControl(const SipReinviteOperationControl &) = delete;
    SipReinviteOperationControl &operator=(const SipReinviteOperationControl &) = delete;

    DateTime deadline() const { return state_->deadline; }
    // deadline - now; negative once past.
    Duration remaining() const { return state_->remaining(); }
    // Canceled, disposed, or less than a microsecond left.
    bool isDone() const { return state_->isDone(); }
    // Expired by its timer, or no time left.
    bool isExpired() const { return state_->isExpired(); }
    bool isCanceled() const { return state_->canceled; }
    bool isDisposed() const { return state_->disposed; }
    SipClientTransactionFailureKind cancelKind() const { return state_->cancelKind; }
    // Completes (never fails) at the first cancellation.
    async::Future<void> completion() const { return state_->completion.future(); }

    // Returns while the control is not done and at least `reserve` is left; otherwise throws
    // SipClientTransactionException of the cancel kind (timeout when not canceled), with the budget
    // message when time is short and the cancel message otherwise.
    void throwIfUnavailable(Duration reserve = Duration::zero()) const {
        state_->throwIfUnavailable(reserve);
    }

    void cancel(SipClientTransactionFailureKind kind = SipClientTransactionFailureKind::canceled) {
        state_->cancel(kind);
    }
    // Once: marks the control disposed and cancels it with the default kind.
    void dispose();

    template <class T>
    async::Future<T> guard(async::Future<T> future) const;

private:
    struct State {
        State(CallingScheduler &scheduler, DateTime deadline) : scheduler(scheduler), deadline(deadline) {}

        Duration remaining() const { return deadline.difference(scheduler.now()); }
        bool isDone() const { return canceled || disposed || remaining() < Duration(1); }
        bool isExpired() const { return expired || remaining() <= Duration::zero(); }
        void throwIfUnavailable(Duration reserve) const;
        void cancel(SipClientTransactionFailureKind kind);
        void expire();

        CallingScheduler &scheduler;
        DateTime deadline;
        async::Completer<void> completion;
        std::unique_ptr<ScheduledCallingTask> expiryTask;
        bool canceled = false;
        SipClientTransactionFailureKind cancelKind = SipClientTransactionFailureKind::canceled;
        bool expired = false;
        bool disposed = false;
    };

    void startExpiry();
    [[noreturn]] static void throwResumedWithoutCancellation();

    // Shared with the continuations of guard(), which may outlive the control.
    std::shared_ptr<State> state_;
};

template <class T>
async::Future<T> SipReinviteOperationControl::guard(async::Future<T> future) const {
    if (state_->isDone()) {
        // The caller stops waiting here; whatever the future brings later is nobody's concern.
        future.ignore();
        try {
            state_->throwIfUnavailable(Duration::zero());
        } catch (...) {
            return async::Future<T>::failed(std::current_exception());
        }
    }
    struct Race {
        async::Completer<T> winner;
        bool settled = false;
    };
    auto race = std::make_shared<Race>();
    // Both listeners observe what they receive, so a loser's error is dropped here, unreported.
    future.onComplete([race](const async::Future<T> &done) {
        if (std::exchange(race->settled, true)) return;
        if (done.hasError()) {
            race->winner.completeError(done.error());
        } else if constexpr (std::is_void_v<T>) {
            race->winner.complete();
        } else {
            race->winner.complete(done.value());
        }
    });
    state_->completion.future().onComplete([race, state = state_](const async::Future<void> &) {
        if (std::exchange(race->settled, true)) return;
        try {
            state->throwIfUnavailable(Duration::zero());
            throwResumedWithoutCancellation();
        } catch (...) {
            race->winner.completeError(std::current_exception());
        }
    });
    // A cancellation that came while the future won still fails the step.
    if constexpr (std::is_void_v<T>) {
        return race->winner.future().then([state = state_] { state->throwIfUnavailable(Duration::zero()); });
    } else {
        return race->winner.future().then([state = state_](const T &value) {
            state->throwIfUnavailable(Duration::zero());
            return value;
        });
    }
}

}  // namespace vexo
