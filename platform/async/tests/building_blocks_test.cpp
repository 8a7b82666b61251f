#include <gtest/gtest.h>

#include <QStringList>

#include "platform/async/background.h"
#include "platform/async/cancellation.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/serial_chain.h"
#include "platform/async/single_flight.h"
#include "platform/errors/errors.h"

namespace vexo::async {
namespace {

using namespace std::chrono_literals;

QString reasonText(const CancellationSignal &signal) {
    return errorText(signal.reason());
}

TEST(CancellationSignal, ChildFiresWithItsParentsReasonAndNotTheOtherWayRound) {
    FakeScheduler scheduler;
    CancellationSignal parent;
    auto child = CancellationSignal::childOf(parent);
    auto otherChild = CancellationSignal::childOf(parent);
    otherChild.cancel(StateError("own"));
    EXPECT_FALSE(parent.isCancelled());
    auto fired = child.whenCancelled();
    parent.cancel(StateError("Repository closed."));
    parent.cancel(StateError("again"));
    scheduler.flushMicrotasks();
    EXPECT_TRUE(fired.hasValue());
    EXPECT_EQ(reasonText(child), "Bad state: Repository closed.");
    EXPECT_EQ(reasonText(otherChild), "Bad state: own");
    EXPECT_TRUE(CancellationSignal::childOf(parent).isCancelled());
}

TEST(CancellationSignal, DeadlineSignalFiresAtItsDeadlineOrEarlierWithItsParent) {
    FakeScheduler scheduler;
    CancellationSignal root;
    const auto timedOut = std::make_exception_ptr(StateError("Directory request timed out."));
    auto request = CancellationSignal::withDeadline(scheduler, 15s, timedOut, &root);
    EXPECT_EQ(request.deadline(), 15s);
    scheduler.advance(15s - 1us);
    EXPECT_FALSE(request.isCancelled());
    scheduler.advance(1us);
    EXPECT_EQ(reasonText(request), "Bad state: Directory request timed out.");

    auto second = CancellationSignal::withDeadline(scheduler, 15s, timedOut, &root);
    auto nested = CancellationSignal::withDeadline(scheduler, 60s, timedOut, &second);
    EXPECT_EQ(nested.deadline(), second.deadline());  // takes over the earlier deadline
    root.cancel(StateError("closed"));
    EXPECT_EQ(reasonText(nested), "Bad state: closed");
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

TEST(CancellationSignal, ATimeOutAsLongAsTheClockLiesAtItsEndNotInThePast) {
    FakeScheduler scheduler;
    scheduler.advance(1s);
    const auto timedOut = std::make_exception_ptr(StateError("Directory request timed out."));
    auto far = CancellationSignal::withDeadline(scheduler, Duration::max(), timedOut);
    auto nested = CancellationSignal::withDeadline(scheduler, 60s, timedOut, &far);
    EXPECT_EQ(far.deadline(), Duration::max());
    EXPECT_EQ(nested.deadline(), 61s);
    scheduler.advance(1h);
    EXPECT_FALSE(far.isCancelled());
}

TEST(CancellableDelay, CompletesAtTheDeadlineOrAtOnceOnCancelAndNeverFails) {
    FakeScheduler scheduler;
    CancellableDelay passing(scheduler, 2s);
    scheduler.advance(2s);
    EXPECT_TRUE(passing.future().hasValue());
    EXPECT_FALSE(passing.isActive());
    passing.cancel();  // after the deadline: nothing

    CancellableDelay cancelled(scheduler, 2s);
    EXPECT_TRUE(cancelled.isActive());
    cancelled.cancel();
    EXPECT_TRUE(cancelled.future().hasValue());
    EXPECT_FALSE(cancelled.isActive());
}

TEST(SingleFlight, SecondCallerGetsTheRunningOperationAndTheSlotEmptiesOnCompletion) {
    FakeScheduler scheduler;
    SingleFlight<int> flight;
    int started = 0;
    Completer<int> running;
    auto operation = [&] {
        ++started;
        return running.future();
    };
    auto first = flight.run(operation);
    auto second = flight.run(operation);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(first, second);
    running.complete(7);
    EXPECT_FALSE(flight.isRunning());
    running = Completer<int>();
    auto third = flight.run(operation);
    EXPECT_EQ(started, 2);
    EXPECT_NE(third, first);
    scheduler.flushMicrotasks();
    EXPECT_TRUE(flight.isRunning());
}

TEST(SerialChain, RunsOverlappingCallersOneAfterAnotherAndAFailureDoesNotBlockTheNext) {
    FakeScheduler scheduler;
    SerialChain chain;
    QStringList log;
    Completer<void> firstStep;
    auto first = chain.run([&] {
        log << "first starts";
        return firstStep.future();
    });
    auto second = chain.run([&]() -> int {
        log << "second runs";
        throw StateError("second failed");
    });
    auto third = chain.run([&] {
        log << "third runs";
        return 3;
    });
    scheduler.flushMicrotasks();
    EXPECT_EQ(log, QStringList({"first starts"}));
    firstStep.complete();
    scheduler.flushMicrotasks();
    EXPECT_EQ(log, QStringList({"first starts", "second runs", "third runs"}));
    EXPECT_EQ(errorText(second.error().exception), "Bad state: second failed");
    EXPECT_EQ(third.value(), 3);
    EXPECT_TRUE(chain.idle().isCompleted());
}

TEST(RunInBackground, DeliversTheValueOrTheSameErrorAsAMicrotaskOnTheFake) {
    FakeScheduler scheduler;
    auto value = runInBackground([text = QString("abc")] { return text.size(); });
    auto failure = runInBackground([]() -> int { throw StateError("parse failed"); });
    EXPECT_FALSE(value.isCompleted());
    scheduler.flushMicrotasks();
    EXPECT_EQ(value.value(), 3);
    try {
        std::rethrow_exception(failure.error().exception);
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), "parse failed");
    }
}

TEST(RunInBackground, WorkThatThrowsStillReachesItsDeliveryWithTheErrorOnTheFake) {
    FakeScheduler scheduler;
    std::exception_ptr delivered;
    bool ran = false;
    scheduler.runInBackground([] { throw StateError("parse failed"); },
                              [&](std::exception_ptr error) {
                                  delivered = std::move(error);
                                  ran = true;
                              });
    scheduler.flushMicrotasks();
    EXPECT_TRUE(ran);
    EXPECT_EQ(errorText(delivered), "Bad state: parse failed");
    EXPECT_TRUE(scheduler.uncaughtErrors().empty());
}

}  // namespace
}  // namespace vexo::async
