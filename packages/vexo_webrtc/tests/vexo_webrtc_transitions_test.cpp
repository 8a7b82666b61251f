#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "vexo_webrtc/tests/webrtc_test_support.h"
#include "vexo_webrtc/vexo_webrtc_native.h"

namespace vexo::webrtc_test {
namespace {

using value::Value;

// What a listener of audioTransitions received, in order: the decoded events and the error texts.
struct Received {
    std::vector<VexoWebRtcAudioTransition> events;
    std::vector<QString> errors;
    std::vector<QString> order;  // "event" / "error"
    async::StreamSubscription subscription;

    explicit Received(async::Stream<VexoWebRtcAudioTransition> stream) {
        subscription = stream.listen(
            [this](const VexoWebRtcAudioTransition &event) {
                events.push_back(event);
                order.emplace_back("event");
            },
            [this](const async::AsyncError &error) {
                errors.push_back(async::errorText(error.exception));
                order.emplace_back("error");
            });
    }
};

TEST(VexoWebRtcTransitions, TheChannelIsListenedToOnlyOnceSomeoneListensAndEventsAreDecoded) {
    Fixture f;
    f.scheduler.runUntilIdle();
    EXPECT_FALSE(f.plugin.hasTransitionListener());  // the instance alone takes no events
    auto received = std::make_unique<Received>(f.native.audioTransitions());
    f.scheduler.runUntilIdle();
    ASSERT_TRUE(f.plugin.hasTransitionListener());

    f.plugin.sendTransition(ScriptedWebRtcPlugin::transitionEvent("captureLevel", 1));
    f.plugin.sendTransition(
        withEntry(ScriptedWebRtcPlugin::transitionEvent("sender", 2), "unavailableReason", "notReady"));
    f.scheduler.runUntilIdle();
    ASSERT_EQ(received->events.size(), 2U);
    VexoWebRtcAudioTransition level;
    level.schemaVersion = 1;
    level.sequence = 1;
    level.monotonicTimestampMicros = 1'000'001;
    level.kind = VexoWebRtcTransitionKind::captureLevel;
    level.state = "running";
    level.callRef = "call-1";
    level.callGeneration = 7;
    level.sourceRef = "source-1";
    level.sourceGeneration = 1;
    level.captureLevel = 0.5;
    level.sampleTimeMicros = 2'020'000;
    level.sampleStartMicros = 2'000'000;
    level.sampleSequence = 1;
    level.sampleAgeMicros = 1500;
    level.deliveryTimeUnixMicros = 1'700'000'000'000'000;
    EXPECT_EQ(received->events[0], level);
    EXPECT_EQ(received->events[1].kind, VexoWebRtcTransitionKind::sender);
    EXPECT_EQ(received->events[1].unavailableReason, VexoWebRtcUnavailableReason::notReady);
    EXPECT_TRUE(received->errors.empty());

    // The same stream each time; the last listener leaving stops the plugin's sink.
    Received second(f.native.audioTransitions());
    f.plugin.sendTransition(ScriptedWebRtcPlugin::transitionEvent("route", 3));
    f.scheduler.runUntilIdle();
    EXPECT_EQ(second.events.size(), 1U);
    EXPECT_EQ(received->events.size(), 3U);
    received.reset();
    second.subscription.cancel().ignore();
    f.scheduler.runUntilIdle();
    EXPECT_FALSE(f.plugin.hasTransitionListener());
}

TEST(VexoWebRtcTransitions, AnEventThatDoesNotDecodeIsAnErrorEventAndTheStreamGoesOn) {
    const auto level = [](const char *key, Value entry) {
        return withEntry(ScriptedWebRtcPlugin::transitionEvent("captureLevel"), key, entry);
    };
    const auto sender = [](const char *key, Value entry) {
        return withEntry(ScriptedWebRtcPlugin::transitionEvent("sender"), key, entry);
    };
    const auto withoutLevelKey = [](const char *key) {
        return withoutEntry(ScriptedWebRtcPlugin::transitionEvent("captureLevel"), key);
    };
    const QString window = "audioTransitions: Invalid capture level identity/window";
    const std::vector<std::pair<Value, QString>> rows{
        {level("sampleTimeMicros", 1'999'999), window},
        {level("sourceRef", ""), window},
        {level("sourceGeneration", 0), window},
        {withoutLevelKey("captureLevel"), window},
        {withoutLevelKey("callGeneration"), window},
        {level("captureLevel", 1.5), "audioTransitions: captureLevel must be finite and within 0..1"},
        {sender("captureLevel", std::numeric_limits<double>::quiet_NaN()),
         "audioTransitions: captureLevel must be finite and within 0..1"},
        {sender("callGeneration", 0), "audioTransitions: callGeneration must be positive or null"},
        {level("callGeneration", 0), "audioTransitions: callGeneration must be positive or null"},
        {sender("callGeneration", "7"), "audioTransitions: callGeneration must be an int or null"},
        {sender("schemaVersion", 2), "audioTransitions uses diagnostic schema 2; expected 1"},
        {level("sourceRef", 5), "audioTransitions: sourceRef must be a String"},
        {withoutLevelKey("sourceRef"), "audioTransitions: sourceRef must be a String"},
        {level("sourceGeneration", "1"), "audioTransitions: sourceGeneration must be an int"},
        {level("sampleAgeMicros", -1), "audioTransitions: sampleAgeMicros must be nonnegative"},
        {level("sampleAgeMicros", "old"), "audioTransitions: sampleAgeMicros must be an int or null"},
        {withoutLevelKey("deliveryTimeUnixMicros"),
         "audioTransitions: deliveryTimeUnixMicros must be an int"},
        {level("sampleSequence", 1.0), "audioTransitions: sampleSequence must be an int"},
        {sender("sampleTimeMicros", "soon"), "audioTransitions: sampleTimeMicros must be an int or null"},
        {sender("sequence", Value()), "audioTransitions: sequence must be an int"},
        {sender("state", 1), "audioTransitions: state must be a String"},
        {sender("sourceRef", 5), "audioTransitions: sourceRef must be a String or null"},
        {Value::list({1}), "audioTransitions: payload must be a map"},
    };
    Fixture f;
    Received received(f.native.audioTransitions());
    f.scheduler.runUntilIdle();
    for (const auto &[event, expected] : rows) {
        SCOPED_TRACE(expected.toStdString());
        received.events.clear();
        received.errors.clear();
        received.order.clear();
        f.plugin.sendTransition(event);
        f.plugin.sendTransition(ScriptedWebRtcPlugin::transitionEvent("captureLevel", 9));
        f.scheduler.runUntilIdle();
        EXPECT_EQ(received.order, (std::vector<QString>{"error", "event"}));
        ASSERT_EQ(received.errors.size(), 1U);
        EXPECT_EQ(received.errors[0], protocol(expected));
        ASSERT_EQ(received.events.size(), 1U);
        EXPECT_EQ(received.events[0].sequence, 9);
    }
}

TEST(VexoWebRtcTransitions, KindsAreReadLeniently) {
    Fixture f;
    Received received(f.native.audioTransitions());
    f.scheduler.runUntilIdle();
    // A "captureLevel"-like text of another case is another kind, so its window is not demanded.
    for (const Value &kind : {Value("reverb"), Value(3), Value("CaptureLevel")}) {
        f.plugin.sendTransition(withEntry(ScriptedWebRtcPlugin::transitionEvent("gap"), "kind", kind));
    }
    f.plugin.sendTransition(withoutEntry(ScriptedWebRtcPlugin::transitionEvent("gap"), "kind"));
    f.plugin.sendTransition(ScriptedWebRtcPlugin::transitionEvent("adm"));
    f.scheduler.runUntilIdle();
    EXPECT_TRUE(received.errors.empty());
    ASSERT_EQ(received.events.size(), 5U);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(received.events[i].kind, VexoWebRtcTransitionKind::unknown);
    EXPECT_EQ(received.events[4].kind, VexoWebRtcTransitionKind::adm);
}

TEST(VexoWebRtcTransitions, ALevelSampledAfterThePluginsNowArrivesWithoutAnAge) {
    Fixture f;
    Received received(f.native.audioTransitions());
    f.scheduler.runUntilIdle();
    f.plugin.sendTransition(
        withEntry(ScriptedWebRtcPlugin::transitionEvent("captureLevel"), "sampleAgeMicros", Value()));
    f.scheduler.runUntilIdle();
    EXPECT_TRUE(received.errors.empty());
    ASSERT_EQ(received.events.size(), 1U);
    EXPECT_EQ(received.events[0].sampleAgeMicros, std::nullopt);
    EXPECT_EQ(received.events[0].sampleSequence, 1);
}

TEST(VexoWebRtcTransitions, ARefusedListenArrivesAsAnErrorEvent) {
    Fixture f;
    f.plugin.refuseListen(true);
    Received received(f.native.audioTransitions());
    f.scheduler.runUntilIdle();
    ASSERT_EQ(received.errors.size(), 1U);
    EXPECT_TRUE(received.errors[0].contains("disposed")) << received.errors[0].toStdString();
    EXPECT_TRUE(received.events.empty());
}

}  // namespace
}  // namespace vexo::webrtc_test
