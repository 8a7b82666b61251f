#include "vexo_operator_hotkeys/application/operator_hotkey_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_operator_hotkeys/infrastructure/method_channel_operator_hotkey_platform_bridge.h"
#include "vexo_operator_hotkeys/testing/scripted_operator_hotkey_host.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using async::testing::Completes;
using async::testing::CompletesWith;
using async::testing::IsPending;
using testing::ScriptedOperatorHotkeyHost;
using Action = OperatorHotkeyAction;
using Source = OperatorHotkeySource;
using Event = OperatorHotkeyDiagnosticEvent;
using Ignore = OperatorHotkeyDispatchIgnoreReason;

OperatorHotkeySnapshot incomingCall() {
    return {.calls = {OperatorHotkeyCallSnapshot{.callId = u"c1"_s,
                                                 .live = true,
                                                 .hotkeyEligible = true,
                                                 .controllable = true,
                                                 .phase = OperatorHotkeyCallPhase::incoming,
                                                 .canAnswer = true,
                                                 .canHangUp = true}},
            .controlsAvailable = true};
}

class FakeAdapter : public OperatorHotkeyRuntimeAdapter {
public:
    OperatorHotkeySnapshot current = incomingCall();
    std::vector<OperatorHotkeyDecision> executed;
    // Commands complete at once unless held; a held command finishes with finish().
    bool hold = false;
    bool fail = false;

    OperatorHotkeySnapshot snapshot() const override { return current; }
    async::Future<void> execute(OperatorHotkeyDecision decision) override {
        executed.push_back(decision);
        if (fail) return async::Future<void>::failed(StateError(u"The call is gone."_s));
        if (!hold) return async::Future<void>::completed();
        pending_.emplace_back();
        return pending_.back().future();
    }
    void finish() {
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto &completer : pending) completer.complete();
    }

private:
    std::vector<async::Completer<void>> pending_;
};

class CountingActivity : public OperatorHotkeyActivityReporter {
public:
    int reports = 0;
    void reportActivity() override { ++reports; }
};

struct Bench {
    async::FakeScheduler scheduler;
    engine::Engine engine{scheduler};
    ScriptedOperatorHotkeyHost host{engine.registrar()};
    std::shared_ptr<CountingActivity> activity = std::make_shared<CountingActivity>();
    std::vector<OperatorHotkeyFailure> failures;
    std::shared_ptr<OperatorHotkeyController> controller = OperatorHotkeyController::create(
        activity, std::make_shared<MethodChannelOperatorHotkeyPlatformBridge>(engine.messenger()),
        std::make_shared<CallbackOperatorHotkeyFailureReporter>(
            [this](const OperatorHotkeyFailure &failure) { failures.push_back(failure); }));
    std::shared_ptr<FakeAdapter> adapter = std::make_shared<FakeAdapter>();
    OperatorHotkeyRuntimeLease lease = controller->acquireRuntimeLease();

    Bench() { lease.attachRuntime(adapter); }

    static OperatorHotkeyPlatformProfile profile(bool global = true) {
        const auto defaults =
            OperatorHotkeyConfiguration::defaults().profile(OperatorHotkeyPlatform::windows);
        return OperatorHotkeyPlatformProfile(true, OperatorHotkeyCaptureConfiguration(global, true),
                                             defaults.activationGate(), defaults.bindings());
    }
    async::Future<OperatorHotkeyRegistrationResult> start(
        std::chrono::microseconds cooldown = 400ms,
        OperatorHotkeyPlatformProfile platformProfile = profile()) {
        return controller->start(true, 1, cooldown, OperatorHotkeyPlatform::windows,
                                 std::move(platformProfile));
    }
    OperatorHotkeyRegistrationResult started(std::chrono::microseconds cooldown = 400ms,
                                             OperatorHotkeyPlatformProfile platformProfile = profile()) {
        auto result = start(cooldown, std::move(platformProfile));
        scheduler.advance(0ms);
        EXPECT_TRUE(result.hasValue());
        return result.hasValue() ? result.value() : OperatorHotkeyRegistrationResult{};
    }
    void press(Action action, Source source) {
        controller->dispatch(action, source).ignore();
        scheduler.advance(0ms);
    }
    const std::vector<OperatorHotkeyDiagnostic> &records() const {
        return *controller->diagnostics().value();
    }
    std::vector<Ignore> ignoredForDispatch() const {
        std::vector<Ignore> reasons;
        for (const auto &record : records()) {
            if (record.dispatchIgnoreReason) reasons.push_back(*record.dispatchIgnoreReason);
        }
        return reasons;
    }
    std::vector<Event> events(std::initializer_list<Event> among) const {
        std::vector<Event> seen;
        for (const auto &record : records()) {
            if (std::find(among.begin(), among.end(), record.event) != among.end())
                seen.push_back(record.event);
        }
        return seen;
    }
};

