#include "runner/hotkeys/global_hotkey_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "platform/engine/method_channel.h"
#include "runner/hotkeys/core/hotkey_messages.h"
#include "runner/hotkeys/core/win32_error.h"
#include "testing/support/qt_printers.h"
#include "vexo_operator_hotkeys/infrastructure/method_channel_operator_hotkey_platform_bridge.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using async::testing::CompletesWith;
using async::testing::FailsWith;
using hotkeys::ActiveHotkeyBinding;
using value::Value;

// The runs as scripted: each start is answered at once with the scripted outcome and kept.
class ScriptedRuns final : public HotkeyRuns {
public:
    struct Run {
        std::vector<ActiveHotkeyBinding> bindings;
        std::uint32_t generation = 0;
    };

    hotkeys::HotkeyStartOutcome start(std::vector<ActiveHotkeyBinding> bindings,
                                      std::uint32_t generation) override {
        runs.push_back({std::move(bindings), generation});
        running = installError == 0;
        return {running, installError};
    }
    void stop() override { running = false; }
    std::uint32_t exchangeLastError() override { return lastWin32Error.exchange(0); }
    std::uint32_t lastError() const override { return lastWin32Error.load(); }

    ~ScriptedRuns() override {
        if (runningAtTheEnd) *runningAtTheEnd = running;
    }

    std::uint32_t installError = 0;
    std::vector<Run> runs;
    bool *runningAtTheEnd = nullptr;
    bool running = false;
    std::atomic<std::uint32_t> lastWin32Error{0};
};

Value binding(const char *action, const char *key, bool enabled = true, std::vector<Value> modifiers = {}) {
    return Value::map({{u"action"_s, action},
                       {u"key"_s, key},
                       {u"modifiers"_s, Value::list(std::move(modifiers))},
                       {u"enabled"_s, enabled}});
}

Value startMap(std::vector<Value> bindings, bool enabled = true, const char *gate = "scroll_lock") {
    return Value::map({{u"enabled"_s, enabled},
                       {u"activation_gate"_s, gate},
                       {u"bindings"_s, Value::list(std::move(bindings))}});
}

OperatorHotkeyPlatformProfile profileOf(std::vector<OperatorHotkeyBinding> bindings) {
    return OperatorHotkeyPlatformProfile(true, OperatorHotkeyCaptureConfiguration(true, true),
                                         OperatorHotkeyActivationGate::scrollLock, std::move(bindings));
}

OperatorHotkeyPlatformProfile bothKeys() {
    return profileOf({OperatorHotkeyBinding(OperatorHotkeyAction::primaryCallControl,
                                            OperatorHotkeyKey::numpadAdd, {}, true),
                      OperatorHotkeyBinding(OperatorHotkeyAction::toggleSelectedHold,
                                            OperatorHotkeyKey::numpadSubtract, {}, true)});
}

Value nativeReply(const char *status, qint64 win32Error, qint64 generation) {
    return Value::map({{u"status"_s, status},
                       {u"win32_error"_s, win32Error},
                       {u"registration_generation"_s, generation},
                       {u"dedicated_thread"_s, true},
                       {u"captures_foreground"_s, true}});
}

Value startReply(bool started, bool primary, bool hold, Value native) {
    return Value::map({{u"started"_s, started},
                       {u"bindings"_s, Value::map({{u"primary_call_control"_s, primary},
                                                   {u"toggle_selected_hold"_s, hold}})},
                       {u"native"_s, std::move(native)}});
}

OperatorHotkeyRegistrationResult registration(bool started, const char *status, qint64 win32Error,
                                              qint64 generation) {
    return {started, OperatorHotkeyNativeRegistrationDetails{QString::fromUtf8(status), win32Error,
                                                             generation, true, true}};
}

