// The same ordering rules on the real loops, with delays of a few milliseconds at most. Each test
// waits for its condition with a bound.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QStringList>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <mutex>
#include <thread>

#include "platform/async/asio_scheduler.h"
#include "platform/async/background.h"
#include "platform/async/future_utils.h"
#include "platform/async/qt_scheduler.h"
#include "platform/errors/errors.h"

namespace vexo::async {
namespace {

using namespace std::chrono_literals;

struct QtLoop {
    QtScheduler scheduler;
    // Runs `handler` on the loop as other code does (a socket's signal), not through the scheduler.
    template <class F>
    void postForeign(F handler) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(handler), Qt::QueuedConnection);
    }
    template <class Predicate>
    bool runUntil(Predicate done) {
        QDeadlineTimer bound(5000);
        while (!done() && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return done();
    }
};

struct AsioLoop {
    boost::asio::io_context context;
    AsioScheduler scheduler{context};
    template <class F>
    void postForeign(F handler) {
        boost::asio::post(context, std::move(handler));
    }
    template <class Predicate>
    bool runUntil(Predicate done) {
        Scheduler::CurrentScope scope(scheduler);
        const auto bound = std::chrono::steady_clock::now() + 5s;
        while (!done() && std::chrono::steady_clock::now() < bound) {
            context.restart();
            context.run_one_for(50ms);
        }
        return done();
    }
};

template <class Loop>
class RealLoop : public ::testing::Test {};

using Loops = ::testing::Types<QtLoop, AsioLoop>;
TYPED_TEST_SUITE(RealLoop, Loops);

TYPED_TEST(RealLoop, RunsMicrotasksFirstThenTimersByDeadlineAndSchedulingOrder) {
    TypeParam loop;
    Scheduler::CurrentScope scope(loop.scheduler);
    QStringList log;
    auto late = loop.scheduler.schedule(3ms, [&] { log << "3ms"; });
    auto a = loop.scheduler.schedule(1ms, [&] {
        log << "1ms-a";
        loop.scheduler.postMicrotask([&] { log << "micro-of-a"; });
    });
    auto b = loop.scheduler.schedule(1ms, [&] { log << "1ms-b"; });
    loop.scheduler.postMicrotask([&] { log << "micro"; });
    ASSERT_TRUE(loop.runUntil([&] { return log.size() == 5; }));
    EXPECT_EQ(log, QStringList({"micro", "1ms-a", "micro-of-a", "1ms-b", "3ms"}));
}

// A socket's handler that completes a future and also wakes a task: the continuation comes first.
TYPED_TEST(RealLoop, MicrotasksFromAForeignHandlerRunBeforeTheNextPostedTaskOrTimer) {
    TypeParam loop;
    Scheduler::CurrentScope scope(loop.scheduler);
    QStringList log;
    loop.postForeign([&] {
        loop.scheduler.post([&] { log << "posted"; });
        auto timer = loop.scheduler.schedule(Duration::zero(), [&] { log << "timer"; });
        timer.detach();
        loop.scheduler.postMicrotask([&] { log << "micro"; });
    });
    ASSERT_TRUE(loop.runUntil([&] { return log.size() == 3; }));
    EXPECT_EQ(log.front().toStdString(), "micro");
}

TYPED_TEST(RealLoop, NeverFiresATimerBeforeItsDeadlineOrACancelledOne) {
    TypeParam loop;
    Scheduler::CurrentScope scope(loop.scheduler);
    Duration firedAt{-1};
    bool cancelledFired = false;
    const auto start = loop.scheduler.elapsed();
    auto cancelled = loop.scheduler.schedule(1ms, [&] { cancelledFired = true; });
    auto timer = loop.scheduler.schedule(2500us, [&] { firedAt = loop.scheduler.elapsed() - start; });
    cancelled.cancel();
    ASSERT_TRUE(loop.runUntil([&] { return firedAt >= Duration::zero(); }));
    EXPECT_GE(firedAt, 2500us);
    EXPECT_FALSE(cancelledFired);
}

Future<QString> awaitDelayThenFail(Scheduler &scheduler) {
    co_await delay(scheduler, 1ms);
    throw StateError("late failure");
}

Future<QString> catchIt(Scheduler &scheduler) {
    try {
        co_return co_await awaitDelayThenFail(scheduler);
    } catch (const Error &error) {
        co_return error.toString();
    }
}

TYPED_TEST(RealLoop, CoroutinesResumeOnTheLoopWithTheirErrors) {
    TypeParam loop;
    Scheduler::CurrentScope scope(loop.scheduler);
    auto result = catchIt(loop.scheduler);
    auto background = runInBackground([] { return 6 * 7; });
    ASSERT_TRUE(loop.runUntil([&] { return result.isCompleted() && background.isCompleted(); }));
    EXPECT_EQ(result.value(), "Bad state: late failure");
    EXPECT_EQ(background.value(), 42);
}

TYPED_TEST(RealLoop, PostFromEightThreadsDeliversEveryCallbackOnceInPerThreadOrder) {
    TypeParam loop;
    Scheduler::CurrentScope scope(loop.scheduler);
    constexpr int threads = 8;
    constexpr int perThread = 2000;
    std::vector<std::vector<int>> seen(threads);
    int total = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                loop.scheduler.post([&, t, i] {
                    EXPECT_EQ(Scheduler::currentOrNull(), &loop.scheduler);
                    seen[t].push_back(i);
                    ++total;
                });
            }
        });
    }
    const bool finished = loop.runUntil([&] { return total == threads * perThread; });
    for (auto &poster : posters) poster.join();
    ASSERT_TRUE(finished);
    for (int t = 0; t < threads; ++t) {
        ASSERT_EQ(seen[t].size(), std::size_t(perThread));
        for (int i = 0; i < perThread; ++i) ASSERT_EQ(seen[t][i], i);
    }
}

}  // namespace
}  // namespace vexo::async
