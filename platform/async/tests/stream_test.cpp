#include "platform/async/stream.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"

namespace vexo::async {
namespace {

TEST(Stream, SynchronousDeliveryCallsListenersInsideAddAsynchronousInAMicrotask) {
    struct Case {
        Delivery delivery;
        QStringList expected;
    };
    for (const Case &c :
         std::initializer_list<Case>{{Delivery::synchronous, {"a1", "b1", "after add", "microtask"}},
                                     {Delivery::asynchronous, {"after add", "a1", "b1", "microtask"}}}) {
        SCOPED_TRACE(int(c.delivery));
        FakeScheduler scheduler;
        QStringList log;
        StreamController<int> controller(c.delivery);
        auto a = controller.stream().listen([&](const int &v) { log << "a" + QString::number(v); });
        auto b = controller.stream().listen([&](const int &v) { log << "b" + QString::number(v); });
        controller.add(1);
        log << "after add";
        scheduler.postMicrotask([&] { log << "microtask"; });
        scheduler.flushMicrotasks();
        EXPECT_EQ(log, c.expected);
    }
}

TEST(Stream, AsynchronousDeliveryGivesEachEventToEveryListenerBeforeTheNext) {
    FakeScheduler scheduler;
    QStringList log;
    StreamController<int> controller(Delivery::asynchronous);
    auto a = controller.stream().listen([&](const int &v) { log << "a" + QString::number(v); });
    auto b = controller.stream().listen([&](const int &v) { log << "b" + QString::number(v); });
    controller.add(1);
    controller.add(2);
    scheduler.flushMicrotasks();
    EXPECT_EQ(log, QStringList({"a1", "b1", "a2", "b2"}));
}

TEST(Stream, EventAddedByASynchronousListenerArrivesAfterTheCurrentOne) {
    FakeScheduler scheduler;
    QStringList log;
    StreamController<int> controller(Delivery::synchronous);
    auto a = controller.stream().listen([&](const int &v) {
        log << "a" + QString::number(v);
        if (v == 1) controller.add(2);
    });
    auto b = controller.stream().listen([&](const int &v) { log << "b" + QString::number(v); });
    controller.add(1);
    EXPECT_EQ(log, QStringList({"a1", "b1", "a2", "b2"}));
}

// An owner often goes away in reaction to its own stream's event (a "closed" state, say).
TEST(Stream, AListenerMayDestroyTheControllerWhoseEventItIsGiven) {
    FakeScheduler scheduler;
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "done" : "value");
        QStringList log;
        auto controller = std::make_unique<StreamController<int>>(Delivery::synchronous);
        auto first = controller->stream().listen(
            [&](const int &v) {
                log << "first" + QString::number(v);
                controller.reset();
            },
            nullptr, [&] { controller.reset(); });
        auto second =
            controller->stream().listen([&](const int &v) { log << "second" + QString::number(v); });
        if (byClose) {
            controller->close().ignore();
        } else {
            controller->add(1);
            EXPECT_EQ(log, QStringList({"first1", "second1"}));
        }
        EXPECT_EQ(controller, nullptr);
    }
}

TEST(Stream, CancelInsideItsOwnListenerStopsDeliveryAtOnce) {
    for (const Delivery delivery : {Delivery::synchronous, Delivery::asynchronous}) {
        SCOPED_TRACE(int(delivery));
        FakeScheduler scheduler;
        StreamController<int> controller(delivery);
        std::vector<int> seen;
        auto probe = std::make_shared<int>();
        StreamSubscription subscription;
        subscription = controller.stream().listen([&, probe](const int &v) {
            seen.push_back(v);
            subscription.cancel().ignore();
            EXPECT_EQ(*probe, 0);  // the listener is still whole while it runs
        });
        controller.add(1);
        controller.add(2);
        scheduler.flushMicrotasks();
        EXPECT_EQ(seen, std::vector<int>{1});
        EXPECT_FALSE(subscription.isActive());
        EXPECT_EQ(probe.use_count(), 1);
    }
}

TEST(Stream, CancelOfAnotherListenerDuringDeliveryKeepsTheEventFromIt) {
    FakeScheduler scheduler;
    StreamController<int> controller(Delivery::synchronous);
    std::vector<int> seenByB;
    StreamSubscription b;
    auto a = controller.stream().listen([&](const int &) { b.cancel().ignore(); });
    b = controller.stream().listen([&](const int &v) { seenByB.push_back(v); });
    controller.add(1);
    EXPECT_TRUE(seenByB.empty());
}

TEST(Stream, ReplayLatestGivesANewListenerTheCurrentValueFirst) {
    for (const Delivery delivery : {Delivery::synchronous, Delivery::asynchronous}) {
        SCOPED_TRACE(int(delivery));
        FakeScheduler scheduler;
        auto controller = StreamController<QString>::replayLatest(delivery, QString("initial"));
        controller.add("current");
        QStringList log;
        auto subscription = controller.stream().listen([&](const QString &v) { log << v; });
        controller.add("next");  // queued behind the replayed value, also when synchronous
        scheduler.flushMicrotasks();
        EXPECT_EQ(log, QStringList({"current", "next"}));
    }
}