// The service on the host's side of one engine, the application's bridge on the other.
struct ServiceBench {
    explicit ServiceBench(bool supported = true) {
        auto owned = std::make_unique<ScriptedRuns>();
        runs = owned.get();
        service = std::make_unique<GlobalHotkeyService>(engine.registrar().messenger(), std::move(owned),
                                                        supported);
        pressSubscription = bridge.hotkeyEvents().listen(
            [this](const OperatorHotkeyEvent &event) { presses.push_back(event); });
        statusSubscription = bridge.nativeStatusEvents().listen(
            [this](const OperatorHotkeyNativeStatusEvent &event) { statuses.push_back(event); });
    }

    template <class T>
    async::Future<T> settled(async::Future<T> future) {
        scheduler.runUntilIdle();
        return future;
    }
    async::Future<Value> call(const char *method, Value arguments = {}) {
        return settled(engine::MethodChannel(engine.messenger(), GlobalHotkeyService::channelName)
                           .invokeMethod(QString::fromUtf8(method), std::move(arguments)));
    }
    // A message of the run's thread, as the host's router hands it over.
    bool deliver(std::uint32_t message, std::uint32_t wParam, std::uint32_t generation) {
        const bool taken =
            service->handleHotkeyMessage(message, wParam, static_cast<std::intptr_t>(generation));
        scheduler.runUntilIdle();
        return taken;
    }
    std::uint32_t idOf(const char *action) const {
        for (const ActiveHotkeyBinding &active : service->activeBindings()) {
            if (active.action == action) return active.id;
        }
        return 0;
    }

    async::FakeScheduler scheduler;
    engine::Engine engine{scheduler};
    MethodChannelOperatorHotkeyPlatformBridge bridge{engine.messenger()};
    ScriptedRuns *runs = nullptr;
    std::unique_ptr<GlobalHotkeyService> service;
    std::vector<OperatorHotkeyEvent> presses;
    std::vector<OperatorHotkeyNativeStatusEvent> statuses;
    async::StreamSubscription pressSubscription;
    async::StreamSubscription statusSubscription;
};

TEST(GlobalHotkeyService, AnswersSupportAndLeavesOtherMethodsUnimplemented) {
    for (const bool supported : {true, false}) {
        ServiceBench bench(supported);
        EXPECT_THAT(bench.settled(bench.bridge.isSupported()), CompletesWith(supported));
        EXPECT_THAT(bench.call("register"), FailsWith<engine::MissingPluginException>());
    }
}

TEST(GlobalHotkeyService, EveryStartAndStopAdvancesTheGeneration) {
    ServiceBench bench;
    EXPECT_THAT(bench.settled(bench.bridge.start(bothKeys())),
                CompletesWith(registration(true, "started", 0, 1)));
    EXPECT_THAT(bench.call("stop"), CompletesWith(Value()));
    EXPECT_THAT(bench.call("stop"), CompletesWith(Value()));
    EXPECT_EQ(bench.service->generation(), 3u);
    EXPECT_TRUE(bench.service->activeBindings().empty());
    EXPECT_THAT(bench.settled(bench.bridge.start(bothKeys())),
                CompletesWith(registration(true, "started", 0, 4)));
    // A refused start counts too.
    EXPECT_THAT(bench.call("start", startMap({}, false)),
                CompletesWith(startReply(false, false, false, nativeReply("disabled_or_invalid", 0, 5))));
    ASSERT_EQ(bench.runs->runs.size(), 2u);
    EXPECT_EQ(bench.runs->runs[0].generation, 1u);
    EXPECT_EQ(bench.runs->runs[1].generation, 4u);
}

