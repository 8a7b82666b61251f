#include "vexo_operator_hotkeys/infrastructure/method_channel_operator_hotkey_platform_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "platform/engine/method_channel.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_operator_hotkeys/testing/scripted_operator_hotkey_host.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using async::testing::Completes;
using async::testing::CompletesWith;
using async::testing::FailsWith;
using async::testing::IsPending;
using testing::ScriptedOperatorHotkeyHost;
using value::Value;

OperatorHotkeyPlatformProfile windowsProfile() {
    return OperatorHotkeyConfiguration::defaults().profile(OperatorHotkeyPlatform::windows);
}

Value startReply(Value native, Value bindings = Value::map({{u"primary_call_control"_s, true}})) {
    std::vector<std::pair<QString, Value>> entries{{u"started"_s, true},
                                                   {u"bindings"_s, std::move(bindings)}};
    if (!native.isNull()) entries.emplace_back(u"native"_s, std::move(native));
    return Value::map(std::move(entries));
}

// A host that answers every start with one fixed reply.
struct RawHostBench {
    async::FakeScheduler scheduler;
    engine::Engine engine{scheduler};
    MethodChannelOperatorHotkeyPlatformBridge bridge{engine.messenger()};

    async::Future<OperatorHotkeyRegistrationResult> startAnswered(Value reply) {
        engine::MethodChannel(engine.registrar().messenger(), u"kordel/operator_hotkeys"_s)
            .setMethodCallHandler(
                [reply](const value::MethodCall &, engine::MethodResult result) { result.success(reply); });
        auto started = bridge.start(windowsProfile());
        scheduler.runUntilIdle();
        return started;
    }
};

struct HostBench {
    async::FakeScheduler scheduler;
    engine::Engine engine{scheduler};
    ScriptedOperatorHotkeyHost host{engine.registrar()};
    MethodChannelOperatorHotkeyPlatformBridge bridge{engine.messenger()};
};

TEST(MethodChannelOperatorHotkeyPlatformBridge, ReadsTheNativeDetailsOfAStartReply) {
    struct Case {
        const char *description;
        Value reply;
        std::optional<OperatorHotkeyNativeRegistrationDetails> details;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"no native map", startReply(Value()), std::nullopt},
             {"a null native",
              Value::map({{u"started"_s, true}, {u"bindings"_s, Value::map({})}, {u"native"_s, nullptr}}),
              std::nullopt},
             {"an empty native map", startReply(Value::map({})), OperatorHotkeyNativeRegistrationDetails{}},
             {"every field",
              startReply(Value::map({{u"status"_s, u"started"_s},
                                     {u"win32_error"_s, 0},
                                     {u"registration_generation"_s, 7},
                                     {u"dedicated_thread"_s, true},
                                     {u"captures_foreground"_s, false}})),
              OperatorHotkeyNativeRegistrationDetails{u"started"_s, 0, 7, true, false}},
             {"null fields", startReply(Value::map({{u"status"_s, nullptr}, {u"win32_error"_s, nullptr}})),
              OperatorHotkeyNativeRegistrationDetails{}},
         }) {
        SCOPED_TRACE(c.description);
        RawHostBench bench;
        EXPECT_THAT(bench.startAnswered(c.reply),
                    CompletesWith(OperatorHotkeyRegistrationResult{true, c.details}));
    }
}

TEST(MethodChannelOperatorHotkeyPlatformBridge, RefusesAStartReplyOfTheWrongShape) {
    struct Case {
        const char *description;
        Value reply;
        const char *message;
    };
    const auto native = [](const char *key, Value value) {
        return startReply(Value::map({{QString::fromUtf8(key), value}}));
    };
    for (const Case &c : std::initializer_list<Case>{
             {"not a map", Value(true), "start result must be a map."},
             {"no started", Value::map({{u"bindings"_s, Value::map({})}}),
              "start result.started must be a bool."},
             {"started as text", Value::map({{u"started"_s, u"yes"_s}, {u"bindings"_s, Value::map({})}}),
              "start result.started must be a bool."},
             {"no bindings", Value::map({{u"started"_s, true}}), "start result.bindings must be a map."},
             {"a binding not a bool", startReply(Value(), Value::map({{u"primary_call_control"_s, 1}})),
              "start result.bindings must map action strings to bools."},
             {"an unknown action", startReply(Value(), Value::map({{u"x"_s, true}})),
              "Unknown or duplicate registration action: x."},
             {"native not a map", startReply(Value(3)), "start result.native must be a map."},
             {"an empty status", native("status", u""_s), "start result.native.status must be a string."},
             {"a negative code", native("win32_error", -1),
              "start result.native.win32_error must be a non-negative int."},
             {"a generation as text", native("registration_generation", u"1"_s),
              "start result.native.registration_generation must be a non-negative int."},
             {"a flag as a number", native("dedicated_thread", 1),
              "start result.native.dedicated_thread must be a bool."},
             {"a flag as text", native("captures_foreground", u"true"_s),
              "start result.native.captures_foreground must be a bool."},
         }) {
        SCOPED_TRACE(c.description);
        RawHostBench bench;
        EXPECT_THAT(bench.startAnswered(c.reply), FailsWith<FormatError>(QString::fromUtf8(c.message)));
    }
}

