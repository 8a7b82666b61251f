// The same ordering rules on the real loops, with delays of a few milliseconds at most (and one
// second of an idle loop). Each test waits for its condition with a bound.
#include <gtest/gtest.h>
#include <pthread.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <future>
#include <mutex>
#include <thread>

#include "platform/async/asio_scheduler.h"
#include "platform/async/background.h"
#include "platform/async/future_utils.h"
#include "platform/async/qt_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/event_loop_wait.h"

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
        return vexo::testing::runUntil(done, 5s);
    }
    // Runs the loop for `period` and counts the events it handled meanwhile.
    int handlersRunDuring(std::chrono::milliseconds period) {
        struct Counter : QObject {
            QObject *ignored = nullptr;
            int count = 0;
            bool eventFilter(QObject *watched, QEvent *) override {
                if (watched != ignored) ++count;
                return false;
            }
        };
        QEventLoop loop;
        QTimer end;
        end.setSingleShot(true);
        QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
        Counter counter;
        counter.ignored = &end;
        QCoreApplication::instance()->installEventFilter(&counter);
        end.start(period);
        loop.exec();
        QCoreApplication::instance()->removeEventFilter(&counter);
        return counter.count;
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
    int handlersRunDuring(std::chrono::milliseconds period) {
        Scheduler::CurrentScope scope(scheduler);
        context.restart();
        return int(context.run_for(period));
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
    // Deadlines come from the real clock at each call, so the later timer is scheduled last: a
    // thread preempted between the calls must not be able to put it first.
    auto a = loop.scheduler.schedule(1ms, [&] {
        log << "1ms-a";
        loop.scheduler.postMicrotask([&] { log << "micro-of-a"; });
    });
    auto b = loop.scheduler.schedule(1ms, [&] { log << "1ms-b"; });
    auto late = loop.scheduler.schedule(3ms, [&] { log << "3ms"; });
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

TYPED_TEST(RealLoop, ABackgroundThreadCarriesItsNameCutToWhatTheSystemKeeps) {
    TypeParam loop;
    Scheduler::CurrentScope scope(loop.scheduler);
    auto names = runInBackground(
        [] {
            char system[32] = {};
            pthread_getname_np(pthread_self(), system, sizeof system);
            return std::pair(QThread::currentThread()->objectName(), QString::fromUtf8(system));
        },
        QStringLiteral("outbound-customers-projection"));
    auto unnamed = runInBackground([] { return QThread::currentThread()->objectName(); });
    ASSERT_TRUE(loop.runUntil([&] { return names.isCompleted() && unnamed.isCompleted(); }));
    EXPECT_EQ(names.value().first, QStringLiteral("outbound-customers-projection"));
    EXPECT_EQ(names.value().second, QStringLiteral("outbound-custom"));
    EXPECT_TRUE(unnamed.value().isEmpty());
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

// A timer further off than one native wait can cover (the clock's nanoseconds overflow, or the
// millisecond count does not fit an int) must neither fire at once nor wake the loop over and over.
TYPED_TEST(RealLoop, ATimerTooFarOffForOneNativeWaitRunsNoHandlerForASecond) {
    for (const Duration delay : {Duration(std::chrono::seconds(10'000'000'000)),
                                 Duration(std::chrono::milliseconds((std::int64_t{1} << 32) + 1))}) {
        SCOPED_TRACE(delay.count());
        TypeParam loop;
        Scheduler::CurrentScope scope(loop.scheduler);
        bool fired = false;
        auto timer = loop.scheduler.schedule(delay, [&] { fired = true; });
        EXPECT_EQ(loop.handlersRunDuring(std::chrono::milliseconds(1000)), 0);
        EXPECT_FALSE(fired);
        EXPECT_TRUE(timer.isActive());
    }
}

TEST(QtLoop, ArmsATimerOfTwentyFiveDaysWithoutAWarning) {
    static QStringList warnings;
    warnings.clear();
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { warnings << message; });
    {
        QtLoop loop;
        auto timer = loop.scheduler.schedule(std::chrono::hours(25 * 24), [] {});
        QCoreApplication::processEvents();
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings.join('\n').toStdString(), "");
}

TYPED_TEST(RealLoop, WorkThatThrowsReachesTheDeliveryOnTheLoopAndTheProcessCarriesOn) {
    TypeParam loop;
    Scheduler::CurrentScope scope(loop.scheduler);
    const auto loopThread = std::this_thread::get_id();
    std::exception_ptr delivered;
    bool ran = false;
    bool onLoopThread = false;
    loop.scheduler.runInBackground([] { throw StateError("parse failed"); },
                                   [&](std::exception_ptr error) {
                                       delivered = std::move(error);
                                       onLoopThread = std::this_thread::get_id() == loopThread;
                                       ran = true;
                                   });
    ASSERT_TRUE(loop.runUntil([&] { return ran; }));
    EXPECT_TRUE(onLoopThread);
    EXPECT_EQ(errorText(delivered), "Bad state: parse failed");
}

TYPED_TEST(RealLoop, BackgroundFunctionThatThrowsFailsItsFutureWithThatError) {
    TypeParam loop;
    Scheduler::CurrentScope scope(loop.scheduler);
    auto result = runInBackground([]() -> int { throw StateError("parse failed"); });
    ASSERT_TRUE(loop.runUntil([&] { return result.isCompleted(); }));
    EXPECT_EQ(errorText(result.error().exception), "Bad state: parse failed");
}

// Counts a destruction on any thread other than the one that made it.
class DestructionProbe {
public:
    explicit DestructionProbe(std::atomic<int> *elsewhere, std::atomic<int> *home)
        : elsewhere_(elsewhere), home_(home), thread_(std::this_thread::get_id()) {}
    DestructionProbe(DestructionProbe &&other) noexcept
        : elsewhere_(std::exchange(other.elsewhere_, nullptr)),
          home_(std::exchange(other.home_, nullptr)),
          thread_(other.thread_) {}
    DestructionProbe &operator=(DestructionProbe &&) = delete;
    ~DestructionProbe() {
        if (!elsewhere_) return;
        ++*(std::this_thread::get_id() == thread_ ? home_ : elsewhere_);
    }

private:
    std::atomic<int> *elsewhere_;
    std::atomic<int> *home_;
    std::thread::id thread_;
};

// Signals when the thread that first touched it ends: after everything the thread did, including
// what it destroyed on its way out.
struct ThreadEnd {
    std::promise<void> *signal = nullptr;
    ~ThreadEnd() {
        if (signal) signal->set_value();
    }
};

// What a delivery holds (a completer, a coroutine frame) belongs to its scheduler's thread.
TYPED_TEST(RealLoop, ADeliveryWhoseSchedulerIsGoneIsNeverDestroyedOnTheBackgroundThread) {
    std::promise<void> schedulerGone;
    std::promise<void> threadEnded;
    std::atomic<int> destroyedElsewhere{0};
    std::atomic<int> destroyedHome{0};
    {
        TypeParam loop;
        loop.scheduler.runInBackground(
            [gone = schedulerGone.get_future().share(), &threadEnded] {
                thread_local ThreadEnd end;
                end.signal = &threadEnded;
                gone.wait();
            },
            [probe = DestructionProbe(&destroyedElsewhere, &destroyedHome)](std::exception_ptr) {});
    }
    schedulerGone.set_value();
    ASSERT_EQ(threadEnded.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_EQ(destroyedElsewhere.load(), 0);
}

TYPED_TEST(RealLoop, ADeliveryPostedButNeverRunIsDroppedOnTheSchedulersThread) {
    std::promise<void> threadEnded;
    std::atomic<int> destroyedElsewhere{0};
    std::atomic<int> destroyedHome{0};
    {
        TypeParam loop;
        loop.scheduler.runInBackground(
            [&threadEnded] {
                thread_local ThreadEnd end;
                end.signal = &threadEnded;
            },
            [probe = DestructionProbe(&destroyedElsewhere, &destroyedHome)](std::exception_ptr) {});
        ASSERT_EQ(threadEnded.get_future().wait_for(5s), std::future_status::ready);
    }
    EXPECT_EQ(destroyedElsewhere.load(), 0);
    EXPECT_EQ(destroyedHome.load(), 1);
}

}  // namespace
}  // namespace vexo::async
