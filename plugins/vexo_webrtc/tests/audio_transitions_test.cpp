#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/vexo_webrtc/testing/plugin_harness.h"
#include "testing/support/qt_printers.h"

namespace vexo_webrtc {
namespace {

using testing::PluginHarness;
using testing::ScriptedEventRecord;
using vexo::value::EventEnvelope;
using vexo::value::MethodReply;
using vexo::value::Value;
using Records = std::vector<std::vector<unsigned char>>;

// The application's side of the event channel: listen and cancel as the channel sends them, and
// every event that arrives.
class TransitionListener {
public:
    explicit TransitionListener(PluginHarness &harness) : h_(harness) {
        h_.host->messenger().setMessageHandler(
            channel(), [this](const QByteArray &message, vexo::engine::BinaryReply reply) {
                reply.send({});
                envelopes.push_back(vexo::value::decodeEvent(message));
            });
    }

    MethodReply listen() { return invoke("listen"); }
    MethodReply cancel() { return invoke("cancel"); }

    // The events so far; every one must be a success event.
    std::vector<Value> events() const {
        std::vector<Value> values;
        for (const EventEnvelope &envelope : envelopes) {
            EXPECT_EQ(envelope.kind(), EventEnvelope::Kind::event);
            values.push_back(envelope.value());
        }
        return values;
    }

    bool waitFor(std::size_t count) {
        return h_.runUntil([&] { return envelopes.size() >= count; });
    }

    // Lets everything in flight arrive: a describe queues behind every task, and its completion's
    // wake delivers what is buffered.
    void settle() {
        (void)h_.call("backend.v1.describe");
        for (int i = 0; i < 3; ++i) h_.scheduler.advance(std::chrono::microseconds(0));
    }

    std::vector<EventEnvelope> envelopes;

private:
    static QString channel() { return QString::fromLatin1(kTransitionChannelName); }

    MethodReply invoke(const char *method) {
        auto reply = h_.host->messenger().send(channel(), vexo::value::encodeMethodCall({method, Value()}));
        std::optional<MethodReply> answer = h_.wait(reply);
        EXPECT_TRUE(answer) << "no answer to " << method;
        return answer.value_or(MethodReply::notImplemented());
    }

