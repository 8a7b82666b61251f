#include "platform/async/fake_scheduler.h"

#include <QDebug>

#include "platform/errors/assert.h"

namespace vexo::async {

FakeScheduler::FakeScheduler(DateTime start) : installed_(*this), start_(start) {
    setUncaughtErrorHandler([this](const AsyncError &error) {
        qWarning().noquote() << "Uncaught asynchronous error:" << errorText(error.exception);
        uncaughtErrors_.push_back(error);
    });
}

FakeScheduler::~FakeScheduler() { shutdown(); }

DateTime FakeScheduler::now() const { return start_.add(elapsed_); }

void FakeScheduler::flushMicrotasks() { runMicrotasks(); }

bool FakeScheduler::step(Duration limit) {
    runMicrotasks();
    if (runPosted()) return true;
    const auto deadline = nextDeadline();
    if (!deadline || *deadline > limit) return false;
    if (*deadline > elapsed_) elapsed_ = *deadline;
    CurrentScope scope(*this);
    return runNextTimerDueBy(elapsed_);
}

void FakeScheduler::advance(Duration duration) {
    VEXO_ASSERT(duration >= Duration::zero(), return);
    const Duration target = elapsed_ + duration;
    while (step(target)) {
    }
    elapsed_ = target;
    runMicrotasks();
}

void FakeScheduler::runUntilIdle() {
    for (;;) {
        runMicrotasks();
        if (runPosted()) continue;
        if (!nextDeadline()) return;
        // A periodic timer never lets the loop become idle.
        VEXO_ASSERT(!hasActivePeriodicTimer(), return);
        step(*nextDeadline());
    }
}

void FakeScheduler::runInBackground(Callback work, Callback deliver) {
    postMicrotask([work = std::move(work), deliver = std::move(deliver)] {
        work();
        deliver();
    });
}

}  // namespace vexo::async
