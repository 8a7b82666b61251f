#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_scroll_bar.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

namespace vexo {
namespace {

int viewA = 0;
int viewB = 0;

TEST(VexoScrollController, KeepsTheOffsetWithinTheExtentsOfItsView) {
    VexoScrollController controller;
    std::vector<double> offsets;
    auto subscription =
        controller.changes().listen([&](const VexoScrollPosition &p) { offsets.push_back(p.offset); });
    controller.attach(&viewA, [] {});
    controller.setExtents(&viewA, 1000, 200);
    controller.jumpTo(900);
    EXPECT_EQ(controller.offset(), 800);
    controller.jumpTo(800);  // no change, nothing sent
    controller.jumpTo(-5);
    EXPECT_EQ(controller.offset(), 0);
    // Content shrinking under the offset pulls it back.
    controller.jumpTo(700);
    controller.setExtents(&viewA, 500, 200);
    EXPECT_EQ(controller.offset(), 300);
    EXPECT_EQ(offsets, (std::vector<double>{0, 800, 0, 700, 300}));
}

TEST(VexoScrollController, BelongsToOneViewAtATime) {
    VexoScrollController controller;
    int detachedA = 0;
    controller.attach(&viewA, [&] { ++detachedA; });
    controller.setExtents(&viewA, 1000, 100);
    controller.attach(&viewB, [] {});
    EXPECT_EQ(detachedA, 1);
    EXPECT_EQ(controller.view(), &viewB);
    // The old view no longer moves the extents.
    controller.setExtents(&viewA, 50, 100);
    EXPECT_EQ(controller.contentExtent(), 1000);
}

struct Bar {
    explicit Bar(double content, double viewport, int length = 300) {
        controller.attach(&viewA, [] {});
        controller.setExtents(&viewA, content, viewport);
        bar = new VexoScrollBar({.orientation = Qt::Vertical, .controller = &controller});
        scope = std::make_unique<VexoThemeScope>(VexoThemeData::defaultLight(), bar);
        scope->resize(8, length);
        scope->show();
    }
    VexoScrollController controller;
    VexoScrollBar *bar;
    std::unique_ptr<VexoThemeScope> scope;
};

TEST(VexoScrollBar, ThumbIsNeverShorterThan18AndFollowsTheOffset) {
    // 100,000 rows of 34 in a 300-pixel track: the thumb would be a fraction of a pixel.
    Bar bar(3'400'000, 300);
    EXPECT_EQ(bar.bar->thumbRect(), QRect(0, 0, 8, 18));
    bar.controller.jumpTo(bar.controller.maxOffset());
    EXPECT_EQ(bar.bar->thumbRect(), QRect(0, 282, 8, 18));
    // Half the content visible: half the track.
    Bar half(600, 300);
    EXPECT_EQ(half.bar->thumbRect(), QRect(0, 0, 8, 150));
    // Nothing to scroll: no thumb.
    Bar none(200, 300);
    EXPECT_TRUE(none.bar->thumbRect().isEmpty());
}

TEST(VexoScrollBar, DraggingTheThumbMovesTheOffsetInProportion) {
    Bar bar(600, 300);  // thumb 150 long, 150 of free track for 300 of offset
    QTest::mousePress(bar.bar, Qt::LeftButton, {}, QPoint(4, 10));
    QTest::mouseMove(bar.bar, QPoint(4, 85));
    EXPECT_EQ(bar.controller.offset(), 150);
    QTest::mouseMove(bar.bar, QPoint(4, 290));
    EXPECT_EQ(bar.controller.offset(), 300);
    QTest::mouseRelease(bar.bar, Qt::LeftButton, {}, QPoint(4, 290));
    EXPECT_FALSE(bar.bar->isDragging());
}

TEST(VexoScrollBar, APressOnTheTrackPagesTowardsIt) {
    Bar bar(3000, 300);
    QTest::mouseClick(bar.bar, Qt::LeftButton, {}, QPoint(4, 250));
    EXPECT_EQ(bar.controller.offset(), 300);
    QTest::mouseClick(bar.bar, Qt::LeftButton, {}, QPoint(4, 2));
    EXPECT_EQ(bar.controller.offset(), 0);
}

}  // namespace
}  // namespace vexo