    PluginHarness &h_;
};

void expectError(const MethodReply &reply, const char *code, const char *message) {
    ASSERT_EQ(reply.kind(), MethodReply::Kind::error);
    EXPECT_EQ(reply.error().code, QString::fromLatin1(code));
    EXPECT_EQ(reply.error().message, QString::fromLatin1(message));
}

std::vector<unsigned char> peer(std::uint64_t sequence, std::uint64_t callHandle = 0,
                                std::uint64_t callGeneration = 0) {
    return ScriptedEventRecord{.sequence = sequence,
                               .kind = 2,
                               .state = 3,
                               .callHandle = callHandle,
                               .callGeneration = callGeneration}
        .bytes();
}

std::vector<unsigned char> level(std::uint64_t sequence, std::uint64_t callHandle, std::uint64_t millionths) {
    return ScriptedEventRecord{.sequence = sequence,
                               .kind = 9,
                               .state = 1,
                               .callHandle = callHandle,
                               .callGeneration = 5,
                               .sourceId = 3,
                               .levelMillionths = millionths}
        .bytes();
}

Value key(const Value &event, const char *name) {
    const Value *value = event.find(QString::fromLatin1(name));
    return value != nullptr ? *value : Value("<missing>");
}

std::vector<qint64> sequences(const std::vector<Value> &events) {
    std::vector<qint64> out;
    for (const Value &event : events) out.push_back(key(event, "sequence").asInt());
    return out;
}

bool called(PluginHarness &h, const char *name) {
    const std::vector<std::string> calls = h.engine->calls();
    return std::find(calls.begin(), calls.end(), name) != calls.end();
}

// Listening with the engine's callback attached.
void listening(PluginHarness &h, TransitionListener &listener) {
    ASSERT_EQ(listener.listen().kind(), MethodReply::Kind::success);
    ASSERT_TRUE(h.runUntil([&] { return h.engine->hasCallback(); }));
}

TEST(AudioTransitions, ListeningWithoutAnEngineCallbackGivesOneBackendEvent) {
    struct Case {
        const char *what;
        bool present;
        std::uint32_t linkFlags;
        std::uint32_t createStatus;
        std::uint32_t setCallbackStatus;
        const char *reason;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"no library", false, 1, 0, 0, "nativeEngineNotLinked"},
             {"no engine linked", true, 2, 0, 0, "nativeEngineNotLinked"},
             {"create refused", true, 1, 6, 0, "nativeFailure"},
             {"callback refused", true, 1, 0, 7, "nativeFailure"},
         }) {
        SCOPED_TRACE(c.what);
        PluginHarness h;
        h.engine->present = c.present;
        h.engine->linkFlags = c.linkFlags;
        h.engine->createStatus = c.createStatus;
        h.engine->setCallbackStatus = c.setCallbackStatus;
        h.start();
        TransitionListener listener(h);
        ASSERT_EQ(listener.listen().kind(), MethodReply::Kind::success);
        ASSERT_TRUE(listener.waitFor(1));
        EXPECT_EQ(listener.events(), (std::vector<Value>{Value::map({{"schemaVersion", 1},
                                                                     {"sequence", 1},
                                                                     {"monotonicTimestampMicros", 5'000'000},
                                                                     {"kind", "backend"},
                                                                     {"state", "unavailable"},
                                                                     {"unavailableReason", c.reason},
                                                                     {"sourceGeneration", Value()},
                                                                     {"trackGeneration", Value()},
                                                                     {"senderGeneration", Value()},
                                                                     {"routeGeneration", Value()},
                                                                     {"operationId", Value()},
                                                                     {"callRef", Value()}})}));
        // The refusal is the engine's status from now on.
        const Value describe = h.result("backend.v1.describe");
        EXPECT_EQ(key(describe, "availability"), Value("unavailable"));
        EXPECT_EQ(key(describe, "unavailableReason"), Value(c.reason));
        EXPECT_FALSE(h.engine->hasCallback());

        // Listening again counts on.
        ASSERT_EQ(listener.listen().kind(), MethodReply::Kind::success);
        ASSERT_TRUE(listener.waitFor(2));
        EXPECT_EQ(key(listener.events()[1], "sequence"), Value(2));
    }
}

TEST(AudioTransitions, ARingOverflowArrivesAsOneGapThenTheNewest128) {
    PluginHarness h;
    h.start();
    TransitionListener listener(h);
    listening(h, listener);
    Records records;
    for (std::uint64_t sequence = 1; sequence <= 200; ++sequence) records.push_back(peer(sequence, 77, 5));
    // The platform thread does not run while the engine's thread pushes them all.
    EXPECT_EQ(h.engine->fire(records), 200u);
    ASSERT_TRUE(listener.waitFor(129));
    listener.settle();
    const std::vector<Value> events = listener.events();
    ASSERT_EQ(events.size(), 129u);
    EXPECT_EQ(key(events[0], "kind"), Value("gap"));
    EXPECT_EQ(key(events[0], "state"), Value("overflow"));
    for (const char *cleared : {"sourceGeneration", "trackGeneration", "senderGeneration", "routeGeneration",
                                "operationId", "callRef", "callGeneration"}) {
        EXPECT_EQ(key(events[0], cleared), Value()) << cleared;
    }
    std::vector<qint64> expected{72};
    for (qint64 sequence = 73; sequence <= 200; ++sequence) expected.push_back(sequence);
    EXPECT_EQ(sequences(events), expected);
    EXPECT_EQ(key(events[1], "kind"), Value("peerConnection"));
}

