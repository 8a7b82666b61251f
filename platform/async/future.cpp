#include "platform/async/future.h"

#include <QDebug>

#include "platform/errors/errors.h"

namespace vexo::async::detail {

void throwAlreadyCompleted() {
    throw StateError(QStringLiteral("Future already completed"));
}

void throwMisuse(const char *message) {
    throw StateError(QString::fromUtf8(message));
}

FutureStateBase::~FutureStateBase() {
    if (!completed_ || !error_.exception || observed_ || ignored_) return;
    if (Scheduler *scheduler = link_->scheduler()) {
        scheduler->reportUncaughtError(error_);
    } else {
        qWarning().noquote() << "Uncaught asynchronous error (its scheduler is gone):"
                             << errorText(error_.exception);
    }
}

void FutureStateBase::addListener(Callback listener, bool observe) {
    if (observe) observed_ = true;
    if (completed_) {
        postListener(listener);
    } else if (!firstListener_) {
        firstListener_ = std::move(listener);
    } else {
        moreListeners_.push_back(std::move(listener));
    }
}

void FutureStateBase::postListener(Callback &listener) {
    if (Scheduler *scheduler = link_->scheduler()) scheduler->postMicrotask(std::move(listener));
}

void FutureStateBase::finish() {
    completed_ = true;
    claimed_ = true;
    Callback first = std::move(firstListener_);
    std::vector<Callback> more = std::move(moreListeners_);
    moreListeners_.clear();
    if (first) postListener(first);
    for (auto &listener : more) postListener(listener);
}

void FutureStateBase::releaseProducer() {
    if (--producers_ > 0 || completed_) return;
    // Nobody can complete this future any more: release its waiters (a waiting coroutine frame is
    // destroyed with its listener).
    Callback first = std::move(firstListener_);
    std::vector<Callback> more = std::move(moreListeners_);
    moreListeners_.clear();
}

}  // namespace vexo::async::detail