TEST(MethodChannelOperatorHotkeyPlatformBridge, AcceptsAnEmptyBindingsMap) {
    RawHostBench bench;
    EXPECT_THAT(bench.startAnswered(startReply(Value(), Value::map({}))),
                CompletesWith(OperatorHotkeyRegistrationResult{true, std::nullopt}));
}

TEST(MethodChannelOperatorHotkeyPlatformBridge, SendsEveryBindingOfTheProfileInOrder) {
    HostBench bench;
    const OperatorHotkeyPlatformProfile profile(
        true, OperatorHotkeyCaptureConfiguration(false, true), OperatorHotkeyActivationGate::scrollLock,
        {OperatorHotkeyBinding(OperatorHotkeyAction::toggleSelectedHold, OperatorHotkeyKey::numpadSubtract,
                               {}, false),
         OperatorHotkeyBinding(OperatorHotkeyAction::primaryCallControl, OperatorHotkeyKey::numpadAdd, {},
                               true)});
    auto started = bench.bridge.start(profile);
    bench.scheduler.runUntilIdle();
    ASSERT_EQ(bench.host.startArguments().size(), 1u);
    EXPECT_TRUE(bench.host.startFaults().empty());
    const auto binding = [](const char *action, const char *key, bool enabled) {
        return Value::map({{u"action"_s, QString::fromUtf8(action)},
                           {u"key"_s, QString::fromUtf8(key)},
                           {u"modifiers"_s, Value::list({})},
                           {u"enabled"_s, enabled}});
    };
    // Not capturing globally: the host is told the profile is off.
    EXPECT_EQ(
        bench.host.startArguments()[0],
        Value::map({{u"enabled"_s, false},
                    {u"activation_gate"_s, u"scroll_lock"_s},
                    {u"bindings"_s, Value::list({binding("toggle_selected_hold", "numpad_subtract", false),
                                                 binding("primary_call_control", "numpad_add", true)})}}));
    EXPECT_THAT(started, Completes());
}

TEST(MethodChannelOperatorHotkeyPlatformBridge, ATimedOutStartStillLetsStopReachTheHost) {
    HostBench bench;
    bench.host.scriptStarts({ScriptedOperatorHotkeyHost::silence()});
    auto started = bench.bridge.start(windowsProfile());
    bench.scheduler.advance(4999ms);
    EXPECT_THAT(started, IsPending());
    bench.scheduler.advance(1ms);
    EXPECT_THAT(started, FailsWith<TimeoutError>(u"Future not completed"_s));
    auto stopped = bench.bridge.stop();
    bench.scheduler.runUntilIdle();
    EXPECT_THAT(stopped, Completes());
    EXPECT_EQ(bench.host.count(u"stop"_s), 1);
    EXPECT_FALSE(bench.bridge.isStarted());
}

TEST(MethodChannelOperatorHotkeyPlatformBridge, StopsOnlyWhatWasStartedAndKeepsTheMarkWhenStopFails) {
    HostBench bench;
    auto nothing = bench.bridge.stop();
    bench.scheduler.runUntilIdle();
    EXPECT_THAT(nothing, Completes());
    EXPECT_EQ(bench.host.count(u"stop"_s), 0);

    auto started = bench.bridge.start(windowsProfile());
    bench.scheduler.runUntilIdle();
    bench.host.setStopFails(true);
    auto refused = bench.bridge.stop();
    bench.scheduler.runUntilIdle();
    EXPECT_THAT(refused, FailsWith<engine::PlatformException>(u"The hook could not be removed."_s));
    EXPECT_TRUE(bench.bridge.isStarted());
    bench.host.setStopFails(false);
    auto stopped = bench.bridge.stop();
    bench.scheduler.runUntilIdle();
    EXPECT_THAT(stopped, Completes());
    EXPECT_EQ(bench.host.count(u"stop"_s), 2);
    EXPECT_THAT(started, Completes());
}

