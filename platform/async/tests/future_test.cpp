#include "platform/async/future.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"

namespace vexo::async {
namespace {

using namespace std::chrono_literals;

TEST(Future, ContinuationNeverRunsInsideComplete) {
    FakeScheduler scheduler;
    QStringList log;
    Completer<int> completer;
    completer.future().onComplete([&](const Future<int> &f) { log << QString::number(f.value()); });
    completer.complete(7);
    log << "after complete";
    scheduler.flushMicrotasks();
    EXPECT_EQ(log, QStringList({"after complete", "7"}));
}

Future<int> addOne(Future<int> input) {
    co_return co_await input + 1;
}

Future<int> failing(QString message) {
    co_await Future<void>::completed();
    throw StateError(message);
}

Future<QString> catching(Future<int> input) {
    try {
        co_await input;
        co_return "no error";
    } catch (const StateError &error) {
        co_return error.toString();
    }
}

TEST(Future, CoAwaitResumesAsAMicrotask) {
    FakeScheduler scheduler;
    Completer<int> completer;
    auto result = addOne(completer.future());
    completer.complete(1);
    EXPECT_FALSE(result.isCompleted());
    scheduler.flushMicrotasks();
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result.value(), 2);
}

TEST(Future, ErrorInsideACoroutineReachesItsAwaiterWithTheOriginalMessage) {
    FakeScheduler scheduler;
    auto result = catching(failing("Example session is disposed."));
    scheduler.flushMicrotasks();
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result.value(), "Bad state: Example session is disposed.");
    EXPECT_TRUE(scheduler.uncaughtErrors().empty());
}

TEST(Future, ThenChainsValuesAndPassesErrorsThrough) {
    FakeScheduler scheduler;
    auto doubled = Future<int>::completed(21).then([](int v) { return v * 2; });
    auto chained = doubled.then([](int v) { return Future<QString>::completed(QString::number(v)); });
    auto failed = Future<int>::failed(StateError("x")).then([](int v) { return v + 1; });
    auto recovered = failed.catchError([](std::exception_ptr) { return -1; });
    scheduler.flushMicrotasks();
    EXPECT_EQ(chained.value(), "42");
    EXPECT_EQ(recovered.value(), -1);
    EXPECT_TRUE(failed.hasError());
}

TEST(Future, CompletingTwiceThrowsStateError) {
    FakeScheduler scheduler;
    Completer<void> completer;
    completer.complete();
    try {
        completer.complete();
        FAIL();
    } catch (const StateError &error) {
        EXPECT_EQ(error.toString(), "Bad state: Future already completed");
    }
}

TEST(Future, UncaughtErrorHandlerSeesAnUnobservedFailureButNotAnIgnoredOne) {
    FakeScheduler scheduler;
    {
        Completer<int> completer;
        completer.completeError(StateError("nobody listens"));
    }
    {
        Completer<int> completer;
        completer.future().ignore();
        completer.completeError(StateError("ignored"));
    }
    {
        Completer<int> completer;
        auto observed = completer.future().catchError([](std::exception_ptr) { return 0; });
        completer.completeError(StateError("observed"));
        scheduler.flushMicrotasks();
    }
    ASSERT_EQ(scheduler.uncaughtErrors().size(), 1u);
    EXPECT_EQ(errorText(scheduler.uncaughtErrors()[0].exception), "Bad state: nobody listens");
}

TEST(Future, CoroutineWhoseResultIsNeverAwaitedIsDestroyedOnce) {
    FakeScheduler scheduler;
    auto token = std::make_shared<int>(0);
    auto body = [](std::shared_ptr<int> held, Future<void> wait) -> Future<void> {
        co_await wait;
        ++*held;
    };
    Completer<void> completer;
    (void)body(token, completer.future());
    EXPECT_EQ(token.use_count(), 2);
    completer.complete();
    scheduler.flushMicrotasks();
    EXPECT_EQ(*token, 1);
    EXPECT_EQ(token.use_count(), 1);
}

TEST(Future, AbandonedFutureReleasesTheCoroutinesWaitingOnIt) {
    FakeScheduler scheduler;
    auto token = std::make_shared<int>(0);
    auto body = [](std::shared_ptr<int> held, Future<void> wait) -> Future<void> {
        co_await wait;
        ++*held;
    };
    Future<void> outer;
    {
        Completer<void> completer;
        outer = body(token, completer.future());
    }
    scheduler.flushMicrotasks();
    EXPECT_EQ(*token, 0);
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_FALSE(outer.isCompleted());
}

TEST(Future, SchedulerTeardownDestroysCoroutinesStillSuspendedEvenThoseHoldingTheirOwnCompleter) {
    auto token = std::make_shared<int>(0);
    {
        FakeScheduler scheduler;
        auto body = [](std::shared_ptr<int> held, Scheduler &on) -> Future<void> {
            Completer<void> completer(on);
            auto timer = on.schedule(std::chrono::hours(1), [completer]() mutable { completer.complete(); });
            timer.detach();
            co_await completer.future();
            ++*held;
        };
        auto pending = body(token, scheduler);
        scheduler.advance(std::chrono::minutes(1));
        EXPECT_EQ(token.use_count(), 2);
    }
    EXPECT_EQ(*token, 0);
    EXPECT_EQ(token.use_count(), 1);
}

TEST(Future, OutlivesItsProducerAndItsScheduler) {
    Future<int> value;
    Future<int> pending;
    {
        FakeScheduler scheduler;
        value = Future<int>::completed(5);
        Completer<int> producer;
        pending = producer.future();
    }
    EXPECT_EQ(value.value(), 5);
    EXPECT_FALSE(pending.isCompleted());
}

TEST(Future, WhenCompleteRunsAfterEitherOutcomeAndKeepsIt) {
    FakeScheduler scheduler;
    int ran = 0;
    auto kept = Future<int>::completed(4).whenComplete([&] { ++ran; });
    auto failed = Future<int>::failed(StateError("kept")).whenComplete([&] { ++ran; });
    scheduler.flushMicrotasks();
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(kept.value(), 4);
    EXPECT_EQ(errorText(failed.error().exception), "Bad state: kept");
}

TEST(Future, CompleterFollowsAnotherFuture) {
    FakeScheduler scheduler;
    Completer<int> source;
    Completer<int> follower;
    follower.complete(source.future());
    EXPECT_TRUE(follower.isCompleted());
    EXPECT_THROW(follower.complete(1), StateError);
    source.complete(9);
    scheduler.flushMicrotasks();
    EXPECT_EQ(follower.future().value(), 9);
}

}  // namespace
}  // namespace vexo::async
