#include "platform/worker/worker.h"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <future>
#include <thread>

#include "platform/async/asio_scheduler.h"
#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"

namespace vexo::worker {
namespace {

using namespace std::chrono_literals;
using value::Value;

constexpr auto kBound = 10s;

// The test thread's side of a conversation with a thread worker: a real loop, waited on with a bound.
struct TestLoop {
    bool runUntil(const std::function<bool()> &done) {
        const auto until = std::chrono::steady_clock::now() + kBound;
        while (!done() && std::chrono::steady_clock::now() < until) context.run_one_for(50ms);
        return done();
    }
    // Runs what is ready now, without waiting.
    void runReady() { context.poll(); }

    boost::asio::io_context context;
    // Keeps run_one_for() waiting for the worker's posts instead of returning at once when idle.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> busy =
        boost::asio::make_work_guard(context);
    async::AsioScheduler scheduler{context};
    async::Scheduler::CurrentScope current{scheduler};
};

// Collects what arrives on a port of the test's side.
struct Inbox {
    Inbox() {
        port.listen([this](const Value &message) { messages.push_back(message); });
    }
    SendPort sendPort() const { return port.sendPort(); }
    ReceivePort port;
    std::vector<Value> messages;
};

// Whatever a test needs the worker to block on, released by the test.
struct Gate {
    std::promise<void> entered;
    std::promise<void> release;
};

// The worker of these tests: announces a command port, then answers commands until told to stop.
void echoMain(const Value &start) {
    struct Echo {
        ReceivePort commands;
        SendPort host;
        std::shared_ptr<Gate> gate;
    };
    auto echo = std::make_shared<Echo>(Echo{ReceivePort(), start.find("host")->asPort(), nullptr});
    if (const Value *gate = start.find("gate")) {
        echo->gate = *reinterpret_cast<const std::shared_ptr<Gate> *>(gate->asBytes().constData());
    }
    echo->host.send(Value::map({{"type", "ready"}, {"commandPort", echo->commands.sendPort()}}));
    echo->commands.listen([echo](const Value &command) {
        const QString type = command.find("type")->asString();
        if (type == "echo") {
            echo->host.send(Value::map({{"type", "echo"}, {"n", *command.find("n")}}));
        } else if (type == "returnPort") {
            echo->host.send(Value::map({{"type", "port"}, {"port", echo->host}}));
        } else if (type == "fail") {
            throw StateError("Echo was told to fail.");
        } else if (type == "failLater") {
            async::Scheduler::current()
                .schedule(1ms, [] { throw StateError("Echo failed in a timer."); })
                .detach();
        } else if (type == "failInAsioHandler") {
            // As a socket's completion handler would: straight on the context, not through the scheduler.
            auto &context = static_cast<async::AsioScheduler &>(async::Scheduler::current()).context();
            boost::asio::post(context, [] { throw StateError("Echo failed in an Asio handler."); });
        } else if (type == "block") {
            echo->host.send(Value::map({{"type", "blocking"}}));
            echo->gate->entered.set_value();
            echo->gate->release.get_future().wait();
            echo->host.send(Value::map({{"type", "unblocked"}}));
        } else if (type == "flood") {
            // Sends without end, one message per task, until the worker is killed.
            auto next = std::make_shared<std::function<void()>>();
            *next = [host = echo->host, weak = std::weak_ptr(next)] {
                host.send(Value::map({{"type", "flood"}}));
                if (auto again = weak.lock()) async::Scheduler::current().post([again] { (*again)(); });
            };
            async::Scheduler::current().post([next] { (*next)(); });
        } else if (type == "stop") {
            echo->host.send(Value::map({{"type", "stopped"}}));
            echo->commands.close();
        }
    });
}

Value startMessage(const Inbox &host, const std::shared_ptr<Gate> &gate = nullptr) {
    if (!gate) return Value::map({{"host", host.sendPort()}});
    // The gate is test plumbing that no real message would carry: its address rides in bytes.
    static std::vector<std::shared_ptr<Gate>> keep;
    keep.push_back(gate);
    return Value::map(
        {{"host", host.sendPort()},
         {"gate", QByteArray(reinterpret_cast<const char *>(&keep.back()), sizeof(keep.back()))}});
}

// A worker on the test's scheduler lives until killed, as a real one would; the tests end theirs.
struct KillAtEnd {
    ~KillAtEnd() { worker.kill(); }
    Worker &worker;
};

// An echo worker on the test's scheduler, after its handshake, with every report collected.
struct EchoOnFakeScheduler {
    EchoOnFakeScheduler()
        : worker(Worker::spawnOn(
              scheduler, "echo", &echoMain, startMessage(host),
              {.onError = errors.sendPort(), .onExit = exits.sendPort(), .exitMessage = "exited"})) {
        scheduler.runUntilIdle();
    }
    ~EchoOnFakeScheduler() { worker.kill(); }
    SendPort commands() const { return host.messages.at(0).find("commandPort")->asPort(); }