TEST(GlobalHotkeyService, RefusesBadArgumentsAndBindingsWithoutStartingARun) {
    const Value plus = binding("primary_call_control", "numpad_add");
    struct Case {
        const char *description;
        Value arguments;
        const char *status;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"no arguments", Value(), "disabled_or_invalid"},
             {"a list", Value::list({plus}), "disabled_or_invalid"},
             {"a cooldown key",
              Value::map({{u"enabled"_s, true},
                          {u"activation_gate"_s, "scroll_lock"},
                          {u"bindings"_s, Value::list({plus})},
                          {u"cooldown_ms"_s, 200}}),
              "disabled_or_invalid"},
             {"no gate", Value::map({{u"enabled"_s, true}, {u"bindings"_s, Value::list({plus})}}),
              "disabled_or_invalid"},
             {"another gate", startMap({plus}, true, "caps_lock"), "disabled_or_invalid"},
             {"enabled as a number",
              Value::map({{u"enabled"_s, 1},
                          {u"activation_gate"_s, "scroll_lock"},
                          {u"bindings"_s, Value::list({plus})}}),
              "disabled_or_invalid"},
             {"disabled", startMap({plus}, false), "disabled_or_invalid"},
             {"a binding without enabled",
              startMap({Value::map({{u"action"_s, "primary_call_control"},
                                    {u"key"_s, "numpad_add"},
                                    {u"modifiers"_s, Value::list({})}})}),
              "disabled_or_invalid"},
             {"a modifier that is no text",
              startMap({binding("primary_call_control", "numpad_add", true, {1})}), "disabled_or_invalid"},
             {"a disabled broken binding",
              startMap({plus, Value::map({{u"action"_s, 7},
                                          {u"key"_s, "numpad_subtract"},
                                          {u"modifiers"_s, Value::list({})},
                                          {u"enabled"_s, false}})}),
              "disabled_or_invalid"},
             {"a modifier", startMap({binding("primary_call_control", "numpad_add", true, {"shift"})}),
              "invalid_bindings"},
             {"an unknown action", startMap({binding("mute", "numpad_add")}), "invalid_bindings"},
             {"an unknown key", startMap({binding("primary_call_control", "equal")}), "invalid_bindings"},
             {"one key twice, one disabled",
              startMap({plus, binding("toggle_selected_hold", "numpad_add", false)}), "invalid_bindings"},
             {"one action twice, the first disabled",
              startMap({binding("primary_call_control", "numpad_subtract", false), plus}),
              "invalid_bindings"},
             {"all disabled",
              startMap({binding("primary_call_control", "numpad_add", false),
                        binding("toggle_selected_hold", "numpad_subtract", false)}),
              "invalid_bindings"},
             {"no bindings", startMap({}), "invalid_bindings"},
         }) {
        SCOPED_TRACE(c.description);
        ServiceBench bench;
        EXPECT_THAT(bench.call("start", c.arguments),
                    CompletesWith(startReply(false, false, false, nativeReply(c.status, 0, 1))));
        EXPECT_TRUE(bench.runs->runs.empty());
        EXPECT_TRUE(bench.service->activeBindings().empty());
    }
    // A valid map with a disabled binding that reserves nothing taken by another is fine.
    ServiceBench bench;
    EXPECT_THAT(
        bench.call("start", startMap({plus, binding("toggle_selected_hold", "numpad_subtract", false)})),
        CompletesWith(startReply(true, true, false, nativeReply("started", 0, 1))));
}

TEST(GlobalHotkeyService, ReportsTheActionsOfTheRunAndHandsTheRunItsBindings) {
    ServiceBench bench;
    EXPECT_THAT(bench.call("start", startMap({binding("toggle_selected_hold", "numpad_subtract"),
                                              binding("primary_call_control", "numpad_add")})),
                CompletesWith(startReply(true, true, true, nativeReply("started", 0, 1))));
    ASSERT_EQ(bench.runs->runs.size(), 1u);
    const std::vector<std::uint32_t> keys{bench.runs->runs[0].bindings[0].virtualKey,
                                          bench.runs->runs[0].bindings[1].virtualKey};
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{109, 107}));
    EXPECT_EQ(bench.runs->runs[0].bindings, bench.service->activeBindings());

    EXPECT_THAT(bench.call("start", startMap({binding("primary_call_control", "numpad_add")})),
                CompletesWith(startReply(true, true, false, nativeReply("started", 0, 2))));
}

