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

FakeScheduler::~FakeScheduler() {
    shutdown();
}

DateTime FakeScheduler::now() const {
    return start_.add(elapsed_);
}

void FakeScheduler::flushMicrotasks() {
    runMicrotasks();
}

bool FakeScheduler::step(Duration limit) {
    runMicrotasks();
    if (runPosted()) return true;
    const auto deadline = nextDeadline();
    if (!deadline || *deadline > limit) return false;
    if (*deadline > elapsed_) elapsed_ = *deadline;
    CurrentScope scope(*this);
    return runNextTimerDueBy(elapsed_);
}

namespace {

// Tasks that keep scheduling each other without end would hang the test; stop and say so instead.
constexpr std::size_t stepsAtOneInstantLimit = 100'000;
constexpr std::size_t stepsUntilIdleLimit = 1'000'000;

}  // namespace

void FakeScheduler::advance(Duration duration) {
    VEXO_ASSERT(duration >= Duration::zero(), return );
    const Duration target = saturatingAdd(elapsed_, duration);
    std::size_t stepsAtThisInstant = 0;
    Duration instant = elapsed_;
    while (step(target)) {
        if (elapsed_ != instant) {
            instant = elapsed_;
            stepsAtThisInstant = 0;
        }
        VEXO_ASSERT(++stepsAtThisInstant < stepsAtOneInstantLimit, return );
    }
    elapsed_ = target;
    runMicrotasks();
}

void FakeScheduler::runUntilIdle() {
    for (std::size_t steps = 0;; ++steps) {
        VEXO_ASSERT(steps < stepsUntilIdleLimit, return );
        runMicrotasks();
        if (runPosted()) continue;
        if (!nextDeadline()) return;
        // A periodic timer never lets the loop become idle.
        VEXO_ASSERT(!hasActivePeriodicTimer(), return );
        step(*nextDeadline());
    }
}

void FakeScheduler::runInBackground(Callback work, BackgroundDelivery deliver, QString /*threadName*/) {
    postMicrotask([work = std::move(work), deliver = std::move(deliver)]() mutable {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        work = nullptr;
        deliver(std::move(error));
    });
}

}  // namespace vexo::async
