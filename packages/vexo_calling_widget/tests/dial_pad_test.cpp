#include "vexo_calling_widget/dial_pad.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_widget/dtmf_flyout_button.h"
#include "vexo_calling_widget/hover_zoom_button.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

template <class T = QWidget>
T *byKey(const QWidget *root, const QString &key) {
    return root->findChild<T *>(key);
}

// Past every fade and "after the frame" step; the caret of a focused input keeps blinking, so
// the scheduler is never idle.
void settle(async::FakeScheduler &scheduler) {
    scheduler.advance(300ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    scheduler.advance(300ms);
}

class DialPadFixture : public ::testing::Test {
protected:
    void make(bool canCall) {
        window.resize(360, 320);
        scope = new VexoThemeScope(VexoThemeData::defaultDark(), nullptr, &window);
        scope->setGeometry(0, 0, 360, 320);
        pad = new DialPad(props(canCall));
        scope->setChild(pad);
        window.show();
        settle(scheduler);
    }
    DialPad::Props props(bool canCall) {
        return {.controller = &input,
                .canCall = canCall,
                .onDigit = [this](const QString &digit) { appendDialDigit(input, digit); },
                .onClear = [this] { input.clear(); },
                .onCall = [this] { ++calls; }};
    }
    QWidget *clearButton() const { return byKey(pad, "vexo-calling-backspace"); }
    VexoButton *callButton() const { return byKey<VexoButton>(pad, "vexo-calling-call-button"); }
    void pressEnter() {
        QTest::keyClick(pad->input()->editor(), Qt::Key_Return);
        settle(scheduler);
    }
    void pressCall() {
        QTest::mouseClick(callButton(), Qt::LeftButton);
        settle(scheduler);
    }

    async::FakeScheduler scheduler;
    QWidget window;
    VexoThemeScope *scope = nullptr;
    VexoTextController input;
    DialPad *pad = nullptr;
    int calls = 0;
};

TEST_F(DialPadFixture, AnEmptyOrBlankInputNeitherCallsNorShowsTheClearButton) {
    make(true);
    EXPECT_FALSE(clearButton()->isVisible());
    EXPECT_FALSE(callButton()->isEnabled());
    pressCall();
    pressEnter();
    EXPECT_EQ(calls, 0);

    input.setText(QStringLiteral("   "));
    EXPECT_FALSE(callButton()->isEnabled());
    pressCall();
    pressEnter();
    EXPECT_EQ(calls, 0);

    input.setText(QStringLiteral(" 101 "));
    EXPECT_TRUE(clearButton()->isVisible());
    EXPECT_TRUE(callButton()->isEnabled());
    pressCall();
    pressEnter();
    EXPECT_EQ(calls, 2);
}

TEST_F(DialPadFixture, WithoutPermissionTheCallButtonStaysDisabledWithDigits) {
    make(false);
    QTest::mouseClick(byKey(pad, "vexo-calling-digit-7"), Qt::LeftButton);
    QTest::mouseClick(byKey(pad, "vexo-calling-digit-#"), Qt::LeftButton);
    EXPECT_EQ(input.text(), QStringLiteral("7#"));
    EXPECT_FALSE(callButton()->isEnabled());
    pressEnter();
    EXPECT_EQ(calls, 0);

    pad->setProps(props(true));
    EXPECT_TRUE(callButton()->isEnabled());
    pressEnter();
    EXPECT_EQ(calls, 1);
}

TEST_F(DialPadFixture, TheClearButtonEmptiesTheWholeInput) {
    make(true);
    input.setText(QStringLiteral("84951234567"));
    QTest::mouseClick(clearButton(), Qt::LeftButton);
    settle(scheduler);
    EXPECT_EQ(input.text(), QString());
    EXPECT_FALSE(clearButton()->isVisible());
    EXPECT_FALSE(callButton()->isEnabled());
}

TEST_F(DialPadFixture, ADigitReplacesTheSelectionAndLeavesTheCaretAfterIt) {
    make(true);
    input.setValue({.text = QStringLiteral("1234"), .selection = {1, 3}});
    QTest::mouseClick(byKey(pad, "vexo-calling-digit-9"), Qt::LeftButton);
    EXPECT_EQ(input.value(), (VexoTextValue{.text = QStringLiteral("194"), .selection = {2, 2}}));
}

TEST_F(DialPadFixture, ADigitKeyReplacesWhatIsSelectedInTheField) {
    make(true);
    input.setText(QStringLiteral("84951"));
    auto *field = qobject_cast<QLineEdit *>(pad->input()->editor());
    ASSERT_NE(field, nullptr);
    QApplication::setActiveWindow(&window);
    field->setFocus();
    field->setSelection(1, 2);  // "49", as a user selects it
    ASSERT_EQ(input.selection(), (VexoTextSelection{1, 3}));
    QTest::mouseClick(byKey(pad, "vexo-calling-digit-0"), Qt::LeftButton);
    EXPECT_EQ(input.value(), (VexoTextValue{.text = QStringLiteral("8051"), .selection = {2, 2}}));
}

TEST_F(DialPadFixture, TheContentIsAtMost320WideAndCentred) {
    make(true);
    window.resize(600, 320);
    scope->setGeometry(0, 0, 600, 320);
    settle(scheduler);
    const QWidget *content = byKey(pad, "vexo-calling-dial-pad-content");
    EXPECT_EQ(content->width(), 320);
    EXPECT_EQ(content->x(), (pad->width() - 320) / 2);
    EXPECT_EQ(byKey(pad, "vexo-calling-digit-1")->height(), 32);
    EXPECT_EQ(callButton()->height(), 36);
    EXPECT_EQ(callButton()->width(), 320);
}

class DtmfFixture : public ::testing::Test {
protected:
    void make(bool enabled) {
        window.resize(400, 400);
        scope = new VexoThemeScope(VexoThemeData::defaultDark(), nullptr, &window);
        scope->setGeometry(0, 0, 400, 400);
        button = new DtmfFlyoutButton(props(enabled), scope);
        button->move(40, 40);
        window.show();
        QApplication::setActiveWindow(&window);
        settle(scheduler);
    }
    DtmfFlyoutButton::Props props(bool enabled) {
        return {.enabled = enabled, .onTone = [this](const QString &tone) { tones.push_back(tone); }};
    }
    void open() {
        QTest::mouseClick(button->zoom(), Qt::LeftButton);
        settle(scheduler);
    }
    QWidget *keypad() const { return byKey(&window, "vexo-calling-dtmf-keypad"); }
    void press(const QString &key) {
        QTest::mouseClick(byKey(keypad(), key), Qt::LeftButton);
        settle(scheduler);
    }
    DtmfSequenceView *sequenceView() const {
        return byKey<DtmfSequenceView>(keypad(), "vexo-calling-dtmf-sequence");
    }
    QString shown() const { return sequenceView()->text(); }

    async::FakeScheduler scheduler;
    QWidget window;
    VexoThemeScope *scope = nullptr;
    DtmfFlyoutButton *button = nullptr;
    std::vector<QString> tones;
};

TEST_F(DtmfFixture, TonesShowInTheDisplayAndGoOutOneByOneAndReopeningStartsEmpty) {
    make(true);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Тональный набор (DTMF)"));
    open();
    ASSERT_NE(keypad(), nullptr);
    EXPECT_EQ(keypad()->width(), 156);
    EXPECT_EQ(keypad()->mapTo(&window, QPoint()).x(), button->mapTo(&window, QPoint()).x());
    EXPECT_GT(keypad()->mapTo(&window, QPoint()).y(), button->mapTo(&window, QPoint()).y());
    EXPECT_EQ(shown(), QStringLiteral("—"));
    EXPECT_EQ(byKey(keypad(), "vexo-calling-dtmf-sequence")->accessibleName(),
              QStringLiteral("Набранная DTMF-последовательность"));
    EXPECT_EQ(byKey(keypad(), "vexo-calling-dtmf-display")->height(), 30);
    EXPECT_EQ(byKey(keypad(), "vexo-calling-dtmf-tone-5")->height(), 34);
    press("vexo-calling-dtmf-tone-1");
    press("vexo-calling-dtmf-tone-2");
    press("vexo-calling-dtmf-tone-#");
    EXPECT_EQ(shown(), QStringLiteral("12#"));
    EXPECT_EQ(tones, (std::vector<QString>{"1", "2", "#"}));
    EXPECT_TRUE(button->isFlyoutOpen());

    QTest::mouseClick(byKey(keypad(), "vexo-calling-dtmf-close"), Qt::LeftButton);
    settle(scheduler);
    EXPECT_FALSE(button->isFlyoutOpen());
    EXPECT_EQ(button->sequence(), QString());
    open();
    EXPECT_EQ(shown(), QStringLiteral("—"));
}

TEST_F(DtmfFixture, ALongSequenceScrollsToItsEndAfterTheFrame) {
    make(true);
    open();
    for (int i = 0; i < 30; ++i) press("vexo-calling-dtmf-tone-0");
    ASSERT_GT(sequenceView()->maxScrollOffset(), 0);
    EXPECT_EQ(sequenceView()->scrollOffset(), sequenceView()->maxScrollOffset());
    QTest::mouseClick(byKey(keypad(), "vexo-calling-dtmf-tone-9"), Qt::LeftButton);
    EXPECT_LT(sequenceView()->scrollOffset(), sequenceView()->maxScrollOffset());  // not before the frame
    scheduler.advance(0ms);
    EXPECT_EQ(sequenceView()->scrollOffset(), sequenceView()->maxScrollOffset());

    // A mouse wheel turned up brings the first tones back.
    const QPointF at = QRectF(sequenceView()->rect()).center();
    QWheelEvent wheel(at, sequenceView()->mapToGlobal(at), {}, QPoint(0, 120 * 20), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(sequenceView(), &wheel);
    EXPECT_EQ(sequenceView()->scrollOffset(), 0);
}

TEST_F(DtmfFixture, ADisabledButtonOpensNothingAndDisablingClosesAnOpenFlyout) {
    make(false);
    EXPECT_EQ(button->toolTip(), QStringLiteral("DTMF недоступен"));
    open();
    EXPECT_FALSE(button->isFlyoutOpen());

    button->setProps(props(true));
    open();
    press("vexo-calling-dtmf-tone-3");
    ASSERT_TRUE(button->isFlyoutOpen());
    button->setProps(props(false));
    settle(scheduler);
    EXPECT_FALSE(button->isFlyoutOpen());
    EXPECT_EQ(keypad(), nullptr);
    EXPECT_EQ(button->sequence(), QString());
}

TEST_F(DtmfFixture, DestroyingTheButtonClosesItsFlyout) {
    make(true);
    open();
    ASSERT_NE(keypad(), nullptr);
    delete button;
    settle(scheduler);
    EXPECT_EQ(keypad(), nullptr);
}

}  // namespace
}  // namespace vexo
