#include "vexo_calling_integration/controller/vexo_calling_view_state_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calling_fixtures.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using testing::call;
using testing::calling;

class VexoCallingViewStateModelTest : public ::testing::Test {
protected:
    VexoCallingViewState rebuild(const CallingSnapshot &snapshot) {
        return model.rebuild(snapshot, limits, contexts, displayInfo, {});
    }

    async::FakeScheduler scheduler;
    CallingSessionLimits limits{.maxSimultaneousCalls = 8};
    VexoCallContextMap contexts;
    VexoCallDisplayInfoMap displayInfo;
    VexoCallingViewStateModel model;
};

TEST_F(VexoCallingViewStateModelTest, WhenTheSelectedCallEndsTheOldestRemainingOneIsSelected) {
    const auto a = call("a", CallState::active, testing::at(10, 0, 0));
    const auto b = call("b", CallState::held, testing::at(10, 0, 1));
    const auto c = call("c", CallState::held, testing::at(10, 0, 2));
    rebuild(calling({a, b, c}));
    EXPECT_EQ(model.selectedCallId(), CallId("a"));
    EXPECT_TRUE(model.selectCall(CallId("c")));
    EXPECT_FALSE(model.selectCall(CallId("c")));
    EXPECT_EQ(rebuild(calling({a, b, c})).selectedCallId, CallId("c"));

    const auto state = rebuild(calling(
        {a.copyWith({.state = CallState::terminated}), b, c.copyWith({.state = CallState::terminated})}));
    EXPECT_EQ(state.selectedCallId, CallId("b"));
    EXPECT_EQ(model.selectedCallId(), CallId("b"));
    EXPECT_TRUE(state.calls.front().isSelected);

    EXPECT_EQ(rebuild(calling({b.copyWith({.state = CallState::failed})})).selectedCallId, std::nullopt);
}

TEST_F(VexoCallingViewStateModelTest, TheMutedFlagIsKeptWhenNoCallHasALiveMicrophone) {
    const auto a = call("a", CallState::active);
    EXPECT_TRUE(rebuild(calling({a.copyWith({.muted = true})})).actions.microphoneMuted);
    EXPECT_TRUE(rebuild(calling({a.copyWith({.state = CallState::terminated, .muted = false})}))
                    .actions.microphoneMuted);
    EXPECT_FALSE(rebuild(calling({call("b", CallState::ringing)})).actions.microphoneMuted);
}

TEST_F(VexoCallingViewStateModelTest, TheMutedFlagIsMirroredBeforeTheSelectionMovesOn) {
    // The snapshot lists calls in the order they appeared, which is not the order of creation.
    const auto gone = call("gone", CallState::active, testing::at(9, 0, 0));
    const auto newer = call("newer", CallState::held, testing::at(10, 0, 5)).copyWith({.muted = true});
    const auto older = call("older", CallState::held, testing::at(10, 0, 0));
    rebuild(calling({gone, newer, older}));
    EXPECT_EQ(model.selectedCallId(), CallId("gone"));
    const auto state = rebuild(calling({gone.copyWith({.state = CallState::terminated}), newer, older}));
    EXPECT_EQ(state.selectedCallId, CallId("older"));
    EXPECT_TRUE(state.actions.microphoneMuted);  // from the first call with a live microphone
    EXPECT_FALSE(rebuild(calling({gone.copyWith({.state = CallState::terminated}), newer, older}))
                     .actions.microphoneMuted);  // from the selected call, now that it is selected
}

TEST_F(VexoCallingViewStateModelTest, TheMeterShowsTheSelectedCallsLevelOnASixtyDecibelScale) {
    std::vector<double> told;
    auto subscription = model.microphoneLevels().listen([&](const double &level) { told.push_back(level); });
    const auto a = call("a", CallState::active);
    rebuild(calling({a}));

    model.onMicrophoneLevel(CallId("a"), 1.0);
    EXPECT_DOUBLE_EQ(model.microphoneLevel(), 1.0);
    model.onMicrophoneLevel(CallId("a"), 0.1);
    EXPECT_NEAR(model.microphoneLevel(), 2.0 / 3.0, 1e-9);
    model.onMicrophoneLevel(CallId("a"), 0.0005);
    EXPECT_EQ(model.microphoneLevel(), 0.0);
    ASSERT_EQ(told.size(), 3u);

    // 0.00005 of meter travel is noise: the meter stays and nobody is told.
    const double base = 0.5;
    model.onMicrophoneLevel(CallId("a"), std::pow(10.0, (base * 60.0 - 60.0) / 20.0));
    const double shown = model.microphoneLevel();
    model.onMicrophoneLevel(CallId("a"), std::pow(10.0, ((shown + 0.00005) * 60.0 - 60.0) / 20.0));
    EXPECT_EQ(model.microphoneLevel(), shown);
    EXPECT_EQ(told.size(), 4u);
}

TEST_F(VexoCallingViewStateModelTest, OnlyAnActiveUnmutedCallFeedsTheMeterAndEndedCallsLoseTheirLevels) {
    const auto a = call("a", CallState::active, testing::at(10, 0, 0));
    const auto b = call("b", CallState::active, testing::at(10, 0, 1));
    rebuild(calling({a.copyWith({.muted = true}), b}));
    model.onMicrophoneLevel(CallId("a"), 1.0);
    EXPECT_EQ(model.microphoneLevel(), 0.0);  // a is selected but muted, b has no level yet
    model.onMicrophoneLevel(CallId("b"), 0.1);
    EXPECT_NEAR(model.microphoneLevel(), 2.0 / 3.0, 1e-9);

    rebuild(calling({a, b.copyWith({.state = CallState::terminated})}));
    EXPECT_DOUBLE_EQ(model.microphoneLevel(), 1.0);
    // b's level went with the call: it is not brought back when the id shows up again.
    rebuild(calling({a.copyWith({.state = CallState::held}), b}));
    EXPECT_EQ(model.microphoneLevel(), 0.0);
}

}  // namespace
}  // namespace vexo