    async::FakeScheduler scheduler;
    Inbox host, errors, exits;
    Worker worker;
};

QString typeOf(const Value &message) {
    return message.find("type")->asString();
}

// The same conversation, driven by a fake scheduler or by a real thread.
void exchangeAThousandMessages(const std::function<void(std::function<bool()>)> &pump, Inbox &host) {
    pump([&] { return !host.messages.empty(); });
    ASSERT_EQ(host.messages.size(), 1u);
    ASSERT_EQ(typeOf(host.messages[0]), "ready");
    const SendPort commands = host.messages[0].find("commandPort")->asPort();

    for (int n = 0; n < 1000; ++n) commands.send(Value::map({{"type", "echo"}, {"n", n}}));
    pump([&] { return host.messages.size() == 1001; });
    ASSERT_EQ(host.messages.size(), 1001u);
    for (int n = 0; n < 1000; ++n) ASSERT_EQ(*host.messages[n + 1].find("n"), Value(n)) << n;
}

TEST(Worker, OnAFakeSchedulerHandshakesAndExchangesAThousandMessagesInOrder) {
    async::FakeScheduler scheduler;
    Inbox host;
    auto worker = Worker::spawnOn(scheduler, "echo", &echoMain, startMessage(host));
    KillAtEnd killAtEnd{worker};
    exchangeAThousandMessages([&](const std::function<bool()> &) { scheduler.runUntilIdle(); }, host);
}

TEST(Worker, OnItsOwnThreadHandshakesAndExchangesAThousandMessagesInOrder) {
    TestLoop loop;
    Inbox host, exits;
    auto worker = Worker::spawn("echo", &echoMain, startMessage(host),
                                {.onExit = exits.sendPort(), .exitMessage = "exited"});
    exchangeAThousandMessages([&](const std::function<bool()> &done) { loop.runUntil(done); }, host);

    host.messages.front().find("commandPort")->asPort().send(Value::map({{"type", "stop"}}));
    ASSERT_TRUE(loop.runUntil([&] { return !exits.messages.empty(); }));
    EXPECT_EQ(typeOf(host.messages.back()), "stopped");
    EXPECT_EQ(exits.messages, std::vector<Value>{"exited"});
    EXPECT_TRUE(worker.waitForEnd(kBound));
}

TEST(Worker, APortSentToAWorkerAndBackIsTheSamePort) {
    EchoOnFakeScheduler echo;
    echo.commands().send(Value::map({{"type", "returnPort"}}));
    echo.scheduler.runUntilIdle();
    EXPECT_EQ(*echo.host.messages.back().find("port"), Value(echo.host.sendPort()));
}

TEST(Worker, AnUncaughtErrorIsReportedAsTextAndStackAndEndsTheWorker) {
    EchoOnFakeScheduler echo;
    echo.commands().send(Value::map({{"type", "fail"}}));
    echo.commands().send(Value::map({{"type", "echo"}, {"n", 1}}));
    echo.scheduler.runUntilIdle();

    ASSERT_EQ(echo.errors.messages.size(), 1u);
    const auto &report = echo.errors.messages[0].asList();
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[0], Value("Bad state: Echo was told to fail."));
    EXPECT_TRUE(report[1].isString());
    EXPECT_EQ(echo.exits.messages, std::vector<Value>{"exited"});
    EXPECT_EQ(echo.host.messages.size(), 1u);  // the echo after the error never ran
    EXPECT_TRUE(echo.worker.waitForEnd(0ms));
}

TEST(Worker, AnErrorInATimerOrAnAsioHandlerOfAThreadWorkerIsReportedToo) {
    for (const auto &[command, text] : std::initializer_list<std::pair<const char *, const char *>>{
             {"failLater", "Bad state: Echo failed in a timer."},
             {"failInAsioHandler", "Bad state: Echo failed in an Asio handler."},
         }) {
        SCOPED_TRACE(command);
        TestLoop loop;
        Inbox host, errors, exits;
        auto worker = Worker::spawn("echo", &echoMain, startMessage(host),
                                    {.onError = errors.sendPort(), .onExit = exits.sendPort()});
        ASSERT_TRUE(loop.runUntil([&] { return !host.messages.empty(); }));
        host.messages[0].find("commandPort")->asPort().send(Value::map({{"type", command}}));
        ASSERT_TRUE(loop.runUntil([&] { return !exits.messages.empty(); }));
        ASSERT_EQ(errors.messages.size(), 1u);
        EXPECT_EQ(errors.messages[0].asList().at(0), Value(text));
        EXPECT_TRUE(worker.waitForEnd(kBound));
    }
}

TEST(Worker, ACleanEndIsReportedOnTheExitPortAfterTheLastMessage) {
    EchoOnFakeScheduler echo;
    echo.commands().send(Value::map({{"type", "stop"}}));
    echo.scheduler.runUntilIdle();
    EXPECT_EQ(typeOf(echo.host.messages.back()), "stopped");
    EXPECT_EQ(echo.exits.messages, std::vector<Value>{"exited"});
    EXPECT_TRUE(echo.errors.messages.empty());
}

TEST(Worker, AnEntryThatOpensNoPortEndsAtOnce) {
    async::FakeScheduler scheduler;
    Inbox exits;
    auto worker = Worker::spawnOn(scheduler, "once", [](const Value &start) { start.asPort().send("done"); },
                                  exits.sendPort(), {.onExit = exits.sendPort(), .exitMessage = "exited"});
    scheduler.runUntilIdle();
    EXPECT_EQ(exits.messages, (std::vector<Value>{"done", "exited"}));
}

TEST(Worker, KillingAWorkerBlockedInAHandlerReturnsAtOnceAndNothingMoreArrives) {
    TestLoop loop;
    Inbox host, errors, exits;
    auto gate = std::make_shared<Gate>();
    auto worker =
        Worker::spawn("echo", &echoMain, startMessage(host, gate),
                      {.onError = errors.sendPort(), .onExit = exits.sendPort(), .exitMessage = "exited"});
    ASSERT_TRUE(loop.runUntil([&] { return !host.messages.empty(); }));
    const SendPort commands = host.messages[0].find("commandPort")->asPort();
    commands.send(Value::map({{"type", "block"}}));
    ASSERT_EQ(gate->entered.get_future().wait_for(kBound), std::future_status::ready);

    worker.kill();  // the worker is still inside its handler: this must not wait for it

    commands.send(Value::map({{"type", "echo"}, {"n", 1}}));
    gate->release.set_value();
    ASSERT_TRUE(worker.waitForEnd(kBound));
    loop.runReady();
    EXPECT_EQ(host.messages.size(), 1u);  // neither "blocking" (sent, not yet delivered) nor later ones
    EXPECT_TRUE(errors.messages.empty());
    EXPECT_TRUE(exits.messages.empty());
}

TEST(Worker, KillingAWorkerWhileBothSidesSendCutsItsMessagesOffAtOnce) {
    TestLoop loop;
    Inbox host, errors, exits;
    auto worker =
        Worker::spawn("echo", &echoMain, startMessage(host),
                      {.onError = errors.sendPort(), .onExit = exits.sendPort(), .exitMessage = "exited"});
    ASSERT_TRUE(loop.runUntil([&] { return !host.messages.empty(); }));
    const SendPort commands = host.messages[0].find("commandPort")->asPort();
    commands.send(Value::map({{"type", "flood"}}));
    ASSERT_TRUE(loop.runUntil([&] { return host.messages.size() > 100; }));
    // Another thread keeps the worker's port busy across the kill.
    std::thread sender([commands] {
        for (int n = 0; n < 2000; ++n) commands.send(Value::map({{"type", "echo"}, {"n", n}}));
    });
    worker.kill();
    const std::size_t seen = host.messages.size();
    sender.join();
    ASSERT_TRUE(worker.waitForEnd(kBound));
    loop.runReady();
    EXPECT_EQ(host.messages.size(), seen);
    EXPECT_TRUE(errors.messages.empty());
    EXPECT_TRUE(exits.messages.empty());
}

TEST(Worker, KillingAWorkerOnAFakeSchedulerDropsWhatItWouldStillDo) {
    EchoOnFakeScheduler echo;
    echo.commands().send(Value::map({{"type", "echo"}, {"n", 1}}));
    echo.worker.kill();
    echo.commands().send(Value::map({{"type", "echo"}, {"n", 2}}));
    echo.scheduler.runUntilIdle();
    EXPECT_EQ(echo.host.messages.size(), 1u);
    EXPECT_TRUE(echo.exits.messages.empty());
    EXPECT_TRUE(echo.worker.waitForEnd(0ms));
}

TEST(ReceivePort, MessagesSentBeforeListeningWaitInThePort) {
    async::FakeScheduler scheduler;
    ReceivePort port;
    port.sendPort().send(1);
    port.sendPort().send(2);
    scheduler.runUntilIdle();
    std::vector<Value> received;
    port.listen([&](const Value &message) { received.push_back(message); });
    port.sendPort().send(3);
    EXPECT_TRUE(received.empty());  // delivery is always a task of its own
    scheduler.runUntilIdle();
    EXPECT_EQ(received, (std::vector<Value>{1, 2, 3}));
    port.close();
    port.sendPort().send(4);
    scheduler.runUntilIdle();
    EXPECT_EQ(received.size(), 3u);
}

// A sender that outruns the listener cannot grow the port without bound: the message past the
// bound closes it, drops what waits, and says so once.
TEST(ReceivePort, AMessagePastTheBoundClosesThePortAndReportsOnce) {
    async::FakeScheduler scheduler;
    int overflows = 0;
    ReceivePort port(ReceivePortBound{.capacity = 3, .onOverflow = [&] { ++overflows; }});
    std::vector<Value> received;
    port.listen([&](const Value &message) { received.push_back(message); });
    for (int i = 1; i <= 3; ++i) port.sendPort().send(i);
    scheduler.runUntilIdle();
    EXPECT_EQ(received, (std::vector<Value>{1, 2, 3}));  // what the listener keeps up with is no overflow
    for (int i = 4; i <= 10; ++i) port.sendPort().send(i);
    EXPECT_EQ(overflows, 0);  // reported as a task of its own
    scheduler.runUntilIdle();
    EXPECT_EQ(received, (std::vector<Value>{1, 2, 3}));
    EXPECT_EQ(overflows, 1);
    EXPECT_TRUE(port.isClosed());
    port.sendPort().send(11);
    scheduler.runUntilIdle();
    EXPECT_EQ(received.size(), 3u);
    EXPECT_EQ(overflows, 1);
}

}  // namespace
}  // namespace vexo::worker