TEST(Stream, BroadcastLosesEventsWithoutListenersAndCallsHooksForFirstAndLast) {
    FakeScheduler scheduler;
    QStringList log;
    StreamController<int> controller(Delivery::synchronous);
    controller.setOnListen([&] { log << "listen"; });
    controller.setOnCancel([&] { log << "cancel"; });
    controller.add(0);
    auto a = controller.stream().listen([&](const int &v) { log << QString::number(v); });
    auto b = controller.stream().listen([&](const int &) {});
    controller.add(1);
    a.cancel().ignore();
    b.cancel().ignore();
    EXPECT_EQ(log, QStringList({"listen", "1", "cancel"}));
}

TEST(Stream, SingleSubscriptionKeepsEventsUntilItsListenerStartsTheProducer) {
    FakeScheduler scheduler;
    QStringList log;
    auto controller = StreamController<int>::singleSubscription(Delivery::synchronous);
    controller.setOnListen([&] {
        log << "start";
        controller.add(2);
    });
    controller.add(1);
    auto subscription = controller.stream().listen([&](const int &v) { log << QString::number(v); });
    scheduler.flushMicrotasks();
    EXPECT_EQ(log, QStringList({"start", "1", "2"}));
    try {
        auto second = controller.stream().listen([](const int &) {});
        FAIL();
    } catch (const StateError &error) {
        EXPECT_EQ(error.toString(), "Bad state: Stream has already been listened to.");
    }
}

TEST(Stream, CloseSendsDoneAfterPendingEventsAndCompletesWhenAllHaveIt) {
    FakeScheduler scheduler;
    QStringList log;
    StreamController<int> controller(Delivery::asynchronous);
    auto subscription = controller.stream().listen([&](const int &v) { log << QString::number(v); }, nullptr,
                                                   [&] { log << "done"; });
    controller.add(1);
    auto closed = controller.close();
    EXPECT_FALSE(closed.isCompleted());
    scheduler.flushMicrotasks();
    EXPECT_EQ(log, QStringList({"1", "done"}));
    EXPECT_TRUE(closed.hasValue());
    EXPECT_FALSE(subscription.isActive());
    try {
        controller.add(2);
        FAIL();
    } catch (const StateError &error) {
        EXPECT_EQ(error.toString(), "Bad state: Cannot add new events after calling close");
    }
}

TEST(Stream, CancelReturnsTheFutureOfTheOnCancelHook) {
    FakeScheduler scheduler;
    auto controller = StreamController<int>::singleSubscription();
    Completer<void> stopped;
    controller.setOnCancel([&] { return stopped.future(); });
    auto subscription = controller.stream().listen([](const int &) {});
    auto cancelled = subscription.cancel();
    EXPECT_FALSE(cancelled.isCompleted());
    stopped.complete();
    scheduler.flushMicrotasks();
    EXPECT_TRUE(cancelled.hasValue());
}

TEST(Stream, ListenerOfAClosedBroadcastStreamGetsDoneInAMicrotask) {
    FakeScheduler scheduler;
    StreamController<int> controller(Delivery::synchronous);
    controller.close().ignore();
    bool done = false;
    auto subscription = controller.stream().listen([](const int &) {}, nullptr, [&] { done = true; });
    EXPECT_FALSE(done);
    scheduler.flushMicrotasks();
    EXPECT_TRUE(done);
}

TEST(Stream, ErrorEventsReachTheErrorHandlerOrElseTheUncaughtHandler) {
    FakeScheduler scheduler;
    StreamController<int> controller(Delivery::synchronous);
    QStringList log;
    auto handled = controller.stream().listen([](const int &) {},
                                              [&](const AsyncError &e) { log << errorText(e.exception); });
    auto unhandled = controller.stream().listen([](const int &) {});
    controller.addError(StateError("broken"));
    EXPECT_EQ(log, QStringList({"Bad state: broken"}));
    ASSERT_EQ(scheduler.uncaughtErrors().size(), 1u);
}

TEST(Stream, FirstGivesTheFirstValueOrNoElement) {
    FakeScheduler scheduler;
    StreamController<int> controller(Delivery::asynchronous);
    auto first = controller.stream().first();
    controller.add(5);
    controller.add(6);
    scheduler.flushMicrotasks();
    EXPECT_EQ(first.value(), 5);
    EXPECT_FALSE(controller.hasListener());
    auto none = controller.stream().first();
    controller.close().ignore();
    scheduler.flushMicrotasks();
    ASSERT_TRUE(none.hasError());
    EXPECT_EQ(errorText(none.error().exception), "Bad state: No element");
}

TEST(Stream, FirstLetsGoOfAStreamWhoseProducerAnswersTheListenAtOnce) {
    FakeScheduler scheduler;
    StreamController<int> controller(Delivery::synchronous);
    int cancels = 0;
    controller.setOnListen([&] { controller.add(5); });
    controller.setOnCancel([&] { ++cancels; });
    auto first = controller.stream().first();
    scheduler.flushMicrotasks();
    EXPECT_EQ(first.value(), 5);
    EXPECT_FALSE(controller.hasListener());
    EXPECT_EQ(cancels, 1);
}

TEST(Stream, DestroyingTheLifetimeOfItsOwnerCancelsTheSubscription) {
    FakeScheduler scheduler;
    StreamController<int> controller(Delivery::synchronous);
    std::vector<int> seen;
    {
        Lifetime lifetime;
        controller.stream().listen(lifetime, [&](const int &v) { seen.push_back(v); });
        controller.add(1);
    }
    controller.add(2);
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_FALSE(controller.hasListener());
}

}  // namespace
}  // namespace vexo::async