TEST(OperatorHotkeyController, RegistersWithTheHostAndRunsAHostPressAsACommand) {
    Bench bench;
    const auto result = bench.started();
    EXPECT_TRUE(result.started);
    ASSERT_TRUE(result.nativeDetails);
    EXPECT_EQ(result.nativeDetails->registrationGeneration, 1);
    EXPECT_TRUE(bench.controller->isCapturing());
    bench.host.pressHotkey(u"primary_call_control"_s).ignore();
    bench.scheduler.advance(0ms);
    ASSERT_EQ(bench.adapter->executed.size(), 1u);
    EXPECT_EQ(bench.adapter->executed[0], OperatorHotkeyDecision(OperatorHotkeyAnswerDecision(u"c1"_s)));
    EXPECT_EQ(bench.events({Event::actionStarted, Event::actionSucceeded}),
              (std::vector<Event>{Event::actionStarted, Event::actionSucceeded}));
    EXPECT_EQ(bench.records().back().platform, u"windows"_s);
    EXPECT_EQ(bench.records().back().configurationRevision, 1);
}

TEST(OperatorHotkeyController, ThePressOfTheOtherSourceWithin100MsIsADuplicate) {
    Bench bench;
    bench.started(0ms);
    bench.press(Action::primaryCallControl, Source::global);
    bench.scheduler.advance(50ms);
    bench.press(Action::primaryCallControl, Source::focused);
    EXPECT_EQ(bench.adapter->executed.size(), 1u);
    EXPECT_EQ(bench.ignoredForDispatch(), std::vector<Ignore>{Ignore::crossSourceDuplicate});
}

TEST(OperatorHotkeyController, TheCooldownSpansActionsAndSourcesAndStartsWithAnIgnoredDecision) {
    struct Case {
        const char *description;
        std::chrono::microseconds cooldown;
        bool policyIgnores;
        std::size_t commands;
        std::vector<Ignore> ignored;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"default cooldown", 400ms, false, 1, {Ignore::cooldown}},
             {"a press the policy ignored", 400ms, true, 0, {Ignore::cooldown}},
             {"no cooldown", 0ms, false, 2, {}},
         }) {
        SCOPED_TRACE(c.description);
        Bench bench;
        bench.started(c.cooldown);
        if (c.policyIgnores) bench.adapter->current.controlsAvailable = false;
        bench.press(Action::primaryCallControl, Source::global);
        bench.adapter->current = incomingCall();
        bench.adapter->current.calls[0].phase = OperatorHotkeyCallPhase::established;
        bench.adapter->current.calls[0].holdState = OperatorHotkeyHoldState::active;
        bench.adapter->current.calls[0].canToggleHold = true;
        bench.scheduler.advance(200ms);
        bench.press(Action::toggleSelectedHold, Source::focused);
        EXPECT_EQ(bench.adapter->executed.size(), c.commands);
        EXPECT_EQ(bench.ignoredForDispatch(), c.ignored);
    }
}

TEST(OperatorHotkeyController, APressDuringACommandIsIgnoredAfterTheCooldownToo) {
    Bench bench;
    bench.started();
    bench.adapter->hold = true;
    bench.press(Action::primaryCallControl, Source::global);
    bench.scheduler.advance(1s);
    bench.press(Action::primaryCallControl, Source::global);
    EXPECT_EQ(bench.ignoredForDispatch(), std::vector<Ignore>{Ignore::commandInFlight});
    bench.adapter->hold = false;
    bench.adapter->finish();
    bench.scheduler.advance(1s);
    bench.press(Action::primaryCallControl, Source::global);
    EXPECT_EQ(bench.adapter->executed.size(), 2u);
}

TEST(OperatorHotkeyController, WithoutARuntimeAPressIsIgnoredAndStartsNoCooldown) {
    Bench bench;
    bench.started();
    bench.lease.detachRuntime();
    bench.press(Action::primaryCallControl, Source::focused);
    bench.lease.attachRuntime(bench.adapter);
    bench.press(Action::primaryCallControl, Source::focused);
    EXPECT_EQ(bench.ignoredForDispatch(), std::vector<Ignore>{Ignore::runtimeUnavailable});
    EXPECT_EQ(bench.adapter->executed.size(), 1u);
}

TEST(OperatorHotkeyController, OnlyAGlobalPressReportsActivityEvenWhenIgnored) {
    Bench bench;
    bench.started();
    bench.press(Action::primaryCallControl, Source::focused);
    EXPECT_EQ(bench.activity->reports, 0);
    bench.press(Action::toggleSelectedHold, Source::global);  // a cooldown now
    EXPECT_EQ(bench.activity->reports, 1);
    bench.controller->stop().ignore();
    bench.scheduler.advance(0ms);
    bench.press(Action::primaryCallControl, Source::global);  // inactive: before the report
    EXPECT_EQ(bench.activity->reports, 1);
    EXPECT_EQ(bench.ignoredForDispatch(), (std::vector<Ignore>{Ignore::cooldown, Ignore::inactive}));
}

