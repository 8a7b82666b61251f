#include "platform/engine/engine.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/async/fake_scheduler.h"
#include "platform/engine/event_channel.h"
#include "platform/engine/method_channel.h"

namespace vexo::engine {
namespace {

using value::MethodCall;
using value::Value;

const QString kMethods = QStringLiteral("example/methods");
const QString kEvents = QStringLiteral("example/events");

// More lists inside one another than the codec carries.
Value tooDeep() {
    Value deep = 1;
    for (int i = 0; i <= value::kDefaultMaxDepth; ++i) deep = Value::list({deep});
    return deep;
}

// A plugin as the host registers one: a method channel and an event channel whose events come
// from a thread of the plugin's own, posted to the platform thread.
class ExamplePlugin : public Plugin {
public:
    explicit ExamplePlugin(PluginRegistrar &registrar) : poster_(registrar.taskPoster()) {
        MethodChannel(registrar.messenger(), kMethods)
            .setMethodCallHandler([this](const MethodCall &call, MethodResult result) {
                if (call.method == "echo") {
                    result.success(call.arguments);
                } else if (call.method == "fail") {
                    result.error("bad_thing", "It went wrong.", Value::map({{"requestId", 7}}));
                } else if (call.method == "throw") {
                    throw StateError("The handler broke.");
                } else if (call.method == "tooDeepLater") {
                    poster_.post([result]() mutable { result.success(tooDeep()); });
                } else {
                    result.notImplemented();
                }
            });
        EventChannel(registrar.messenger(), kEvents)
            .setStreamHandler({.onListen = [this](const Value &arguments,
                                                  EventSink sink) -> std::optional<value::MethodError> {
                                   if (arguments == Value("refuse")) {
                                       return value::MethodError{
                                           "backend_unavailable", "The native engine was disposed.", {}};
                                   }
                                   if (arguments == Value("hold")) {
                                       held = sink;
                                       return std::nullopt;
                                   }
                                   startProducing(std::move(sink), static_cast<int>(arguments.asInt()));
                                   return std::nullopt;
                               },
                               .onCancel = [this](const Value &) -> std::optional<value::MethodError> {
                                   ++cancels;
                                   return std::nullopt;
                               }});
    }
    ~ExamplePlugin() override {
        if (producer_.joinable()) producer_.join();
    }

    void startProducing(EventSink sink, int count) {
        producer_ = std::thread([poster = poster_, sink, count] {
            for (int i = 0; i < count; ++i) poster.post([sink, i]() mutable { sink.success(i); });
            poster.post([sink]() mutable { sink.endOfStream(); });
        });
    }
    void waitForProducer() { producer_.join(); }

