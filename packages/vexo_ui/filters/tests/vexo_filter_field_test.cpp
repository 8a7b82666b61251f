#include "vexo_ui/filters/vexo_filter_field.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/filters/vexo_text_filter_control.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

// A picker button 220 px wide on the filter panel's fill, in a shown window.
struct Stage {
    explicit Stage(std::optional<QString> value) {
        scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        picker = new PickerButton({.label = QStringLiteral("Период"),
                                   .valueText = std::move(value),
                                   .onPressed = [this] { ++presses; },
                                   .icon = VexoIcon::calendar},
                                  scope);
        picker->setGeometry(10, 10, 220, picker->sizeHint().height());
        scope->resize(260, 80);
        window.resize(260, 80);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget *caption() const {
        return picker->findChild<QWidget *>(QStringLiteral("vexo-filter-field-label-Период"));
    }
    QWidget *button() const {
        return picker->findChild<QWidget *>(QStringLiteral("vexo-filter-field-frame-Период"));
    }

    async::FakeScheduler scheduler;
    QWidget window;
    VexoThemeScope *scope;
    PickerButton *picker;
    int presses = 0;
};

TEST(PickerButtonTest, TheCaptionSitsInTheTopEdgeAndLetsPressesThrough) {
    Stage stage(std::nullopt);
    ASSERT_NE(stage.caption(), nullptr);
    ASSERT_NE(stage.button(), nullptr);
    const QRect caption(stage.caption()->mapTo(&stage.window, QPoint(0, 0)), stage.caption()->size());
    const QRect button(stage.button()->mapTo(&stage.window, QPoint(0, 0)), stage.button()->size());
    EXPECT_EQ(caption.left() - button.left(), 5);
    EXPECT_EQ(button.top() - caption.top(), 5);
    EXPECT_EQ(caption.height(), 10);
    EXPECT_EQ(button.height(), 34);
    EXPECT_EQ(button.width(), 220);
    // The caption's fill is the panel's, over the border line.
    const QImage image = testing::renderWidget(stage.picker);
    EXPECT_EQ(testing::pixelAt(image, stage.caption()->geometry().topLeft() + QPoint(1, 5)),
              VexoThemeData::defaultLight().colorScheme().surfaceSunken);
    // A press on the caption opens the picker as a press on the field does.
    QTest::mouseClick(stage.window.windowHandle(), Qt::LeftButton, {}, caption.center() + QPoint(0, 3));
    EXPECT_EQ(stage.presses, 1);
    QTest::keyClick(stage.button(), Qt::Key_Space);
    EXPECT_EQ(stage.presses, 2);
}

TEST(PickerButtonTest, WithoutAValueItSaysNothingIsChosenAndItsTooltipIsTheLabel) {
    Stage empty(std::nullopt);
    EXPECT_EQ(empty.picker->shownText(), QStringLiteral("Не выбрано"));
    EXPECT_EQ(empty.picker->toolTip(), QStringLiteral("Период"));
    Stage chosen(QStringLiteral("05.03.2025"));
    EXPECT_EQ(chosen.picker->shownText(), QStringLiteral("05.03.2025"));
    // The muted text of "nothing chosen" and the primary text of a value differ on screen.
    const auto darkestIn = [](PickerButton *picker) {
        const QImage image = testing::renderWidget(picker);
        int darkest = 255;
        for (int x = 40; x < 120; ++x)
            for (int y = 12; y < 32; ++y) darkest = std::min(darkest, qGray(image.pixel(x, y)));
        return darkest;
    };
    EXPECT_LT(darkestIn(chosen.picker) + 40, darkestIn(empty.picker));
}

// The caption is painted, so the button itself carries the label to assistive technology, and the
// value it shows as its description.
TEST(PickerButtonTest, TheButtonIsNamedAfterTheFieldsLabelAndDescribedByWhatItShows) {
    Stage stage(std::nullopt);
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(stage.button());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Период"));
    EXPECT_EQ(node->text(QAccessible::Description), QStringLiteral("Не выбрано"));
    PickerButton::Props props = stage.picker->props();
    props.valueText = QStringLiteral("05.03.2025");
    stage.picker->setProps(std::move(props));
    EXPECT_EQ(node->text(QAccessible::Description), QStringLiteral("05.03.2025"));
}

// The phone field of a call search, as the owner keeps it: every edit goes back in as the new text.
struct TextStage {
    TextStage() {
        control = new TextFilterControl(
            {.field = ClientTextFilterField(QStringLiteral("phone"), QStringLiteral("Телефон"), 14),
             .text = {},
             .onChanged =
                 [this](const QString &text) {
                     changes.push_back(text);
                     auto props = control->props();
                     props.text = text;
                     control->setProps(props);
                 }},
            &window);
        control->setGeometry(10, 10, 220, control->sizeHint().height());
        window.resize(260, 80);
        window.show();
        QApplication::setActiveWindow(&window);
        editor()->setFocus();
    }
    QLineEdit *editor() const {
        return control->findChild<QWidget *>(QStringLiteral("vexo-filter-field-frame-Телефон"))
            ->findChild<QLineEdit *>();
    }
    void reset(const QString &text) {
        auto props = control->props();
        props.text = text;
        control->setProps(props);
    }

    async::FakeScheduler scheduler;
    QWidget window;
    TextFilterControl *control;
    std::vector<QString> changes;
};

TEST(TextFilterControlTest, TakesNoMoreThanTheFieldsMaximumLength) {
    TextStage stage;
    ASSERT_NE(stage.control->findChild<QWidget *>(QStringLiteral("vexo-filter-field-label-Телефон")),
              nullptr);
    QTest::keyClicks(stage.editor(), QStringLiteral("123456789012345"));
    EXPECT_EQ(stage.editor()->text(), QStringLiteral("12345678901234"));
    EXPECT_EQ(stage.changes.back(), QStringLiteral("12345678901234"));
    EXPECT_EQ(stage.changes.size(), 14u);
}

TEST(TextFilterControlTest, TheOwnersResetReplacesTheTextQuietlyAndAnEqualTextKeepsTheSelection) {
    TextStage stage;
    QTest::keyClicks(stage.editor(), QStringLiteral("4951234567"));
    stage.editor()->setSelection(2, 3);
    stage.reset(QStringLiteral("4951234567"));
    EXPECT_EQ(stage.editor()->selectionStart(), 2);
    EXPECT_EQ(stage.editor()->selectedText(), QStringLiteral("512"));
    const std::size_t reported = stage.changes.size();
    stage.reset({});
    EXPECT_EQ(stage.editor()->text(), QString());
    EXPECT_EQ(stage.editor()->cursorPosition(), 0);
    stage.reset(QStringLiteral("812"));
    EXPECT_EQ(stage.editor()->text(), QStringLiteral("812"));
    EXPECT_EQ(stage.editor()->cursorPosition(), 3);
    EXPECT_EQ(stage.changes.size(), reported);
}

}  // namespace
}  // namespace vexo
