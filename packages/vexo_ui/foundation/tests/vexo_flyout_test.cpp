#include "vexo_ui/foundation/vexo_flyout.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/foundation/vexo_flyout_panel.h"
#include "vexo_ui/foundation/vexo_overlay_layer.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/testing/render.h"

using namespace std::chrono_literals;

namespace vexo {
namespace {

TEST(VexoFlyoutGeometryTest, PrefersItsPlacementFlipsWhenItDoesNotFitAndStaysInside) {
    const QRect screen(0, 0, 800, 600);
    struct Case {
        const char *name;
        QRect anchor;
        VexoFlyoutPlacement placement;
        QPoint at;
        QSize size = {200, 100};
    };
    const Case cases[] = {
        {"below, left edges aligned", {100, 100, 80, 30}, VexoFlyoutPlacement::bottomLeft, {100, 134}},
        {"above, right edges aligned", {300, 300, 80, 30}, VexoFlyoutPlacement::topRight, {180, 196}},
        {"flipped above near the bottom", {100, 520, 80, 30}, VexoFlyoutPlacement::bottomLeft, {100, 416}},
        {"flipped below near the top", {300, 20, 80, 30}, VexoFlyoutPlacement::topRight, {180, 54}},
        {"shifted inside at the right edge", {700, 100, 80, 30}, VexoFlyoutPlacement::bottomLeft, {588, 134}},
        {"shifted inside at the left edge", {0, 100, 40, 30}, VexoFlyoutPlacement::bottomRight, {12, 134}},
        // Room on neither side: the side with more room, shifted up to stay inside.
        {"too high for either side",
         {100, 280, 80, 30},
         VexoFlyoutPlacement::bottomLeft,
         {100, 298},
         {200, 290}},
    };
    for (const Case &c : cases) {
        const QRect where = vexoFlyoutGeometry(c.anchor, c.size, screen, c.placement);
        EXPECT_EQ(where.topLeft(), c.at) << c.name;
        EXPECT_EQ(where.size(), c.size) << c.name;
        EXPECT_TRUE(screen.adjusted(12, 12, -12, -12).contains(where)) << c.name;
    }
}

// A shown window (in the light theme) with an anchor button and a second button elsewhere that
// counts its clicks.
struct Stage {
    explicit Stage(const VexoThemeData &anchorTheme = VexoThemeData::defaultLight()) {
        scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        scope->setGeometry(0, 0, 500, 400);
        anchorScope = new VexoThemeScope(anchorTheme, nullptr, scope);
        anchorScope->setGeometry(40, 40, 120, 32);
        anchor = new QPushButton(QStringLiteral("Открыть"));
        anchorScope->setChild(anchor);
        other = new QPushButton(QStringLiteral("Другая"), scope);
        other->setGeometry(300, 300, 120, 32);
        QObject::connect(other, &QPushButton::clicked, [this] { ++otherClicks; });
        window.resize(500, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // A panel with a text field, as a picker's flyout.
    async::Future<std::optional<int>> open(VexoFlyoutOptions options = {}) {
        return flyout.show<int>(
            anchor,
            [this] {
                field = new QLineEdit;
                return panel = new VexoFlyoutPanel({.title = QStringLiteral("Выбор"),
                                                    .content = field,
                                                    .width = 200,
                                                    .key = QStringLiteral("vexo-test-panel")});
            },
            options);
    }
    void clickAt(QPoint inWindow) { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, inWindow); }
    QRect panelInWindow() const { return QRect(panel->mapTo(&window, QPoint(0, 0)), panel->size()); }

    async::FakeScheduler scheduler;
    QWidget window;
    VexoThemeScope *scope;
    VexoThemeScope *anchorScope;
    QPushButton *anchor;
    QPushButton *other;
    int otherClicks = 0;
    VexoFlyoutController flyout;
    QPointer<VexoFlyoutPanel> panel;
    QPointer<QLineEdit> field;
};

TEST(VexoFlyoutTest, OpensBelowTheAnchorWithTheFocusInsideAndFadesIn) {
    Stage stage;
    auto result = stage.open();
    EXPECT_TRUE(stage.flyout.isOpen());
    const QRect anchor(stage.anchor->mapTo(&stage.window, QPoint(0, 0)), stage.anchor->size());
    EXPECT_EQ(stage.panelInWindow().topLeft(), QPoint(anchor.left(), anchor.bottom() + 1 + 4));
    EXPECT_TRUE(stage.field->hasFocus());
    stage.scheduler.advance(1s);
    EXPECT_FALSE(result.isCompleted());
    EXPECT_TRUE(VexoOverlayLayer::of(&stage.window).isVisible());
}

TEST(VexoFlyoutTest, ABarrierPressDismissesAndReachesNothingBelow) {
    Stage stage;
    auto result = stage.open();
    stage.scheduler.advance(500ms);
    stage.clickAt(stage.other->geometry().center());
    stage.scheduler.flushMicrotasks();
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result.value(), std::nullopt);
    EXPECT_EQ(stage.otherClicks, 0);
    // Once it has faded out, the page takes presses again.
    stage.scheduler.advance(1s);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(VexoOverlayLayer::of(&stage.window).isVisible());
    stage.clickAt(stage.other->geometry().center());
    EXPECT_EQ(stage.otherClicks, 1);
}

TEST(VexoFlyoutTest, WithoutABarrierThePageAroundStaysUsable) {
    Stage stage;
    auto result = stage.open({.barrier = false});
    stage.scheduler.advance(500ms);
    stage.clickAt(stage.other->geometry().center());
    EXPECT_EQ(stage.otherClicks, 1);
    EXPECT_TRUE(stage.flyout.isOpen());
}

TEST(VexoFlyoutTest, EscapeDismissesAndTheFocusGoesBackToTheAnchor) {
    Stage stage;
    auto result = stage.open();
    QTest::keyClick(stage.field, Qt::Key_Escape);
    stage.scheduler.flushMicrotasks();
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result.value(), std::nullopt);
    EXPECT_TRUE(stage.anchor->hasFocus());
}

TEST(VexoFlyoutTest, CloseGivesItsValueOnceAndClosedCompletesWhenTheFadeEnds) {
    Stage stage;
    auto result = stage.open({.transition = 200ms});
    stage.scheduler.advance(300ms);
    stage.flyout.close(7);
    stage.flyout.close(8);
    stage.flyout.dismiss();
    const auto closed = stage.flyout.closed();
    stage.scheduler.flushMicrotasks();
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result.value(), 7);
    EXPECT_FALSE(stage.flyout.isOpen());
    stage.scheduler.advance(199ms);
    EXPECT_FALSE(closed.isCompleted());
    stage.scheduler.advance(1ms);
    EXPECT_TRUE(closed.isCompleted());
}

