#include "vexo_operator_hotkeys/presentation/operator_hotkey_focus_listener.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "platform/os/testing/fake_keyboard_lock_state.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Action = OperatorHotkeyAction;

// A host that cannot capture system-wide: the controller is active for in-window presses only.
class NoGlobalCapture : public OperatorHotkeyPlatformBridge {
public:
    async::Future<bool> isSupported() override { return async::Future<bool>::completed(false); }
    async::Future<OperatorHotkeyRegistrationResult> start(OperatorHotkeyPlatformProfile) override {
        return async::Future<OperatorHotkeyRegistrationResult>::completed(OperatorHotkeyRegistrationResult{});
    }
    async::Future<void> stop() override { return async::Future<void>::completed(); }
    async::Stream<OperatorHotkeyEvent> hotkeyEvents() const override { return hotkeys_.stream(); }
    async::Stream<OperatorHotkeyNativeStatusEvent> nativeStatusEvents() const override {
        return statuses_.stream();
    }
    async::Future<void> dispose() override { return async::Future<void>::completed(); }

private:
    async::StreamController<OperatorHotkeyEvent> hotkeys_{async::Delivery::synchronous};
    async::StreamController<OperatorHotkeyNativeStatusEvent> statuses_{async::Delivery::synchronous};
};

class RecordingAdapter : public OperatorHotkeyRuntimeAdapter {
public:
    std::vector<OperatorHotkeyDecision> executed;
    OperatorHotkeySnapshot snapshot() const override {
        return {.calls = {OperatorHotkeyCallSnapshot{.callId = u"c1"_s,
                                                     .live = true,
                                                     .hotkeyEligible = true,
                                                     .controllable = true,
                                                     .phase = OperatorHotkeyCallPhase::incoming,
                                                     .canAnswer = true}},
                .controlsAvailable = true};
    }
    async::Future<void> execute(OperatorHotkeyDecision decision) override {
        executed.push_back(std::move(decision));
        return async::Future<void>::completed();
    }
};

OperatorHotkeyPlatformProfile windowsProfile() {
    return OperatorHotkeyConfiguration::defaults().profile(OperatorHotkeyPlatform::windows);
}

struct Bench {
    explicit Bench(OperatorHotkeyPlatformProfile profile = windowsProfile(), bool withRuntime = true) {
        if (withRuntime) lease.attachRuntime(adapter);
        controller->start(true, 1, 0ms, OperatorHotkeyPlatform::windows, windowsProfile()).ignore();
        scheduler.runUntilIdle();
        listener = std::make_unique<OperatorHotkeyFocusListener>(
            controller, locks, OperatorHotkeyPlatform::windows, std::move(profile), true, field);
        listener->show();
        field->setFocus();
    }
    ~Bench() {
        listener.reset();
        controller->close().ignore();
        scheduler.runUntilIdle();
    }

    void keypadPlus(Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(field, Qt::Key_Plus, modifiers | Qt::KeypadModifier);
        scheduler.runUntilIdle();
    }
    std::vector<OperatorHotkeyAction> received() const {
        std::vector<OperatorHotkeyAction> actions;
        for (const auto &record : *controller->diagnostics().value()) {
            if (record.event == OperatorHotkeyDiagnosticEvent::eventReceived) {
                EXPECT_EQ(record.source, OperatorHotkeySource::focused);
                actions.push_back(*record.action);
            }
        }
        return actions;
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<FakeKeyboardLockState> locks = std::make_shared<FakeKeyboardLockState>();
    std::shared_ptr<OperatorHotkeyController> controller =
        OperatorHotkeyController::create(nullptr, std::make_shared<NoGlobalCapture>(), nullptr);
    std::shared_ptr<RecordingAdapter> adapter = std::make_shared<RecordingAdapter>();
    OperatorHotkeyRuntimeLease lease = controller->acquireRuntimeLease();
    QLineEdit *field = new QLineEdit;
    std::unique_ptr<OperatorHotkeyFocusListener> listener;
};

TEST(OperatorHotkeyFocusListener, KeypadPlusRunsPrimaryCallControlOnlyWithScrollLockOn) {
    struct Case {
        const char *description;
        bool scrollLock;
        const char *typed;
        std::size_t commands;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"scroll lock on", true, "", 1},
             {"scroll lock off", false, "+", 0},
         }) {
        SCOPED_TRACE(c.description);
        Bench bench;
        bench.locks->scrollLock = c.scrollLock;
        bench.keypadPlus();
        EXPECT_EQ(bench.field->text(), QString::fromUtf8(c.typed));
        EXPECT_EQ(bench.adapter->executed.size(), c.commands);
        if (c.commands == 1) {
            EXPECT_EQ(bench.adapter->executed[0],
                      OperatorHotkeyDecision(OperatorHotkeyAnswerDecision(u"c1"_s)));
        }
    }
}

TEST(OperatorHotkeyFocusListener, AHeldKeyGivesOnePress) {
    Bench bench;
    bench.locks->scrollLock = true;
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, u"+"_s);
    QApplication::sendEvent(bench.field, &first);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, u"+"_s, true);
        QApplication::sendEvent(bench.field, &repeat);
    }
    bench.scheduler.runUntilIdle();
    EXPECT_EQ(bench.received(), std::vector<Action>{Action::primaryCallControl});
}