TEST(MethodChannelOperatorHotkeyPlatformBridge, AsksWhetherTheHostSupportsHotkeysWithinFiveSeconds) {
    struct Case {
        const char *description;
        std::optional<Value> answer;
        std::optional<bool> supported;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"true", Value(true), true},
             {"false", Value(false), false},
             {"null", Value(), false},
             {"no answer", std::nullopt, std::nullopt},
         }) {
        SCOPED_TRACE(c.description);
        HostBench bench;
        bench.host.setSupported(c.answer);
        auto supported = bench.bridge.isSupported();
        bench.scheduler.advance(5s);
        if (c.supported) {
            EXPECT_THAT(supported, CompletesWith(*c.supported));
        } else {
            EXPECT_THAT(supported, FailsWith<TimeoutError>(u"Future not completed"_s));
        }
    }
}

TEST(MethodChannelOperatorHotkeyPlatformBridge, ChecksTheHostsCallsAndEmitsOnlyWhatPasses) {
    struct Case {
        const char *description;
        const char *method;
        Value arguments;
        const char *refusal;  // none: accepted
    };
    const auto status = [](Value code, Value generation) {
        return Value::map({{u"status"_s, u"runtime_failed"_s},
                           {u"win32_error"_s, code},
                           {u"registration_generation"_s, generation}});
    };
    for (const Case &c : std::initializer_list<Case>{
             {"a press", "hotkeyPressed",
              Value::map(
                  {{u"action"_s, u"primary_call_control"_s}, {u"source"_s, u"global"_s}, {u"extra"_s, 1}}),
              nullptr},
             {"a press not a map", "hotkeyPressed", Value(1), "hotkeyPressed arguments must be a map."},
             {"a press without a source", "hotkeyPressed",
              Value::map({{u"action"_s, u"primary_call_control"_s}}),
              "hotkeyPressed requires string action and source."},
             {"a focused press", "hotkeyPressed",
              Value::map({{u"action"_s, u"primary_call_control"_s}, {u"source"_s, u"focused"_s}}),
              "Unknown hotkeyPressed action or source."},
             {"an unknown action", "hotkeyPressed",
              Value::map({{u"action"_s, u"answer"_s}, {u"source"_s, u"global"_s}}),
              "Unknown hotkeyPressed action or source."},
             {"a status", "nativeStatusChanged", status(5, 2), nullptr},
             {"a status not a map", "nativeStatusChanged", Value(),
              "nativeStatusChanged arguments must be a map."},
             {"a fourth key", "nativeStatusChanged",
              Value::map({{u"status"_s, u"runtime_failed"_s},
                          {u"win32_error"_s, 0},
                          {u"registration_generation"_s, 1},
                          {u"extra"_s, true}}),
              "nativeStatusChanged requires exactly status, win32_error, and registration_generation."},
             {"an empty status", "nativeStatusChanged",
              Value::map({{u"status"_s, u""_s}, {u"win32_error"_s, 0}, {u"registration_generation"_s, 1}}),
              "nativeStatusChanged.status must be a non-empty string."},
             {"a negative code", "nativeStatusChanged", status(-1, 1),
              "nativeStatusChanged.win32_error must be a non-negative int."},
             {"a generation as a double", "nativeStatusChanged", status(0, 1.0),
              "nativeStatusChanged.registration_generation must be a non-negative int."},
         }) {
        SCOPED_TRACE(c.description);
        HostBench bench;
        std::vector<OperatorHotkeyEvent> presses;
        std::vector<OperatorHotkeyNativeStatusEvent> statuses;
        auto pressSubscription = bench.bridge.hotkeyEvents().listen(
            [&](const OperatorHotkeyEvent &event) { presses.push_back(event); });
        auto statusSubscription = bench.bridge.nativeStatusEvents().listen(
            [&](const OperatorHotkeyNativeStatusEvent &event) { statuses.push_back(event); });
        auto answered = bench.host.send(QString::fromUtf8(c.method), c.arguments);
        bench.scheduler.runUntilIdle();
        if (c.refusal) {
            EXPECT_THAT(answered, FailsWith<engine::PlatformException>(u"FormatException: "_s +
                                                                       QString::fromUtf8(c.refusal)));
            EXPECT_TRUE(presses.empty());
            EXPECT_TRUE(statuses.empty());
        } else {
            EXPECT_THAT(answered, Completes());
            EXPECT_EQ(presses.size() + statuses.size(), 1u);
        }
    }
}