TEST(GlobalHotkeyService, AHookThatIsRefusedAnswersItsCodeAndLeavesNothingActive) {
    ServiceBench bench;
    bench.runs->installError = hotkeys::kErrorAccessDenied;
    EXPECT_THAT(bench.settled(bench.bridge.start(bothKeys())),
                CompletesWith(registration(false, "hook_install_failed", 5, 1)));
    EXPECT_TRUE(bench.service->activeBindings().empty());
    // Nothing runs, so a press of that run is not the service's to send.
    EXPECT_TRUE(bench.deliver(hotkeys::kHotkeyPressedMessage, hotkeys::kFirstHotkeyBindingId, 1));
    EXPECT_TRUE(bench.presses.empty());
}

TEST(GlobalHotkeyService, SendsPressesAndFailuresOfTheCurrentRunOnly) {
    ServiceBench bench;
    bench.settled(bench.bridge.start(bothKeys())).ignore();
    const std::uint32_t hold = bench.idOf(hotkeys::kToggleSelectedHoldAction);
    const std::uint32_t primary = bench.idOf(hotkeys::kPrimaryCallControlAction);

    EXPECT_TRUE(bench.deliver(hotkeys::kHotkeyPressedMessage, hold, 1));
    EXPECT_TRUE(bench.deliver(hotkeys::kHotkeyPressedMessage, 0x7777, 1));  // no such binding
    EXPECT_FALSE(bench.deliver(0x8345, primary, 1));
    // A second run: a press of the first that was still queued is dropped.
    bench.settled(bench.bridge.start(bothKeys())).ignore();
    EXPECT_TRUE(bench.deliver(hotkeys::kHotkeyPressedMessage, primary, 1));
    EXPECT_TRUE(bench.deliver(hotkeys::kHotkeyFailureMessage, hotkeys::kErrorGenFailure, 1));
    EXPECT_TRUE(bench.deliver(hotkeys::kHotkeyPressedMessage, primary, 2));
    // The failure's code is sanitised once more on the way out.
    EXPECT_TRUE(bench.deliver(hotkeys::kHotkeyFailureMessage, 12345, 2));

    const std::vector<OperatorHotkeyEvent> presses{
        {OperatorHotkeyAction::toggleSelectedHold, OperatorHotkeySource::global},
        {OperatorHotkeyAction::primaryCallControl, OperatorHotkeySource::global}};
    EXPECT_EQ(bench.presses, presses);
    const std::vector<OperatorHotkeyNativeStatusEvent> statuses{{u"runtime_failed"_s, 31, 2}};
    EXPECT_EQ(bench.statuses, statuses);
}

TEST(GlobalHotkeyService, TheNextStartReportsTheFailureOfThePreviousRunOnce) {
    ServiceBench bench;
    bench.settled(bench.bridge.start(bothKeys())).ignore();
    // The run failed on its thread: it recorded the code and posted it.
    bench.runs->lastWin32Error.store(hotkeys::kErrorInvalidWindowHandle);
    bench.deliver(hotkeys::kHotkeyFailureMessage, hotkeys::kErrorInvalidWindowHandle, 1);

    EXPECT_THAT(bench.settled(bench.bridge.start(bothKeys())),
                CompletesWith(registration(true, "started", 1400, 2)));
    EXPECT_THAT(bench.settled(bench.bridge.start(bothKeys())),
                CompletesWith(registration(true, "started", 0, 3)));
    const std::vector<OperatorHotkeyNativeStatusEvent> statuses{{u"runtime_failed"_s, 1400, 1}};
    EXPECT_EQ(bench.statuses, statuses);
}

TEST(GlobalHotkeyService, GoingAwayEndsTheRunAndRemovesTheChannel) {
    ServiceBench bench;
    bench.settled(bench.bridge.start(bothKeys())).ignore();
    bool running = true;
    bench.runs->runningAtTheEnd = &running;
    bench.service.reset();
    EXPECT_FALSE(running);
    EXPECT_THAT(bench.call("isSupported"), FailsWith<engine::MissingPluginException>());
}

}  // namespace
}  // namespace vexo
