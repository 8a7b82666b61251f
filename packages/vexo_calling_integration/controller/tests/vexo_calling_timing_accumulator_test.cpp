#include "vexo_calling_integration/controller/vexo_calling_timing_accumulator.h"

#include <gtest/gtest.h>

#include "calling_fixtures.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::call;
using testing::calling;

TEST(VexoCallingTimingAccumulatorTest, ARingingCallCountsFromItsCreationWithoutHold) {
    VexoCallingTimingAccumulator timing;
    timing.update(calling({call("a", CallState::ringing, at(10, 0, 0))}), at(10, 0, 2));
    const auto snapshot = timing.snapshot();
    EXPECT_EQ(snapshot.elapsed(at(10, 0, 5)), 5s);
    EXPECT_EQ(snapshot.holdDuration(at(10, 0, 5)), 0s);
    EXPECT_EQ(snapshot.elapsed(at(9, 59, 0)), 0s);
}

TEST(VexoCallingTimingAccumulatorTest, AHoldCompletesWhenTheCallResumesOrEnds) {
    VexoCallingTimingAccumulator timing;
    const auto a = call("a", CallState::active, at(10, 0, 0));
    timing.update(calling({a}), at(10, 0, 0));
    timing.update(calling({a.copyWith({.state = CallState::held})}), at(10, 1, 0));
    EXPECT_EQ(timing.snapshot().holdStartOf(CallId("a")), at(10, 1, 0));
    EXPECT_EQ(timing.snapshot().holdDuration(at(10, 1, 10)), 10s);
    timing.update(calling({a.copyWith({.state = CallState::resuming})}), at(10, 1, 20));
    timing.update(calling({a}), at(10, 1, 30));
    EXPECT_EQ(timing.snapshot().completedHoldDuration, 30s);
    EXPECT_EQ(timing.snapshot().holdStartOf(CallId("a")), std::nullopt);

    // Held straight to terminated, with a second call keeping the session open.
    const auto b = call("b", CallState::active, at(10, 2, 0));
    timing.update(calling({a.copyWith({.state = CallState::held}), b}), at(10, 2, 0));
    timing.update(calling({a.copyWith({.state = CallState::terminated}), b}), at(10, 2, 15));
    EXPECT_EQ(timing.snapshot().completedHoldDuration, 45s);
}

TEST(VexoCallingTimingAccumulatorTest, TheSessionSpansOverlappingCallsAndEndsWithTheLast) {
    VexoCallingTimingAccumulator timing;
    const auto a = call("a", CallState::active, at(10, 0, 0));
    const auto b = call("b", CallState::incoming, at(10, 0, 30));
    timing.update(calling({a}), at(10, 0, 0));
    timing.update(calling({a, b}), at(10, 0, 30));
    timing.update(calling({a.copyWith({.state = CallState::terminated}), b}), at(10, 1, 0));
    EXPECT_EQ(timing.snapshot().sessionStartedAt, at(10, 0, 0));
    EXPECT_EQ(timing.snapshot().elapsed(at(10, 2, 0)), 120s);

    timing.update(
        calling({a.copyWith({.state = CallState::terminated}), b.copyWith({.state = CallState::failed})}),
        at(10, 3, 0));
    EXPECT_EQ(timing.snapshot(), VexoCallingTimingSnapshot{});

    // The next call opens a new session at its own creation.
    const auto c = call("c", CallState::inviting, at(10, 5, 0));
    timing.update(calling({c}), at(10, 5, 1));
    EXPECT_EQ(timing.snapshot().sessionStartedAt, at(10, 5, 0));
}

TEST(VexoCallingTimingAccumulatorTest, TheEarliestLiveCallStartsTheSession) {
    VexoCallingTimingAccumulator timing;
    timing.update(calling({call("late", CallState::active, at(10, 0, 40)),
                           call("early", CallState::held, at(10, 0, 10)),
                           call("ended", CallState::terminated, at(9, 0, 0))}),
                  at(10, 1, 0));
    EXPECT_EQ(timing.snapshot().sessionStartedAt, at(10, 0, 10));
}

TEST(VexoCallingTimingAccumulatorTest, ARemotelyHeldActiveCallIsOnHold) {
    VexoCallingTimingAccumulator timing;
    const auto a = call("a", CallState::active, at(10, 0, 0));
    timing.update(calling({a.copyWith({.remotelyHeld = true})}), at(10, 0, 10));
    timing.update(calling({a.copyWith({.remotelyHeld = false})}), at(10, 0, 25));
    EXPECT_EQ(timing.snapshot().completedHoldDuration, 15s);
}

TEST(VexoCallingTimingAccumulatorTest, AnEventTimeBeforeTheHoldsStartAddsNothing) {
    VexoCallingTimingAccumulator timing;
    const auto a = call("a", CallState::held, at(10, 0, 0));
    timing.update(calling({a}), at(10, 1, 0));
    EXPECT_EQ(timing.snapshot().holdDuration(at(10, 0, 30)), 0s);
    timing.update(calling({a.copyWith({.state = CallState::active})}), at(10, 0, 30));
    EXPECT_EQ(timing.snapshot().completedHoldDuration, 0s);
}

}  // namespace
}  // namespace vexo