TEST(MethodChannelOperatorHotkeyPlatformBridge, EmitsThePressAndTheStatusTheHostSent) {
    HostBench bench;
    std::vector<OperatorHotkeyEvent> presses;
    std::vector<OperatorHotkeyNativeStatusEvent> statuses;
    auto pressSubscription = bench.bridge.hotkeyEvents().listen(
        [&](const OperatorHotkeyEvent &event) { presses.push_back(event); });
    auto statusSubscription = bench.bridge.nativeStatusEvents().listen(
        [&](const OperatorHotkeyNativeStatusEvent &event) { statuses.push_back(event); });
    bench.host.pressHotkey(u"toggle_selected_hold"_s).ignore();
    bench.host.changeNativeStatus(3, 1400).ignore();
    bench.scheduler.runUntilIdle();
    const std::vector<OperatorHotkeyEvent> pressed{
        {OperatorHotkeyAction::toggleSelectedHold, OperatorHotkeySource::global}};
    const std::vector<OperatorHotkeyNativeStatusEvent> failed{{u"runtime_failed"_s, 1400, 3}};
    EXPECT_EQ(presses, pressed);
    EXPECT_EQ(statuses, failed);
}

TEST(MethodChannelOperatorHotkeyPlatformBridge, AnswersAnUnknownCallbackAsNotImplemented) {
    HostBench bench;
    auto answered = bench.host.send(u"hotkeyReleased"_s, Value::map({}));
    bench.scheduler.runUntilIdle();
    EXPECT_TRUE(answered.hasError());
    EXPECT_THROW(std::rethrow_exception(answered.error().exception), engine::MissingPluginException);
}

TEST(MethodChannelOperatorHotkeyPlatformBridge, DisposingStopsRemovesTheHandlerAndClosesTheStreams) {
    HostBench bench;
    bool pressesDone = false;
    bool statusesDone = false;
    auto pressSubscription = bench.bridge.hotkeyEvents().listen([](const OperatorHotkeyEvent &) {}, nullptr,
                                                                [&] { pressesDone = true; });
    auto statusSubscription = bench.bridge.nativeStatusEvents().listen(
        [](const OperatorHotkeyNativeStatusEvent &) {}, nullptr, [&] { statusesDone = true; });
    bench.bridge.start(windowsProfile()).ignore();
    bench.scheduler.runUntilIdle();

    bench.host.setStopFails(true);
    auto refused = bench.bridge.dispose();
    bench.scheduler.runUntilIdle();
    EXPECT_TRUE(refused.hasError());
    refused.ignore();
    EXPECT_FALSE(bench.bridge.isDisposed());

    bench.host.setStopFails(false);
    auto disposed = bench.bridge.dispose();
    bench.scheduler.runUntilIdle();
    EXPECT_THAT(disposed, Completes());
    EXPECT_TRUE(bench.bridge.isDisposed());
    EXPECT_TRUE(pressesDone);
    EXPECT_TRUE(statusesDone);
    EXPECT_EQ(bench.host.count(u"stop"_s), 2);

    auto unheard = bench.host.pressHotkey(u"primary_call_control"_s);
    bench.scheduler.runUntilIdle();
    EXPECT_TRUE(unheard.hasError());
    unheard.ignore();
    EXPECT_THROW(bench.bridge.isSupported(), StateError);
    EXPECT_THROW(bench.bridge.start(windowsProfile()), StateError);
    auto again = bench.bridge.stop();
    bench.scheduler.runUntilIdle();
    EXPECT_THAT(again, Completes());
    EXPECT_EQ(bench.host.count(u"stop"_s), 2);
}

}  // namespace
}  // namespace vexo
