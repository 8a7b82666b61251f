#include "vexo_ui/controls/vexo_user_status_menu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_status_indicators.h"
#include "vexo_ui/foundation/vexo_overlay_layer.h"
#include "vexo_ui/testing/render.h"

using namespace std::chrono_literals;

namespace vexo {
namespace {

const VexoThemeData &light() {
    return VexoThemeData::defaultLight();
}

VexoUserStatusOption option(OperatorWorkStatus status) {
    return VexoOperatorStatusCatalog::userStatusOption(status, light());
}

// The menu in the title area of a shown window, on a call with "available" chosen.
struct Stage {
    explicit Stage(bool enabled = true, bool pending = false) {
        scope = new VexoThemeScope(light(), nullptr, &window);
        scope->setGeometry(0, 0, 500, 300);
        menu = new VexoUserStatusMenu(
            {.effectiveOption = option(OperatorWorkStatus::onCall),
             .selectedOption = option(OperatorWorkStatus::available),
             .options = VexoOperatorStatusCatalog::manualStatusOptions(light()),
             .onSelected = [this](const VexoUserStatusOption &o) { selected.push_back(o.name); },
             .onLogout = [this] { ++logouts; },
             .enabled = enabled,
             .pending = pending},
            scope);
        menu->move(300, 240);
        menu->resize(menu->sizeHint());
        window.resize(500, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void open() {
        QTest::mouseClick(menu, Qt::LeftButton);
        scheduler.advance(200ms);
    }
    QWidget *entry(const QString &key) const {
        QWidget *content = menu->flyout().content();
        return content ? content->findChild<QWidget *>(key) : nullptr;
    }

    async::FakeScheduler scheduler;
    QWidget window;
    VexoThemeScope *scope;
    VexoUserStatusMenu *menu;
    std::vector<QString> selected;
    int logouts = 0;
};

TEST(VexoUserStatusMenuTest, ADisabledMenuShowsTheStatusButDoesNotOpen) {
    Stage stage(false);
    EXPECT_EQ(stage.menu->shownLabel(), QStringLiteral("Вызов"));
    QTest::mouseClick(stage.menu, Qt::LeftButton);
    EXPECT_FALSE(stage.menu->flyout().isOpen());
}

TEST(VexoUserStatusMenuTest, OnACallWithAvailableChosenTheMarkIsRedInsideGreenOutsideAndReadyIsMarked) {
    Stage stage;
    EXPECT_EQ(stage.menu->shownLabel(), QStringLiteral("Вызов"));
    EXPECT_EQ(stage.menu->height(), 24);
    auto *mark = stage.menu->findChild<VexoLayeredStatusIndicator *>();
    ASSERT_NE(mark, nullptr);
    const QImage image = testing::renderWidget(stage.menu);
    const QPoint centre = mark->geometry().center();
    EXPECT_EQ(testing::pixelAt(image, centre), QColor::fromRgba(0xFFE81123));
    EXPECT_EQ(testing::pixelAt(image, centre - QPoint(6, 0)), QColor::fromRgba(0xFF107C10));

    stage.open();
    ASSERT_TRUE(stage.menu->flyout().isOpen());
    // Above the button, right edges aligned.
    QWidget *content = stage.menu->flyout().content();
    const QRect menuRect(content->mapTo(&stage.window, QPoint(0, 0)), content->size());
    EXPECT_LE(menuRect.bottom(), stage.menu->geometry().top());
    EXPECT_EQ(menuRect.right(), stage.menu->geometry().right());
    QWidget *ready = stage.entry(QStringLiteral("vexo-user-status-available"));
    QWidget *onBreak = stage.entry(QStringLiteral("vexo-user-status-onBreak"));
    ASSERT_NE(ready, nullptr);
    ASSERT_NE(onBreak, nullptr);
    ASSERT_NE(stage.entry(QStringLiteral("vexo-user-logout")), nullptr);
    // The selected mark: an accent bar at the entry's start.
    const QColor accent = light().colorScheme().accent;
    EXPECT_EQ(testing::pixelAt(testing::renderWidget(ready), QPoint(1, ready->height() / 2)), accent);
    EXPECT_NE(testing::pixelAt(testing::renderWidget(onBreak), QPoint(1, onBreak->height() / 2)), accent);
}

TEST(VexoUserStatusMenuTest, WhilePendingARingInTheChosenColourCoversTheMark) {
    Stage stage(true, true);
    auto *ring = static_cast<VexoProgressRing *>(
        stage.menu->findChild<QWidget *>(QStringLiteral("vexo-user-status-pending-ring")));
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->geometry(), stage.menu->findChild<VexoLayeredStatusIndicator *>()->geometry());
    EXPECT_EQ(ring->props().color, QColor::fromRgba(0xFF107C10));
    EXPECT_EQ(ring->props().stroke, 3);
    auto props = stage.menu->props();
    props.pending = false;
    stage.menu->setProps(props);
    EXPECT_EQ(stage.menu->findChild<QWidget *>(QStringLiteral("vexo-user-status-pending-ring")), nullptr);
}

TEST(VexoUserStatusMenuTest, AChoiceIsReportedOnceWhenTheClosingFadeHasEnded) {
    Stage stage;
    stage.open();
    QTest::mouseClick(stage.entry(QStringLiteral("vexo-user-status-onBreak")), Qt::LeftButton);
    stage.scheduler.advance(179ms);
    EXPECT_TRUE(stage.selected.empty());
    stage.scheduler.advance(1ms);
    EXPECT_EQ(stage.selected, std::vector<QString>{QStringLiteral("onBreak")});
    stage.scheduler.advance(1s);
    EXPECT_EQ(stage.selected.size(), 1u);
    EXPECT_EQ(stage.logouts, 0);
}

TEST(VexoUserStatusMenuTest, SignOutCallsOnLogoutOnly) {
    Stage stage;
    stage.open();
    QTest::mouseClick(stage.entry(QStringLiteral("vexo-user-logout")), Qt::LeftButton);
    stage.scheduler.advance(1s);
    EXPECT_EQ(stage.logouts, 1);
    EXPECT_TRUE(stage.selected.empty());
}

TEST(VexoUserStatusMenuTest, ABarrierPressReportsNothing) {
    Stage stage;
    stage.open();
    QTest::mouseClick(stage.window.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    stage.scheduler.advance(1s);
    EXPECT_FALSE(stage.menu->flyout().isOpen());
    EXPECT_TRUE(stage.selected.empty());
    EXPECT_EQ(stage.logouts, 0);
}

TEST(VexoUserStatusMenuTest, AMenuDestroyedWhileItsFlyoutClosesReportsNothing) {
    Stage stage;
    stage.open();
    QTest::mouseClick(stage.entry(QStringLiteral("vexo-user-status-notDisturb")), Qt::LeftButton);
    stage.scheduler.advance(90ms);
    delete stage.menu;
    stage.scheduler.advance(1s);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(stage.selected.empty());
    EXPECT_FALSE(VexoOverlayLayer::of(&stage.window).isVisible());
}

TEST(VexoUserLogoutButtonTest, IsAGhostButtonThatSignsOut) {
    async::FakeScheduler scheduler;
    int pressed = 0;
    VexoThemeScope scope(light(), new VexoUserLogoutButton({.onPressed = [&] { ++pressed; }}));
    auto *button = scope.findChild<QWidget *>(QStringLiteral("vexo-user-logout-button"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Выйти из приложения"));
    EXPECT_EQ(button->height(), 32);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
}

}  // namespace
}  // namespace vexo
