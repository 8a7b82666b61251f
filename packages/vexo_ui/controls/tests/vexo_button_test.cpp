#include "vexo_ui/controls/vexo_button.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <stdexcept>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

using testing::pixelAt;
using testing::renderWidget;

enum class Interaction { rest, hovered, pressed };

void hover(QWidget *widget) {
    const QPointF centre = QRectF(widget->rect()).center();
    widget->setAttribute(Qt::WA_UnderMouse);
    QEnterEvent enter(centre, centre, widget->mapToGlobal(centre));
    QCoreApplication::sendEvent(widget, &enter);
}

void press(QWidget *widget) {
    hover(widget);
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent down(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &down);
}

void put(QWidget *widget, Interaction interaction) {
    if (interaction == Interaction::hovered) hover(widget);
    if (interaction == Interaction::pressed) press(widget);
}

// A light scope around one button, at its size hint.
struct Stage {
    explicit Stage(QWidget *child, const VexoThemeData &theme = VexoThemeData::defaultLight())
        : scope(theme, child) {
        scope.resize(child->sizeHint());
    }
    VexoThemeScope scope;
};

struct FillCase {
    const char *name;
    VexoButtonVariant variant;
    std::optional<QColor> color;
    bool enabled;
    Interaction interaction;
    QRgb centre;  // worked out by hand from the light scheme
};

TEST(VexoButtonTest, TheFillAtTheCentreFollowsVariantAndInteraction) {
    const FillCase cases[] = {
        {"disabled primary", VexoButtonVariant::primary, {}, false, Interaction::hovered, 0xFFF4F3EE},
        {"disabled danger", VexoButtonVariant::danger, {}, false, Interaction::rest, 0xFFF4F3EE},
        {"disabled custom", VexoButtonVariant::secondary, QColor(0xFF6D45B5), false, Interaction::pressed,
         0xFFF4F3EE},
        {"primary hovered", VexoButtonVariant::primary, {}, true, Interaction::hovered, 0xFF195854},
        {"success hovered", VexoButtonVariant::success, {}, true, Interaction::hovered, 0xFF2C8252},
        {"secondary pressed", VexoButtonVariant::secondary, {}, true, Interaction::pressed, 0xFFFDFDFB},
        {"danger pressed", VexoButtonVariant::danger, {}, true, Interaction::pressed, 0xFFCC6161},
        {"secondary custom rest", VexoButtonVariant::secondary, QColor(0xFF6D45B5), true, Interaction::rest,
         0xFF6D45B5},
        {"secondary custom hovered", VexoButtonVariant::secondary, QColor(0xFF6D45B5), true,
         Interaction::hovered, 0xFF6642A8},
        {"ghost hovered", VexoButtonVariant::ghost, {}, true, Interaction::hovered, 0xFFEFEEE9},
    };
    for (const FillCase &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty content leaves the centre to the fill.
        auto *button = new VexoButton({.onPressed = c.enabled ? std::function<void()>([] {}) : nullptr,
                                       .variant = c.variant,
                                       .color = c.color});
        Stage stage(button);
        put(button, c.interaction);
        const QImage image = renderWidget(&stage.scope);
        EXPECT_EQ(pixelAt(image, button->rect().center()).rgba(), c.centre);
    }
}

TEST(VexoButtonTest, OnlyASecondaryWithoutCustomColourHasAnOutlineStrongWhenHovered) {
    const VexoColorScheme &colors = VexoThemeData::defaultLight().colorScheme();
    auto *secondary =
        new VexoButton({.text = "Отмена", .onPressed = [] {}, .variant = VexoButtonVariant::secondary});
    Stage stage(secondary);
    const QImage rest = renderWidget(&stage.scope);
    const QPoint edge(secondary->width() / 2, 0);
    EXPECT_EQ(pixelAt(rest, edge), colors.border);
    hover(secondary);
    EXPECT_EQ(pixelAt(renderWidget(&stage.scope), edge), colors.borderStrong);

    auto *custom = new VexoButton({.text = "Отмена",
                                   .onPressed = [] {},
                                   .variant = VexoButtonVariant::secondary,
                                   .color = QColor(0xFF6D45B5)});
    Stage customStage(custom);
    const QImage customImage = renderWidget(&customStage.scope);
    EXPECT_EQ(pixelAt(customImage, QPoint(custom->width() / 2, 0)), QColor(0xFF6D45B5));
    EXPECT_EQ(custom->contentColor(), QColor(0xFFFFFFFF));
}

TEST(VexoButtonTest, TextOnTheAccentIsTheThemesOnAccentAndWhiteOnOtherFills) {
    const VexoThemeData &dark = VexoThemeData::defaultDark();
    auto *primary = new VexoButton({.text = "Войти", .onPressed = [] {}});
    Stage primaryStage(primary, dark);
    EXPECT_EQ(primary->contentColor(), dark.colorScheme().onAccent);  // dark text on the light teal
    auto *success =
        new VexoButton({.text = "Вернуться", .onPressed = [] {}, .variant = VexoButtonVariant::success});
    Stage successStage(success, dark);
    EXPECT_EQ(success->contentColor(), QColor(0xFFFFFFFF));
    auto *light = new VexoButton({.text = "Войти", .onPressed = [] {}});
    Stage lightStage(light);
    EXPECT_EQ(light->contentColor(), QColor(0xFFFFFFFF));
}