TEST(VexoFlyoutTest, AnAnchorDestroyedOrHiddenWhileOpenDismisses) {
    {
        Stage stage;
        auto result = stage.open();
        delete stage.anchor;
        stage.scheduler.flushMicrotasks();
        ASSERT_TRUE(result.hasValue());
        EXPECT_EQ(result.value(), std::nullopt);
        stage.scheduler.advance(1s);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(stage.panel.isNull());
    }
    {
        Stage stage;
        auto result = stage.open();
        stage.anchorScope->hide();
        stage.scheduler.flushMicrotasks();
        ASSERT_TRUE(result.hasValue());
        EXPECT_EQ(result.value(), std::nullopt);
    }
}

TEST(VexoFlyoutTest, AControllerDestroyedWhileOpenDismissesAtOnce) {
    Stage stage;
    auto controller = std::make_unique<VexoFlyoutController>();
    auto result = controller->show<int>(stage.anchor, [] { return new QLineEdit; });
    controller.reset();
    stage.scheduler.flushMicrotasks();
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result.value(), std::nullopt);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(VexoOverlayLayer::of(&stage.window).isVisible());
}

TEST(VexoFlyoutTest, TheFlyoutWearsItsAnchorsTheme) {
    Stage stage(VexoThemeData::defaultDark());
    auto result = stage.open();
    stage.scheduler.advance(1s);
    const QImage image = testing::renderWidget(&stage.window);
    const QRect panel = stage.panelInWindow();
    EXPECT_EQ(testing::pixelAt(image, QPoint(panel.right() - 5, panel.center().y())),
              VexoThemeData::defaultDark().colorScheme().surface);
}

TEST(VexoFlyoutTest, ShowingAgainDismissesTheOpenOne) {
    Stage stage;
    auto first = stage.open();
    auto second = stage.open();
    stage.scheduler.flushMicrotasks();
    ASSERT_TRUE(first.hasValue());
    EXPECT_EQ(first.value(), std::nullopt);
    EXPECT_TRUE(stage.flyout.isOpen());
    stage.flyout.close(3);
    stage.scheduler.flushMicrotasks();
    EXPECT_EQ(second.value(), 3);
}

// A dialog over the whole page hides the page's theme scopes from assistive technology while it
// shows; a flyout, which leaves the page around it in sight, does not.
TEST(VexoOverlayLayerTest, APageCoveringChildHidesThePagesScopesFromAssistiveTechnologyWhileItShows) {
    QWidget window;
    window.resize(400, 300);
    auto *page = new VexoThemeScope(VexoThemeData::defaultLight(),
                                    new QPushButton(QStringLiteral("Позвонить")), &window);
    page->resize(window.size());
    window.show();
    VexoOverlayLayer &layer = VexoOverlayLayer::of(&window);
    auto *inside = new VexoThemeScope(VexoThemeData::defaultLight(), new QLabel(QStringLiteral("Настройки")));
    auto *dialog = new QWidget(&layer);
    inside->setParent(dialog);
    dialog->setGeometry(layer.rect());
    const auto invisible = [](QWidget *widget) {
        return bool(QAccessible::queryAccessibleInterface(widget)->state().invisible);
    };
    auto *flyout = new QWidget(&layer);
    flyout->setGeometry(10, 10, 50, 50);
    flyout->show();
    layer.bringToFront();
    EXPECT_FALSE(layer.coversPage());
    EXPECT_FALSE(invisible(page));

    VexoOverlayLayer::setCoversPage(dialog);
    dialog->show();
    layer.bringToFront();
    EXPECT_TRUE(layer.coversPage());
    EXPECT_TRUE(invisible(page));
    EXPECT_FALSE(invisible(inside)) << "the dialog's own scope is what there is to read";

    dialog->hide();
    EXPECT_FALSE(layer.coversPage());
    EXPECT_FALSE(invisible(page));
}

}  // namespace
}  // namespace vexo