TEST(OperatorHotkeyController, AFailedCommandIsReportedWithItsDecision) {
    Bench bench;
    bench.started();
    bench.adapter->fail = true;
    auto dispatched = bench.controller->dispatch(Action::primaryCallControl, Source::focused);
    bench.scheduler.advance(0ms);
    EXPECT_THAT(dispatched, Completes());
    ASSERT_EQ(bench.failures.size(), 1u);
    EXPECT_EQ(bench.failures[0].stage(), OperatorHotkeyFailureStage::command);
    EXPECT_EQ(bench.failures[0].decision(), OperatorHotkeyDecisionKind::answer);
    EXPECT_EQ(bench.failures[0].toNotificationDraft().code(), u"operator.hotkeys.command"_s);
    EXPECT_EQ(bench.events({Event::actionFailed}), std::vector<Event>{Event::actionFailed});
}

TEST(OperatorHotkeyController, RetriesAFailedHookTwiceWithWaitsAndAStopBetween) {
    Bench bench;
    bench.host.scriptStarts({ScriptedOperatorHotkeyHost::hookInstallFailed(5),
                             ScriptedOperatorHotkeyHost::hookInstallFailed(5),
                             ScriptedOperatorHotkeyHost::hookInstallFailed(5)});
    auto result = bench.start();
    bench.scheduler.advance(0ms);
    EXPECT_EQ(bench.host.count(u"start"_s), 1);
    bench.scheduler.advance(99ms);
    EXPECT_EQ(bench.host.count(u"start"_s), 1);
    bench.scheduler.advance(1ms);
    EXPECT_EQ(bench.host.count(u"start"_s), 2);
    bench.scheduler.advance(299ms);
    EXPECT_EQ(bench.host.count(u"start"_s), 2);
    bench.scheduler.advance(1ms);
    EXPECT_EQ(bench.host.count(u"start"_s), 3);
    ASSERT_TRUE(result.hasValue());
    EXPECT_FALSE(result.value().started);
    EXPECT_EQ(result.value().nativeDetails->status, u"hook_install_failed"_s);
    const std::vector<QString> calls{u"isSupported"_s, u"start"_s, u"stop"_s,
                                     u"isSupported"_s, u"start"_s, u"stop"_s,
                                     u"isSupported"_s, u"start"_s, u"stop"_s};
    EXPECT_EQ(bench.host.calls(), calls);
    EXPECT_TRUE(bench.failures.empty());
    EXPECT_TRUE(bench.controller->isActive());  // in-window hotkeys still work
}

TEST(OperatorHotkeyController, AProfileTheHostRefusesOrAHostWithoutCaptureIsTriedOnce) {
    struct Case {
        const char *description;
        std::optional<ScriptedOperatorHotkeyHost::StartAnswer> answer;  // none: capture unsupported
        std::vector<QString> calls;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"invalid bindings",
              ScriptedOperatorHotkeyHost::invalidBindings(),
              {u"isSupported"_s, u"start"_s, u"stop"_s}},
             {"disabled or invalid",
              ScriptedOperatorHotkeyHost::disabledOrInvalid(),
              {u"isSupported"_s, u"start"_s, u"stop"_s}},
             {"unsupported", std::nullopt, {u"isSupported"_s}},
         }) {
        SCOPED_TRACE(c.description);
        Bench bench;
        if (c.answer) {
            bench.host.scriptStarts({*c.answer});
        } else {
            bench.host.setSupported(value::Value(false));
        }
        EXPECT_FALSE(bench.started().started);
        bench.scheduler.advance(1s);
        EXPECT_EQ(bench.host.calls(), c.calls);
        EXPECT_EQ(bench.events({Event::registrationAttempted, Event::registrationFailed}),
                  (std::vector<Event>{Event::registrationAttempted, Event::registrationFailed}));
        EXPECT_TRUE(bench.failures.empty());
    }
}

TEST(OperatorHotkeyController, ThreeTimeOutsEndInOneRegistrationFailureWithTheLastError) {
    Bench bench;
    bench.host.scriptStarts({ScriptedOperatorHotkeyHost::silence(), ScriptedOperatorHotkeyHost::silence(),
                             ScriptedOperatorHotkeyHost::silence()});
    auto result = bench.start();
    bench.scheduler.advance(5s + 100ms + 5s + 300ms + 5s);
    bench.scheduler.advance(0ms);
    EXPECT_THAT(result, CompletesWith(OperatorHotkeyRegistrationResult::notStarted()));
    EXPECT_EQ(bench.host.count(u"start"_s), 3);
    ASSERT_EQ(bench.failures.size(), 1u);
    EXPECT_EQ(bench.failures[0].stage(), OperatorHotkeyFailureStage::registration);
    EXPECT_THAT(bench.failures[0].causeText().toStdString(), ::testing::HasSubstr("TimeoutException"));
    EXPECT_EQ(bench.failures[0].toNotificationDraft().severity(), VexoNotificationSeverity::warning);
}

