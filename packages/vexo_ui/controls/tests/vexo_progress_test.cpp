#include "vexo_ui/controls/vexo_progress.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

TEST(VexoProgressTest, AnIndeterminateRingTurnsOnlyWhileShownAndLeavesNoTimer) {
    async::FakeScheduler scheduler;
    {
        VexoThemeScope scope(VexoThemeData::defaultLight(), nullptr);
        auto *ring = new VexoProgressRing({.size = 14, .stroke = 2}, &scope);
        EXPECT_FALSE(ring->isAnimating());
        scope.show();
        EXPECT_TRUE(ring->isAnimating());
        const QImage before = testing::renderWidget(ring);
        scheduler.advance(250ms);
        EXPECT_NE(testing::renderWidget(ring), before);
        scope.hide();
        EXPECT_EQ(scheduler.pendingTimers(), 0u);
        scope.show();
        ring->setProps({.size = 14, .stroke = 2, .value = 0.5});
        EXPECT_EQ(scheduler.pendingTimers(), 0u);
        scope.show();
        ring->setProps({.size = 14, .stroke = 2});
        EXPECT_TRUE(ring->isAnimating());
    }
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
    scheduler.runUntilIdle();
}

TEST(VexoProgressTest, ADeterminateBarFillsItsFractionInTheAccentOnTheBorderTrack) {
    const VexoColorScheme &colors = VexoThemeData::defaultLight().colorScheme();
    VexoThemeScope scope(VexoThemeData::defaultLight(), nullptr);
    auto *bar = new VexoProgressBar({.height = 4, .value = 0.25}, &scope);
    bar->resize(200, 4);
    const QImage image = testing::renderWidget(bar);
    EXPECT_EQ(testing::pixelAt(image, QPoint(25, 2)), colors.accent);
    EXPECT_EQ(testing::pixelAt(image, QPoint(150, 2)), colors.border);
}

TEST(VexoProgressTest, ADeterminateRingStartsItsArcAtTwelveOClockClockwise) {
    const VexoColorScheme &colors = VexoThemeData::defaultLight().colorScheme();
    VexoThemeScope scope(VexoThemeData::defaultLight(), nullptr);
    auto *ring =
        new VexoProgressRing({.size = 40, .stroke = 4, .trackColor = colors.border, .value = 0.25}, &scope);
    const QImage image = testing::renderWidget(ring);
    EXPECT_EQ(testing::pixelAt(image, QPoint(33, 7)), colors.accent);  // between twelve and three
    EXPECT_EQ(testing::pixelAt(image, QPoint(7, 33)), colors.border);  // between six and nine
}

}  // namespace
}  // namespace vexo