TEST(OperatorHotkeyFocusListener, AModifierWithKeypadPlusLeavesTheKeyAlone) {
    for (const auto modifier : {Qt::ControlModifier, Qt::AltModifier, Qt::ShiftModifier, Qt::MetaModifier}) {
        SCOPED_TRACE(static_cast<int>(modifier));
        Bench bench;
        bench.locks->scrollLock = true;
        bench.keypadPlus(modifier);
        EXPECT_TRUE(bench.received().empty());
    }
}

TEST(OperatorHotkeyFocusListener, WithoutInWindowCaptureOrWithTheBindingOffTheKeyIsTyped) {
    const auto defaults = windowsProfile();
    std::vector<OperatorHotkeyBinding> bindings = defaults.bindings();
    for (auto &binding : bindings) {
        if (binding.action() == Action::primaryCallControl)
            binding = OperatorHotkeyBinding(binding.action(), binding.key(), binding.modifiers(), false);
    }
    struct Case {
        const char *description;
        OperatorHotkeyPlatformProfile profile;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"no in-window capture",
              OperatorHotkeyPlatformProfile(true, OperatorHotkeyCaptureConfiguration(true, false),
                                            defaults.activationGate(), defaults.bindings())},
             {"the binding off",
              OperatorHotkeyPlatformProfile(true, defaults.capture(), defaults.activationGate(), bindings)},
         }) {
        SCOPED_TRACE(c.description);
        Bench bench(c.profile);
        bench.locks->scrollLock = true;
        bench.keypadPlus();
        EXPECT_EQ(bench.field->text(), u"+"_s);
        EXPECT_TRUE(bench.received().empty());
    }
}

TEST(OperatorHotkeyFocusListener, AMatchedKeyIsConsumedEvenWhenThePressIsIgnored) {
    Bench bench(windowsProfile(), false);
    bench.locks->scrollLock = true;
    bench.keypadPlus();
    EXPECT_EQ(bench.field->text(), QString());
    const auto &records = *bench.controller->diagnostics().value();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().dispatchIgnoreReason, OperatorHotkeyDispatchIgnoreReason::runtimeUnavailable);
}

TEST(OperatorHotkeyFocusListener, ANewProfileRebuildsTheChordsUnderTheOneFilter) {
    Bench bench;
    bench.locks->scrollLock = true;
    EXPECT_TRUE(bench.listener->isFilterInstalled());
    const auto defaults = windowsProfile();
    bench.listener->setConfiguration(
        OperatorHotkeyPlatform::windows,
        OperatorHotkeyPlatformProfile(
            true, defaults.capture(), OperatorHotkeyActivationGate::none,
            {OperatorHotkeyBinding(Action::toggleSelectedHold, OperatorHotkeyKey::numpadAdd, {}, true)}),
        true);
    bench.locks->scrollLock = false;
    bench.keypadPlus();
    EXPECT_EQ(bench.received(), std::vector<Action>{Action::toggleSelectedHold});
    bench.listener->hide();
    EXPECT_FALSE(bench.listener->isFilterInstalled());
    bench.listener->show();
    EXPECT_TRUE(bench.listener->isFilterInstalled());
    bench.field->setFocus();
    bench.keypadPlus();
    EXPECT_EQ(bench.received().size(), 2u);
}

TEST(OperatorHotkeyFocusListener, KnowsThePhysicalKeysByQtsKeyOrByTheirScanCode) {
    struct Case {
        const char *description;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode;
        std::optional<OperatorHotkeyKey> physical;
    };
    for (const Case &c : std::initializer_list<Case> {
             {"keypad plus", Qt::Key_Plus, Qt::KeypadModifier, 0, OperatorHotkeyKey::numpadAdd},
                 {"keypad minus", Qt::Key_Minus, Qt::KeypadModifier, 0, OperatorHotkeyKey::numpadSubtract},
                 {"equals", Qt::Key_Equal, {}, 0, OperatorHotkeyKey::equal},
                 {"minus", Qt::Key_Minus, {}, 0, OperatorHotkeyKey::minus},
                 {"a main plus", Qt::Key_Plus, {}, 0, std::nullopt},
                 {"a keypad equals", Qt::Key_Equal, Qt::KeypadModifier, 0, std::nullopt},
                 {"another key", Qt::Key_A, {}, 0, std::nullopt},
#if !defined(Q_OS_WIN)
                 {"shift and equals as a plus, by its keycode", Qt::Key_Plus, Qt::ShiftModifier, 21,
                  OperatorHotkeyKey::equal},
                 {"keypad plus by its keycode", Qt::Key_F35, {}, 86, OperatorHotkeyKey::numpadAdd},
#endif
         }) {
        SCOPED_TRACE(c.description);
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.scanCode, 0, 0);
        EXPECT_EQ(operatorHotkeyKeyOf(event), c.physical);
    }
}

}  // namespace
}  // namespace vexo
