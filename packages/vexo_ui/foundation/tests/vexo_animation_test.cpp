#include "vexo_ui/foundation/vexo_animation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/async/fake_scheduler.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

struct CurvePoint {
    VexoCurve curve;
    std::chrono::milliseconds at;
    double value;  // worked out by hand from the curve's formula, over a 200 ms run
};

TEST(VexoAnimationTest, TheValueFollowsTheCurveInVirtualTime) {
    const CurvePoint points[] = {
        {VexoCurve::easeOutCubic, 50ms, 0.578125},   // 1 − 0.75³
        {VexoCurve::easeOutCubic, 100ms, 0.875},     // 1 − 0.5³
        {VexoCurve::easeInOutCubic, 50ms, 0.0625},   // 4 · 0.25³
        {VexoCurve::easeInOutCubic, 150ms, 0.9375},  // 1 − 0.5³ / 2
        {VexoCurve::easeInOut, 50ms, 0.1464466094},  // (1 − cos 45°) / 2
        {VexoCurve::easeInOut, 100ms, 0.5},
        {VexoCurve::linear, 30ms, 0.15},
        {VexoCurve::linear, 250ms, 1.0},  // past the end it stays at the end
    };
    for (const CurvePoint &point : points) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(point.curve) << " at " << point.at.count());
        async::FakeScheduler scheduler;
        VexoAnimation animation(scheduler, 200ms, point.curve);
        animation.start();
        scheduler.advance(point.at);
        EXPECT_NEAR(animation.value(), point.value, 1e-9);
    }
}

TEST(VexoAnimationTest, ItTicksEveryFrameAndEndsItsTimerWithTheRun) {
    async::FakeScheduler scheduler;
    int ticks = 0;
    VexoAnimation animation(scheduler, 160ms, VexoCurve::linear, [&] { ++ticks; });
    animation.start();
    bool finished = false;
    animation.finished().onComplete([&](const auto &) { finished = true; });
    scheduler.advance(80ms);
    EXPECT_EQ(ticks, 5);
    EXPECT_FALSE(finished);
    scheduler.advance(80ms);
    EXPECT_TRUE(finished);
    EXPECT_EQ(ticks, 10);
    EXPECT_FALSE(animation.isRunning());
    EXPECT_EQ(animation.value(), 1.0);
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

TEST(VexoAnimationTest, DestroyingARunningAnimationLeavesNoTimer) {
    async::FakeScheduler scheduler;
    auto animation = std::make_unique<VexoAnimation>(scheduler, 1s, VexoCurve::linear);
    animation->setRepeating(true);
    animation->start();
    bool finished = false;
    animation->finished().onComplete([&](const auto &) { finished = true; });
    scheduler.advance(100ms);
    animation.reset();
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
    scheduler.runUntilIdle();
    EXPECT_TRUE(finished);
}

TEST(VexoAnimationTest, ARepeatingAnimationStartsOverAndStopsWhereItIs) {
    async::FakeScheduler scheduler;
    VexoAnimation animation(scheduler, 100ms, VexoCurve::linear);
    animation.setRepeating(true);
    animation.start();
    scheduler.advance(250ms);
    EXPECT_NEAR(animation.value(), 0.5, 1e-9);
    animation.stop();
    scheduler.advance(30ms);
    EXPECT_NEAR(animation.value(), 0.5, 1e-9);
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

}  // namespace
}  // namespace vexo