    int cancels = 0;
    std::optional<EventSink> held;

private:
    TaskPoster poster_;
    std::thread producer_;
};

struct Fixture {
    Fixture() {
        auto owned = std::make_unique<ExamplePlugin>(engine.registrar());
        plugin = owned.get();
        engine.registrar().addPlugin(std::move(owned));
    }
    async::FakeScheduler scheduler;
    Engine engine{scheduler};
    ExamplePlugin *plugin;
    MethodChannel methods{engine.messenger(), kMethods};
};

template <class E>
const E &failureOf(const async::Future<Value> &future) {
    try {
        std::rethrow_exception(future.error().exception);
    } catch (const E &error) {
        static thread_local std::optional<E> kept;
        kept.emplace(error);
        return *kept;
    } catch (...) {
    }
    ADD_FAILURE() << "another error: " << async::errorText(future.error().exception).toStdString();
    throw;
}

TEST(Engine, APluginAnswersAMethodCallFromTheApplication) {
    Fixture f;
    auto reply = f.methods.invokeMethod("echo", Value::map({{"protocolVersion", 2}}));
    EXPECT_FALSE(reply.isCompleted());  // the call crosses to the platform thread as a task
    f.scheduler.runUntilIdle();
    ASSERT_TRUE(reply.hasValue());
    EXPECT_EQ(reply.value(), Value::map({{"protocolVersion", 2}}));
}

TEST(Engine, AnErrorReplyBecomesAPlatformException) {
    Fixture f;
    auto reply = f.methods.invokeMethod("fail");
    f.scheduler.runUntilIdle();
    ASSERT_TRUE(reply.hasError());
    const auto &error = failureOf<PlatformException>(reply);
    EXPECT_EQ(error.code(), "bad_thing");
    EXPECT_EQ(error.errorMessage(), QStringLiteral("It went wrong."));
    EXPECT_EQ(error.details(), Value::map({{"requestId", 7}}));
    EXPECT_EQ(error.toString(), R"(PlatformException(bad_thing, It went wrong., {"requestId": 7}, null))");
}

TEST(Engine, AHandlerThatThrowsOrAnswersWithWhatTheCodecRefusesIsAnsweredWithAnError) {
    Fixture f;
    auto reply = f.methods.invokeMethod("throw");
    auto tooDeepReply = f.methods.invokeMethod("tooDeepLater");
    f.scheduler.runUntilIdle();
    const auto &error = failureOf<PlatformException>(reply);
    EXPECT_EQ(error.code(), "error");
    EXPECT_EQ(error.errorMessage(), QStringLiteral("Bad state: The handler broke."));
    ASSERT_TRUE(tooDeepReply.isCompleted());
    EXPECT_EQ(failureOf<PlatformException>(tooDeepReply).code(), "error");
    EXPECT_EQ(f.scheduler.uncaughtErrors().size(), 1u);  // and the plugin's task learns why
}

TEST(Engine, AnUnknownMethodAndAnUnregisteredChannelFailWithTheMissingPluginError) {
    Fixture f;
    auto unknown = f.methods.invokeMethod("call.v1");
    auto unregistered = MethodChannel(f.engine.messenger(), "nobody/here").invokeMethod("describe");
    f.scheduler.runUntilIdle();
    const auto &notImplemented = failureOf<MissingPluginException>(unknown);
    EXPECT_EQ(notImplemented.reason(), MissingPluginException::Reason::notImplemented);
    const auto &noHandler = failureOf<MissingPluginException>(unregistered);
    EXPECT_EQ(noHandler.reason(), MissingPluginException::Reason::noHandler);
    EXPECT_EQ(noHandler.toString(),
              "MissingPluginException(No implementation found for method describe on channel nobody/here)");
}

TEST(Engine, EventsPushedFromAPluginThreadArriveOnTheEngineThreadInOrder) {
    Fixture f;
    EventChannel channel(f.engine.messenger(), kEvents);
    std::vector<Value> received;
    bool done = false;
    const auto engineThread = std::this_thread::get_id();
    auto subscription = channel.receiveBroadcastStream(1000).listen(
        [&](const Value &event) {
            EXPECT_EQ(std::this_thread::get_id(), engineThread);
            received.push_back(event);
        },
        nullptr, [&] { done = true; });
    f.scheduler.runUntilIdle();  // "listen" reaches the plugin, which starts its thread
    f.plugin->waitForProducer();
    f.scheduler.runUntilIdle();
    ASSERT_EQ(received.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(received[static_cast<std::size_t>(i)], Value(i));
    EXPECT_TRUE(done);
}

TEST(Engine, ARefusedListenArrivesAsAnErrorEvent) {
    Fixture f;
    EventChannel channel(f.engine.messenger(), kEvents);
    std::vector<QString> errors;
    auto subscription = channel.receiveBroadcastStream("refuse").listen(
        [](const Value &) {},
        [&](const async::AsyncError &error) { errors.push_back(async::errorText(error.exception)); });
    f.scheduler.runUntilIdle();
    EXPECT_EQ(errors,
              (std::vector<QString>{
                  "PlatformException(backend_unavailable, The native engine was disposed., null, null)"}));
}

TEST(Engine, TheLastCancelReachesThePluginAndSilencesItsSink) {
    Fixture f;
    EventChannel channel(f.engine.messenger(), kEvents);
    std::vector<Value> received;
    auto subscription =
        channel.receiveBroadcastStream("hold").listen([&](const Value &event) { received.push_back(event); });
    f.scheduler.runUntilIdle();
    ASSERT_TRUE(f.plugin->held && f.plugin->held->isActive());
    f.plugin->held->success(1);
    f.scheduler.runUntilIdle();
    (void)subscription.cancel();
    f.scheduler.runUntilIdle();
    EXPECT_EQ(f.plugin->cancels, 1);
    EXPECT_FALSE(f.plugin->held->isActive());
    f.plugin->held->success(2);
    f.scheduler.runUntilIdle();
    EXPECT_EQ(received, std::vector<Value>{1});
}

TEST(Engine, TheHostCallsTheApplicationWithAnAsyncHandler) {
    Fixture f;
    MethodChannel appSide(f.engine.messenger(), "kordel/operator_hotkeys");
    std::vector<MethodCall> calls;
    appSide.setAsyncMethodCallHandler([&](const MethodCall &call) -> async::Future<Value> {
        calls.push_back(call);
        if (call.method == "boom") return async::Future<Value>::failed(StateError("No."));
        if (call.method == "tooDeep") return async::Future<Value>::completed(tooDeep());
        return async::Future<Value>::completed(Value(true));
    });
    MethodChannel hostSide(f.engine.registrar().messenger(), "kordel/operator_hotkeys");
    hostSide.invokeMethodWithoutReply("hotkeyPressed", Value::map({{"action", "answer"}}));
    auto boom = hostSide.invokeMethod("boom");
    auto tooDeep = hostSide.invokeMethod("tooDeep");
    f.scheduler.runUntilIdle();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], (MethodCall{"hotkeyPressed", Value::map({{"action", "answer"}})}));
    EXPECT_EQ(failureOf<PlatformException>(boom).errorMessage(), QStringLiteral("Bad state: No."));
    // A result the codec refuses is still answered.
    ASSERT_TRUE(tooDeep.isCompleted());
    EXPECT_EQ(failureOf<PlatformException>(tooDeep).code(), "error");
}

TEST(Engine, TasksPostedAfterTheEngineIsGoneAreDropped) {
    async::FakeScheduler scheduler;
    std::optional<Engine> engine(std::in_place, scheduler);
    const TaskPoster poster = engine->registrar().taskPoster();
    int ran = 0;
    EXPECT_TRUE(poster.post([&] { ++ran; }));
    engine.reset();
    EXPECT_FALSE(poster.post([&] { ++ran; }));
    scheduler.runUntilIdle();
    EXPECT_EQ(ran, 0);  // the first one was still queued when the engine went away
}

}  // namespace
}  // namespace vexo::engine