TEST(AudioTransitions, CaptureLevelsOfOneCallCoalesceBeforeADelivery) {
    PluginHarness h;
    h.start();
    TransitionListener listener(h);
    listening(h, listener);
    h.engine->fire({level(1, 77, 100'000), level(2, 77, 250'000)});
    ASSERT_TRUE(listener.waitFor(1));
    listener.settle();
    const std::vector<Value> events = listener.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(key(events[0], "sequence"), Value(2));
    EXPECT_EQ(key(events[0], "captureLevel"), Value(0.25));
    EXPECT_EQ(key(events[0], "sourceRef"), Value("source-3"));
    EXPECT_EQ(key(events[0], "deliveryTimeUnixMicros"), Value(qint64{1'704'067'200'000'000}));
}

TEST(AudioTransitions, NothingBufferedUnderAnEarlierListenReachesALaterOne) {
    // cancel then listen, and a second listen without a cancel (the channel cancels first).
    for (const bool cancelFirst : {true, false}) {
        SCOPED_TRACE(cancelFirst ? "cancel, then listen" : "a second listen");
        PluginHarness h;
        h.start();
        TransitionListener listener(h);
        listening(h, listener);
        // Still buffered when the listener changes (their wake-up was refused), and one more from
        // the old callback while the new listen waits for its removal: none of them may reach it.
        h.wakeTarget->refuse = true;
        EXPECT_EQ(h.engine->fire({peer(1), peer(2)}), 2u);
        h.engine->hold("removeCallback");
        if (cancelFirst) {
            EXPECT_EQ(listener.cancel().kind(), MethodReply::Kind::success);
        }
        EXPECT_EQ(listener.listen().kind(), MethodReply::Kind::success);
        h.wakeTarget->refuse = false;
        ASSERT_TRUE(h.engine->waitUntilHeld("removeCallback"));
        EXPECT_EQ(h.engine->fire({peer(3)}), 1u);
        h.scheduler.advance(std::chrono::microseconds(0));
        h.engine->release("removeCallback");
        ASSERT_TRUE(h.runUntil([&] {
            const auto calls = h.engine->calls();
            return std::count(calls.begin(), calls.end(), "setCallback") == 2;
        }));
        EXPECT_EQ(h.engine->fire({peer(4)}), 1u);
        ASSERT_TRUE(listener.waitFor(1));
        listener.settle();
        EXPECT_EQ(sequences(listener.events()), (std::vector<qint64>{4}));
    }
}

TEST(AudioTransitions, ACancelRemovesTheCallbackAndNeverFails) {
    PluginHarness h;
    h.start();
    // Without any listener the handler's own answer is no error (the channel answers such a
    // cancel itself, before it reaches the plugin).
    EXPECT_EQ(h.plugin->OnCancel(), std::nullopt);
    TransitionListener listener(h);
    listening(h, listener);
    EXPECT_EQ(listener.cancel().kind(), MethodReply::Kind::success);
    ASSERT_TRUE(h.runUntil([&] { return !h.engine->hasCallback(); }));
    EXPECT_EQ(h.engine->fire({peer(1)}), 0u);
    listener.settle();
    EXPECT_TRUE(listener.envelopes.empty());
    EXPECT_EQ(h.plugin->OnCancel(), std::nullopt);
    listener.settle();
    EXPECT_EQ(h.engine->calls(),
              (std::vector<std::string>{"create", "removeCallback", "removeCallback", "setCallback",
                                        "removeCallback", "removeCallback"}));
}

TEST(AudioTransitions, AListenDuringADisposeIsRefusedAndOneAfterItListensAgain) {
    PluginHarness h;
    h.start();
    TransitionListener listener(h);
    listening(h, listener);
    h.engine->hold("destroy");
    auto dispose = h.send("engine.v1.dispose", PluginHarness::envelope(3));
    ASSERT_TRUE(h.runUntil([&] { return called(h, "destroy"); }));
    expectError(listener.listen(), "backend_unavailable", "The native engine was disposed.");
    h.engine->release("destroy");
    const std::optional<MethodReply> disposed = h.wait(dispose);
    ASSERT_TRUE(disposed);
    EXPECT_EQ(disposed->kind(), MethodReply::Kind::success);
    EXPECT_FALSE(h.engine->hasCallback());

    listening(h, listener);
    EXPECT_EQ(h.engine->fire({peer(9)}), 1u);
    ASSERT_TRUE(listener.waitFor(1));
    EXPECT_EQ(sequences(listener.events()), (std::vector<qint64>{9}));
}

TEST(AudioTransitions, ADisposeReleasesTheListenerBeforeWhatIsBufferedIsDelivered) {
    PluginHarness h;
    h.start();
    TransitionListener listener(h);
    listening(h, listener);
    // No wake-up gets through, so the dispose's completion and the record below wait for the same
    // timer tick; the completion runs first.
    h.wakeTarget->refuse = true;
    auto dispose = h.send("engine.v1.dispose", PluginHarness::envelope(3));
    ASSERT_TRUE(h.runUntil([&] { return h.wakeTarget->refused >= 1; }));  // the completion is queued
    h.engine->fireAfterRemoval(peer(1));  // an engine that still calls after its removal
    h.scheduler.advance(kPollPeriod);
    ASSERT_TRUE(dispose.isCompleted());
    h.wakeTarget->refuse = false;
    listener.settle();
    EXPECT_TRUE(listener.envelopes.empty());
}

TEST(AudioTransitions, AListenWithoutAWayBackIsRefused) {
    PluginHarness h;
    h.start(/*withView=*/false);
    TransitionListener listener(h);
    expectError(listener.listen(), "event_dispatcher_unavailable", "The Windows runner is unavailable.");
    ASSERT_TRUE(h.runUntil([&] { return called(h, "create"); }));
    EXPECT_EQ(h.engine->calls(), (std::vector<std::string>{"create"}));
}

TEST(AudioTransitions, OneWakeIsPostedPerBurst) {
    PluginHarness h;
    h.start();
    TransitionListener listener(h);
    listening(h, listener);
    for (int burst = 1; burst <= 3; ++burst) {
        const int before = h.wakeTarget->posted;
        EXPECT_EQ(h.engine->fire({peer(10 * burst), level(10 * burst + 1, 7, 1), peer(10 * burst + 2)}), 3u);
        EXPECT_EQ(h.wakeTarget->posted - before, 1) << burst;
        ASSERT_TRUE(listener.waitFor(3 * burst));
        EXPECT_EQ(h.wakeTarget->posted - before, 1) << burst;
    }
    EXPECT_EQ(sequences(listener.events()), (std::vector<qint64>{10, 12, 11, 20, 22, 21, 30, 32, 31}));
}

TEST(AudioTransitions, MoreThanOneDeliveryWorthWakesAgainUntilEmpty) {
    PluginHarness h;
    h.start();
    TransitionListener listener(h);
    listening(h, listener);
    Records records;
    for (std::uint64_t sequence = 1; sequence <= 100; ++sequence) records.push_back(peer(sequence));
    (void)h.engine->fire(records);
    // 64 at the first wake, the rest at the one it posts: no timer tick is needed.
    ASSERT_TRUE(listener.waitFor(100));
    EXPECT_EQ(listener.events().size(), 100u);
}

TEST(AudioTransitions, WhenAWakeCannotBePostedTheTimerDelivers) {
    PluginHarness h;
    h.start();
    TransitionListener listener(h);
    listening(h, listener);
    h.wakeTarget->refuse = true;
    (void)h.engine->fire({peer(1), peer(2)});
    EXPECT_EQ(h.wakeTarget->refused, 2);  // each refusal lets the next record ask again
    h.scheduler.advance(std::chrono::milliseconds(49));
    EXPECT_TRUE(listener.envelopes.empty());
    h.scheduler.advance(std::chrono::milliseconds(1));
    h.scheduler.advance(std::chrono::microseconds(0));
    EXPECT_EQ(sequences(listener.events()), (std::vector<qint64>{1, 2}));
    // The refused wake is not counted as outstanding: the next burst asks again.
    h.wakeTarget->refuse = false;
    (void)h.engine->fire({peer(3)});
    ASSERT_TRUE(listener.waitFor(3));
}

TEST(AudioTransitions, EventsNameTheLiveCallOfTheirHandleAndGeneration) {
    PluginHarness h;
    h.start();
    h.plugin->insertCallForTesting("call-a", CallEntry{.nativeCallHandle = 77, .callGeneration = 5});
    h.plugin->insertCallForTesting("call-b",
                                   CallEntry{.nativeCallHandle = 78, .callGeneration = 6, .closed = true});
    TransitionListener listener(h);
    listening(h, listener);
    (void)h.engine->fire({peer(1, 77, 5), peer(2, 78, 6), peer(3, 77, 4)});
    ASSERT_TRUE(listener.waitFor(3));
    const std::vector<Value> events = listener.events();
    EXPECT_EQ(key(events[0], "callRef"), Value("call-a"));
    EXPECT_EQ(key(events[1], "callRef"), Value());  // closed
    EXPECT_EQ(key(events[1], "callGeneration"), Value(6));
    EXPECT_EQ(key(events[2], "callRef"), Value());  // another generation
}

TEST(AudioTransitions, RecordsTheCallbackCannotUseAreIgnored) {
    PluginHarness h;
    h.start();
    TransitionListener listener(h);
    listening(h, listener);
    ScriptedEventRecord shortRecord{.size = 143, .sequence = 1, .kind = 2};
    ScriptedEventRecord longRecord{.size = 200, .sequence = 2, .kind = 2};
    (void)h.engine->fire({shortRecord.bytes(), longRecord.bytes()});
    const std::vector<unsigned char> record = peer(3);
    VexoWebRtcPlugin::EngineEventCallback(nullptr, record.data());
    VexoWebRtcPlugin::EngineEventCallback(h.plugin, nullptr);
    (void)h.engine->fire({peer(4)});
    ASSERT_TRUE(listener.waitFor(2));
    listener.settle();
    EXPECT_EQ(sequences(listener.events()), (std::vector<qint64>{2, 4}));
}

TEST(AudioTransitions, ACallbackAfterThePluginIsGoneIsDropped) {
    PluginHarness h;
    h.start();
    TransitionListener listener(h);
    listening(h, listener);
    // The instance outlives the plugin: its destroy fails, and it calls back afterwards.
    h.engine->destroyStatus = 7;
    h.destroy();
    h.engine->fireAfterRemoval(peer(1));
    EXPECT_EQ(h.engine->calls().back(), "destroy");
}

TEST(AudioTransitions, EngineThreadsPushWhileThePlatformThreadListensAndCancels) {
    PluginHarness h;
    h.start();
    TransitionListener listener(h);
    listening(h, listener);
    Records perThread;
    for (std::uint64_t sequence = 1; sequence <= 300; ++sequence) {
        perThread.push_back(sequence % 3 == 0 ? level(sequence, sequence % 11 + 1, sequence)
                                              : peer(sequence));
    }
    std::thread engineThreads([&] {
        h.engine->fireConcurrently({perThread, perThread, perThread, perThread});
    });
    for (int round = 0; round < 5; ++round) {
        (void)listener.cancel();
        (void)listener.listen();
        h.scheduler.advance(std::chrono::milliseconds(50));
    }
    engineThreads.join();
    (void)listener.cancel();
    listener.settle();
    const std::size_t delivered = listener.envelopes.size();
    for (const Value &event : listener.events()) EXPECT_EQ(key(event, "schemaVersion"), Value(1));
    // After the last cancel nothing more arrives.
    (void)h.engine->fire({peer(1000)});
    listener.settle();
    EXPECT_EQ(listener.envelopes.size(), delivered);
}

}  // namespace
}  // namespace vexo_webrtc