TEST(OperatorHotkeyController, ASecondStartSupersedesTheFirstWhileItRegisters) {
    Bench bench;
    bench.host.scriptStarts({ScriptedOperatorHotkeyHost::hold()});
    auto first = bench.start();
    bench.scheduler.advance(0ms);
    auto second = bench.start();
    bench.scheduler.advance(0ms);
    EXPECT_THAT(first, IsPending());
    bench.host.release();
    bench.scheduler.advance(0ms);
    EXPECT_THAT(first, CompletesWith(OperatorHotkeyRegistrationResult::notStarted()));
    ASSERT_TRUE(second.hasValue());
    EXPECT_TRUE(second.value().started);
    EXPECT_EQ(second.value().nativeDetails->registrationGeneration, 2);
    EXPECT_TRUE(bench.controller->isCapturing());
}

TEST(OperatorHotkeyController, OnlyTheFirstRuntimeFailureOfTheCurrentRegistrationReRegisters) {
    Bench bench;
    bench.started();
    bench.host.changeNativeStatus(0).ignore();  // an older registration
    bench.scheduler.advance(0ms);
    EXPECT_EQ(bench.host.count(u"start"_s), 1);
    EXPECT_TRUE(bench.controller->isCapturing());

    bench.host.changeNativeStatus(1).ignore();
    bench.scheduler.advance(0ms);
    EXPECT_EQ(bench.host.count(u"start"_s), 2);
    EXPECT_TRUE(bench.controller->isCapturing());
    EXPECT_EQ(bench.events({Event::nativeRuntimeFailed}), std::vector<Event>{Event::nativeRuntimeFailed});

    bench.host.changeNativeStatus(1).ignore();  // the old registration again
    bench.scheduler.advance(0ms);
    EXPECT_EQ(bench.host.count(u"start"_s), 2);
    EXPECT_EQ(bench.events({Event::nativeRuntimeFailed}).size(), 1u);
}

TEST(OperatorHotkeyController, CloseIsOnceAndFinal) {
    Bench bench;
    bench.started();
    auto closed = bench.controller->close();
    auto again = bench.controller->close();
    bench.scheduler.advance(0ms);
    EXPECT_THAT(closed, Completes());
    EXPECT_TRUE(closed == again);
    EXPECT_TRUE(bench.controller->isDisposed());
    EXPECT_TRUE(bench.controller->diagnostics().isDisposed());
    EXPECT_EQ(bench.host.count(u"stop"_s), 1);
    try {
        bench.start().ignore();
        ADD_FAILURE() << "start after close";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), u"OperatorHotkeyController is disposed."_s);
    }
    EXPECT_THROW(bench.controller->acquireRuntimeLease(), StateError);
    EXPECT_FALSE(bench.lease.attachRuntime(bench.adapter));
}

TEST(OperatorHotkeyController, AnOlderLeaseNeitherAttachesNorDisturbsTheNewerOne) {
    Bench bench;
    bench.started();
    auto newer = bench.controller->acquireRuntimeLease();
    auto other = std::make_shared<FakeAdapter>();
    EXPECT_TRUE(newer.attachRuntime(other));
    EXPECT_FALSE(bench.lease.attachRuntime(bench.adapter));
    bench.lease.release();
    bench.press(Action::primaryCallControl, Source::focused);
    EXPECT_EQ(other->executed.size(), 1u);
    EXPECT_TRUE(bench.adapter->executed.empty());
    newer.release();
    EXPECT_FALSE(bench.controller->hasRuntime());
}

TEST(OperatorHotkeyController, TheBufferKeepsTheLastHundredRecords) {
    async::FakeScheduler scheduler;
    OperatorHotkeyDiagnosticBuffer buffer;
    int added = 0;
    auto subscription = buffer.added().listen([&](const OperatorHotkeyDiagnostic &) { ++added; });
    for (int i = 1; i <= 101; ++i) buffer.add({.configurationRevision = i});
    ASSERT_EQ(buffer.value()->size(), 100u);
    EXPECT_EQ(buffer.value()->front().configurationRevision, 2);
    EXPECT_EQ(buffer.value()->back().configurationRevision, 101);
    EXPECT_EQ(added, 101);
}

}  // namespace
}  // namespace vexo
