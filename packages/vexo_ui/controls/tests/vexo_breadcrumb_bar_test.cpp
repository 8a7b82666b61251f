#include "vexo_ui/controls/vexo_breadcrumb_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/async/fake_scheduler.h"

using namespace std::chrono_literals;

namespace vexo {
namespace {

std::vector<VexoBreadcrumbItem> items(std::initializer_list<const char *> labels) {
    std::vector<VexoBreadcrumbItem> out;
    int i = 0;
    for (const char *label : labels)
        out.push_back({.label = QString::fromUtf8(label), .key = QStringLiteral("crumb-%1").arg(i++)});
    return out;
}

// A bar of four crumbs in a shown window, at the width given.
struct Stage {
    explicit Stage(int width, Qt::LayoutDirection direction = Qt::LeftToRight) {
        scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        scope->setGeometry(0, 0, 640, 300);
        bar = new VexoBreadcrumbBar(
            {.items = items({"Исходящие кампании", "Кампания «Весна»", "Агенты", "Иванов"}),
             .onItemPressed = [this](int index) { pressed.push_back(index); }},
            scope);
        bar->setLayoutDirection(direction);
        bar->setGeometry(10, 10, width, bar->sizeHint().height());
        window.resize(640, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget *menuEntry(int index) const {
        QWidget *content = bar->flyout().content();
        return content ? content->findChild<QWidget *>(
                             QStringLiteral("vexo-breadcrumb-overflow-item-%1").arg(index))
                       : nullptr;
    }

    async::FakeScheduler scheduler;
    QWidget window;
    VexoThemeScope *scope;
    VexoBreadcrumbBar *bar;
    std::vector<int> pressed;
};

TEST(VexoBreadcrumbBarTest, ItemsThatFitStandInOrderWithAChevronBetweenNeighboursAndReportTheirIndex) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "ltr" : "rtl");
        Stage stage(600, direction);
        VexoBreadcrumbBar &bar = *stage.bar;
        ASSERT_EQ(bar.foldedCount(), 0);
        EXPECT_FALSE(bar.overflowButton()->isVisible());
        const int sign = direction == Qt::LeftToRight ? 1 : -1;
        for (int i = 0; i < 4; ++i) {
            QWidget *item = bar.findChild<QWidget *>(QStringLiteral("crumb-%1").arg(i));
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(item->isVisible());
            EXPECT_EQ(item->height(), 32);
            if (i == 3) break;
            QWidget *chevron = bar.chevron(i);
            ASSERT_TRUE(chevron->isVisible());
            EXPECT_EQ(chevron->size(), QSize(12, 12));
            EXPECT_EQ(chevron->geometry().center().y(), item->geometry().center().y());
            // Item, then its chevron, then the next item, each 4 apart, in reading order.
            QWidget *next = bar.item(i + 1);
            if (sign > 0) {
                EXPECT_EQ(chevron->x(), item->geometry().right() + 1 + 4);
                EXPECT_EQ(next->x(), chevron->geometry().right() + 1 + 4);
            } else {
                EXPECT_EQ(chevron->geometry().right() + 1, item->x() - 4);
                EXPECT_EQ(next->geometry().right() + 1, chevron->x() - 4);
            }
        }
        QTest::mouseClick(bar.item(1), Qt::LeftButton);
        QTest::mouseClick(bar.itemContent(3), Qt::LeftButton);
        // A release away from where the press began is no press.
        QTest::mousePress(bar.item(2), Qt::LeftButton);
        QTest::mouseRelease(bar.item(2), Qt::LeftButton, {}, QPoint(-5, -5));
        bar.item(0)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(bar.item(0), Qt::Key_Return);
        EXPECT_EQ(stage.pressed, (std::vector<int>{1, 3, 0}));
    }
}

TEST(VexoBreadcrumbBarTest, LeadingItemsFoldIntoTheOverflowMenuWhichReportsTheChosenOne) {
    Stage wide(600);
    const int full = wide.bar->sizeHint().width();
    const int lastTwo = wide.bar->item(2)->width() + wide.bar->item(3)->width() + 20;
    // Just too narrow for all: only the first folds. Room for the last two only: two fold.
    Stage stage(lastTwo + 28 + 20);
    ASSERT_LT(lastTwo + 48, full);
    VexoBreadcrumbBar &bar = *stage.bar;
    EXPECT_EQ(bar.foldedCount(), 2);
    EXPECT_FALSE(bar.item(0)->isVisible());
    EXPECT_FALSE(bar.item(1)->isVisible());
    EXPECT_FALSE(bar.chevron(0)->isVisible());
    ASSERT_TRUE(bar.overflowButton()->isVisible());
    EXPECT_EQ(bar.overflowButton()->x(), 0);
    EXPECT_TRUE(bar.chevron(1)->isVisible());
    EXPECT_EQ(bar.chevron(1)->x(), bar.overflowButton()->geometry().right() + 1 + 4);
    EXPECT_EQ(bar.item(3)->geometry().right(), bar.width() - 1);

    QTest::mouseClick(bar.overflowButton(), Qt::LeftButton);
    stage.scheduler.advance(200ms);
    ASSERT_NE(stage.menuEntry(0), nullptr);
    ASSERT_NE(stage.menuEntry(1), nullptr);
    EXPECT_EQ(stage.menuEntry(2), nullptr);
    QTest::mouseClick(stage.menuEntry(1), Qt::LeftButton);
    EXPECT_TRUE(stage.pressed.empty());  // not before the menu has gone
    stage.scheduler.advance(1s);
    EXPECT_EQ(stage.pressed, (std::vector<int>{1}));

    // Wider again: everything unfolds.
    bar.resize(full, bar.height());
    EXPECT_EQ(bar.foldedCount(), 0);
    EXPECT_FALSE(bar.overflowButton()->isVisible());
    bar.resize(full - 1, bar.height());
    EXPECT_EQ(bar.foldedCount(), 1);
}

TEST(VexoBreadcrumbBarTest, TheLastItemNeverFoldsButNarrowsToTheRoomLeft) {
    Stage stage(120);
    VexoBreadcrumbBar &bar = *stage.bar;
    EXPECT_EQ(bar.foldedCount(), 3);
    ASSERT_TRUE(bar.item(3)->isVisible());
    EXPECT_EQ(bar.item(3)->x(), 28 + 20);
    EXPECT_EQ(bar.item(3)->width(), std::min(120 - 48, bar.itemContent(3)->sizeHint().width()));
    EXPECT_EQ(bar.itemContent(3)->geometry(), bar.item(3)->rect());
}

TEST(VexoBreadcrumbBarTest, DefaultLabelsShowTheCurrentPageInPrimaryAndTheRestInSecondaryText) {
    Stage stage(600);
    const VexoColorScheme &colors = VexoThemeData::defaultLight().colorScheme();
    auto *first = qobject_cast<VexoBreadcrumbLabel *>(stage.bar->itemContent(0));
    auto *last = qobject_cast<VexoBreadcrumbLabel *>(stage.bar->itemContent(3));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(first->textColor(), colors.textSecondary);
    EXPECT_EQ(last->textColor(), colors.textPrimary);
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST(VexoBreadcrumbBarTest, TheOwnerMayReplaceTheItemsFromInsideAPress) {
    VexoThemeScope scope(VexoThemeData::defaultLight());
    auto *bar = new VexoBreadcrumbBar({});
    int presses = 0;
    const auto props = [&](std::initializer_list<const char *> labels) {
        return VexoBreadcrumbBar::Props{.items = items(labels), .onItemPressed = [&](int) { ++presses; }};
    };
    VexoBreadcrumbBar::Props first = props({"Задачи", "Обзвон"});
    first.onItemPressed = [&](int) {
        ++presses;
        bar->setProps(props({"Кампании", "Весна", "Агенты"}));
    };
    bar->setProps(std::move(first));
    scope.setChild(bar);
    scope.resize(600, 32);
    scope.show();
    QTest::mouseClick(bar->item(0), Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    ASSERT_NE(bar->item(2), nullptr);
    EXPECT_EQ(bar->findChildren<QWidget *>(QStringLiteral("crumb-0")).size(), 1);
    QTest::mouseClick(bar->item(2), Qt::LeftButton);
    EXPECT_EQ(presses, 2);
}

}  // namespace
}  // namespace vexo