TEST(VexoButtonTest, CompactAndDefaultAreTwentyEightHighAndAnExplicitHeightWins) {
    VexoButton compact({.text = "А", .onPressed = [] {}, .compact = true});
    VexoButton normal({.text = "А", .onPressed = [] {}});
    VexoButton tall({.text = "А", .onPressed = [] {}, .compact = true, .height = 40});
    EXPECT_EQ(compact.sizeHint().height(), 28);
    EXPECT_EQ(normal.sizeHint().height(), 28);
    EXPECT_EQ(tall.sizeHint().height(), 40);
}

TEST(VexoButtonTest, ReleaseInsideSpaceAndEnterActivateAnEnabledButton) {
    int presses = 0;
    VexoButton button({.text = "Сохранить", .onPressed = [&] { ++presses; }});
    button.resize(button.sizeHint());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    QTest::keyClick(&button, Qt::Key_Space);
    QTest::keyClick(&button, Qt::Key_Return);
    QTest::keyClick(&button, Qt::Key_Enter);
    EXPECT_EQ(presses, 4);
    // A press that leaves the button before the release is no activation.
    QTest::mousePress(&button, Qt::LeftButton);
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    EXPECT_EQ(presses, 4);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
}

TEST(VexoButtonTest, ADisabledButtonIgnoresClickSpaceAndEnterAndShowsTheArrow) {
    int presses = 0;
    VexoButton button({.text = "Сохранить"});
    button.resize(button.sizeHint());
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++presses; });
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::keyClick(&button, Qt::Key_Space);
    QTest::keyClick(&button, Qt::Key_Return);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(button.contentColor(), VexoTheme::of(&button).colorScheme().textDisabled);
}

TEST(VexoButtonTest, AThrowingOnPressedReachesTheUncaughtErrorHandlerAndTheProgramGoesOn) {
    async::FakeScheduler scheduler;
    int presses = 0;
    VexoButton button({.text = "Сохранить", .onPressed = [&] {
                           ++presses;
                           throw std::runtime_error("save failed");
                       }});
    button.resize(button.sizeHint());
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 2);
    ASSERT_EQ(scheduler.uncaughtErrors().size(), 2u);
    EXPECT_EQ(async::errorText(scheduler.uncaughtErrors().front().exception), QStringLiteral("save failed"));
}

TEST(VexoButtonTest, TabFocusShowsTheFocusRing) {
    VexoButton button({.text = "Сохранить", .onPressed = [] {}});
    QFocusEvent mouseIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(&button, &mouseIn);
    EXPECT_EQ(button.graphicsEffect(), nullptr);
    QFocusEvent tabIn(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&button, &tabIn);
    EXPECT_NE(button.graphicsEffect(), nullptr);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&button, &out);
    EXPECT_EQ(button.graphicsEffect(), nullptr);
}

struct IconCase {
    const char *name;
    bool enabled;
    bool selected;
    Interaction interaction;
    QRgb centreBackground;  // light scheme; 0 is the scope's background showing through
};

TEST(VexoIconButtonTest, TheBackgroundFollowsSelectionAndInteraction) {
    const IconCase cases[] = {
        {"rest", true, false, Interaction::rest, 0xFFFAFAF7},
        {"hovered", true, false, Interaction::hovered, 0xFFEFEEE9},
        {"pressed", true, false, Interaction::pressed, 0xFFD8D5CC},
        {"selected", true, true, Interaction::rest, 0xFFE2EFEE},
        {"selected and pressed", true, true, Interaction::pressed, 0xFFD8D5CC},
        {"disabled hovered", false, false, Interaction::hovered, 0xFFFAFAF7},
    };
    for (const IconCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A widget icon of no size leaves the centre to the background.
        auto *button = new VexoIconButton({.icon = new QWidget,
                                           .onPressed = c.enabled ? std::function<void()>([] {}) : nullptr,
                                           .selected = c.selected});
        Stage stage(button);
        put(button, c.interaction);
        EXPECT_EQ(pixelAt(renderWidget(&stage.scope), button->rect().center()).rgba(), c.centreBackground);
    }
}

TEST(VexoIconButtonTest, TheCloseButtonIsTwentyEightSquareWithTheCrossAndItsTooltip) {
    int presses = 0;
    VexoCloseButton close({.onPressed = [&] { ++presses; }, .tooltip = "Закрыть", .key = "vexo-test-close"});
    EXPECT_EQ(close.size(), QSize(28, 28));
    EXPECT_EQ(close.props().glyph, VexoIcon::close);
    EXPECT_EQ(close.props().iconSize, 12);
    EXPECT_EQ(close.toolTip(), QStringLiteral("Закрыть"));
    EXPECT_EQ(close.objectName(), QStringLiteral("vexo-test-close"));
    QTest::mouseClick(&close, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    // The cross is drawn within the 12 px square at the centre, and nowhere else.
    Stage stage(new VexoCloseButton({.onPressed = [] {}, .tooltip = "Закрыть"}));
    const QImage image = renderWidget(&stage.scope);
    const QColor background = VexoThemeData::defaultLight().colorScheme().background;
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == background) continue;
            (QRect(8, 8, 12, 12).contains(x, y) ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace vexo
