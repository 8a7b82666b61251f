#include "platform/async/future_utils.h"

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/errors/errors.h"

namespace vexo::async {
namespace {

using namespace std::chrono_literals;
using namespace vexo::async::testing;

TEST(Delay, CompletesAtItsDeadlineAndNotOneMicrosecondBefore) {
    FakeScheduler scheduler;
    auto done = delay(scheduler, 20ms);
    scheduler.advance(20ms - 1us);
    EXPECT_FALSE(done.isCompleted());
    scheduler.advance(1us);
    EXPECT_TRUE(done.hasValue());
}

TEST(Timeout, FailsExactlyAtTheDeadlineWithTheTimeoutText) {
    FakeScheduler scheduler;
    Completer<int> never;
    auto limited = timeout(never.future(), 5s);
    scheduler.advance(5s - 1us);
    EXPECT_THAT(limited, IsPending());
    scheduler.advance(1us);
    EXPECT_THAT(limited, FailsWith<TimeoutError>("Future not completed"));
    EXPECT_EQ(errorText(limited.error().exception),
              "TimeoutException after 0:00:05.000000: Future not completed");
}

TEST(Timeout, PassesOnAnOutcomeThatArrivesInTimeAndStopsItsTimer) {
    FakeScheduler scheduler;
    Completer<int> source;
    auto limited = timeout(source.future(), 5s);
    scheduler.advance(5s - 1us);
    source.complete(3);
    scheduler.flushMicrotasks();
    EXPECT_THAT(limited, CompletesWith(3));
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

TEST(Timeout, FiresEvenWhenTheSourceIsAbandoned) {
    FakeScheduler scheduler;
    Future<void> limited;
    {
        Completer<void> abandoned;
        limited = timeout(abandoned.future(), 1s, [] {});
    }
    scheduler.advance(1s);
    EXPECT_THAT(limited, Completes());
}

TEST(FutureMatchers, ExplainWhatTheyFound) {
    FakeScheduler scheduler;
    Completer<int> pending;
    auto failed = Future<int>::failed(StateError("broken"));
    EXPECT_THAT(pending.future(), ::testing::Not(Completes()));
    EXPECT_THAT(failed, ::testing::Not(FailsWith<TimeoutError>()));
    EXPECT_THAT(failed, ::testing::Not(FailsWith<StateError>("other")));
    EXPECT_THAT(failed, ::testing::Not(CompletesWith(1)));
    EXPECT_EQ(::testing::DescribeMatcher<Future<int>>(FailsWith<StateError>("x")),
              "fails with the expected kind of error and the message \"x\"");
    EXPECT_THAT(Future<void>::completed(), Completes());
}

TEST(FutureMatchers, OutcomeTextTellsHowAFutureEnded) {
    FakeScheduler scheduler;
    Completer<int> pending;
    EXPECT_EQ(outcomeText(pending.future()), "<pending>");
    EXPECT_EQ(outcomeText(Future<int>::completed(1)), "<value>");
    EXPECT_EQ(outcomeText(Future<void>::completed()), "<value>");
    EXPECT_EQ(outcomeText(Future<int>::failed(StateError("broken"))), "Bad state: broken");
}

TEST(WhenAny, CarriesTheFirstOutcomeAndIndexNamesTheWinner) {
    FakeScheduler scheduler;
    Completer<int> slow;
    Completer<int> fast;
    auto first = whenAny(std::vector{slow.future(), fast.future()});
    Completer<void> cancel;
    auto index = whenAnyIndex(slow.future(), cancel.future());
    fast.complete(2);
    cancel.complete();
    slow.complete(1);
    scheduler.flushMicrotasks();
    EXPECT_EQ(first.value(), 2);
    EXPECT_EQ(index.value(), 1u);
}

TEST(Wait, GathersValuesInOrderOrFailsWithTheFirstError) {
    FakeScheduler scheduler;
    Completer<int> a;
    Completer<int> b;
    auto all = wait(std::vector{a.future(), b.future()});
    b.complete(2);
    a.complete(1);
    auto failing = wait(std::vector{Future<void>::completed(), Future<void>::failed(StateError("first")),
                                    Future<void>::failed(StateError("second"))});
    auto none = wait(std::vector<Future<int>>{});
    scheduler.flushMicrotasks();
    EXPECT_THAT(all, CompletesWith(::testing::ElementsAre(1, 2)));
    EXPECT_THAT(failing, FailsWith<StateError>("first"));
    EXPECT_TRUE(none.value().empty());
    EXPECT_TRUE(scheduler.uncaughtErrors().empty());
}

}  // namespace
}  // namespace vexo::async
