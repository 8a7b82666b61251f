#include "vexo_calling_diagnostics/core/vexo_calling_diagnostics_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

CallingDiagnostic record(int n) {
    return CallingDiagnostic{.occurredAt = DateTime::utc(2026, 1, 1), .message = QString("record %1").arg(n)};
}

CallingDiagnostic frame(int n) {
    return CallingDiagnostic{.occurredAt = DateTime::utc(2026, 1, 1),
                             .severity = CallingDiagnosticSeverity::trace,
                             .category = CallingDiagnosticCategory::sip,
                             .message = QString("OUTGOING OPTIONS sip:%1@pbx SIP/2.0").arg(n)};
}

CallingRuntimePing ping(qint64 sequence) {
    CallingRuntimePing ping;
    ping.sequence = sequence;
    return ping;
}

class CallingDiagnosticsControllerTest : public ::testing::Test {
protected:
    CallingDiagnosticsControllerTest() {
        subscription_ = controller.snapshots().listen([this](const auto &snapshot) {
            published.push_back(snapshot);
            publishedAt.push_back(scheduler.elapsed());
        });
    }

    async::FakeScheduler scheduler;
    VexoCallingDiagnosticsController controller{scheduler};
    std::vector<VexoCallingDiagnosticsSnapshot> published;
    std::vector<Duration> publishedAt;

private:
    async::StreamSubscription subscription_;
};

TEST_F(CallingDiagnosticsControllerTest, StartsWithAnInitialSnapshotAndTellsNobody) {
    EXPECT_EQ(controller.value(), VexoCallingDiagnosticsSnapshot{});
    EXPECT_EQ(controller.value().managerAgent.status, "-");
    EXPECT_FALSE(controller.value().managerAgent.enabled);
    scheduler.runUntilIdle();
    EXPECT_TRUE(published.empty());
}

TEST_F(CallingDiagnosticsControllerTest, QueuesKeepTheNewestRecords) {
    for (int n = 1; n <= 401; ++n) controller.add(record(n));
    for (int n = 1; n <= 2001; ++n) controller.add(frame(n));
    scheduler.advance(50ms);

    const auto &value = controller.value();
    ASSERT_EQ(value.diagnostics.size(), 400u);
    EXPECT_EQ(value.diagnostics.front().message, "OUTGOING OPTIONS sip:1602@pbx SIP/2.0");
    ASSERT_EQ(value.sipFlowHistory.size(), 2000u);
    EXPECT_EQ(value.sipFlowHistory.front().startLine, "OPTIONS sip:2@pbx SIP/2.0");
    ASSERT_EQ(value.sipFlow.size(), 400u);
    EXPECT_EQ(value.sipFlow.front().startLine, "OPTIONS sip:1602@pbx SIP/2.0");
    EXPECT_EQ(value.sipFlow.back().startLine, "OPTIONS sip:2001@pbx SIP/2.0");

    controller.clear();
    for (int n = 1; n <= 401; ++n) controller.add(record(n));
    scheduler.advance(50ms);
    EXPECT_EQ(controller.value().diagnostics.front().message, "record 2");
    EXPECT_TRUE(controller.value().sipFlow.empty());
}

TEST_F(CallingDiagnosticsControllerTest, ABurstIsPublishedOnce50msAfterItsFirstRecord) {
    for (int n = 0; n < 10; ++n) {
        controller.add(frame(n));
        scheduler.advance(4ms);
    }
    scheduler.advance(9ms);
    EXPECT_TRUE(published.empty());
    scheduler.advance(1ms);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(publishedAt[0], 50ms);
    EXPECT_EQ(published[0].sipFlow.size(), 10u);
    scheduler.runUntilIdle();
    EXPECT_EQ(published.size(), 1u);
}

TEST_F(CallingDiagnosticsControllerTest, AnExplicitChangePublishesAtOnceWithTheWaitingRecords) {
    controller.add(record(1));
    scheduler.advance(10ms);
    controller.recordRuntimePing(ping(3));
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].diagnostics.size(), 1u);
    EXPECT_EQ(published[0].runtime.lastPing, ping(3));
    scheduler.runUntilIdle();
    EXPECT_EQ(published.size(), 1u);
}

TEST_F(CallingDiagnosticsControllerTest, PublishedListsAreCopies) {
    controller.add(record(1));
    controller.updateRuntimeState(CallingRuntimeState::running);
    const auto first = controller.value();
    controller.add(record(2));
    scheduler.advance(50ms);
    EXPECT_EQ(first.diagnostics.size(), 1u);
    EXPECT_EQ(published.at(0).diagnostics.size(), 1u);
    EXPECT_EQ(controller.value().diagnostics.size(), 2u);
}

TEST_F(CallingDiagnosticsControllerTest, RecordsUpdateOnlyTheRuntimePartsTheyCarry) {
    controller.recordRuntimePing(ping(1));
    auto stateOnly = record(1);
    stateOnly.runtimeState = CallingRuntimeState::running;
    controller.add(stateOnly);
    scheduler.advance(50ms);
    EXPECT_EQ(controller.value().runtime.state, CallingRuntimeState::running);
    EXPECT_EQ(controller.value().runtime.lastPing, ping(1));
    EXPECT_FALSE(controller.value().runtime.usesDedicatedIsolate);

    auto pingOnly = record(2);
    pingOnly.ping = ping(2);
    controller.add(pingOnly);
    scheduler.advance(50ms);
    EXPECT_EQ(controller.value().runtime.state, CallingRuntimeState::running);
    EXPECT_EQ(controller.value().runtime.lastPing, ping(2));
}

TEST_F(CallingDiagnosticsControllerTest, UpdateRuntimeStateKeepsACommandInProgressNotGiven) {
    controller.updateRuntimeState(CallingRuntimeState::running, true);
    controller.updateRuntimeState(CallingRuntimeState::failed);
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(
        published[1].runtime,
        (VexoCallingRuntimeDiagnosticsSnapshot{
            .state = CallingRuntimeState::failed, .usesDedicatedIsolate = true, .commandInProgress = true}));
    controller.updateRuntimeState(CallingRuntimeState::running, false);
    EXPECT_FALSE(controller.value().runtime.commandInProgress);
}

TEST_F(CallingDiagnosticsControllerTest, ClearPublishesOnlyWhenSomethingGoes) {
    controller.clear();
    EXPECT_TRUE(published.empty());

    controller.recordRuntimePing(ping(4));
    controller.add(frame(1));
    controller.clear();
    ASSERT_EQ(published.size(), 2u);
    EXPECT_TRUE(published[1].diagnostics.empty());
    EXPECT_TRUE(published[1].sipFlow.empty());
    EXPECT_TRUE(published[1].sipFlowHistory.empty());
    EXPECT_EQ(published[1].runtime.lastPing, ping(4));
    scheduler.runUntilIdle();
    EXPECT_EQ(published.size(), 2u);
}

TEST_F(CallingDiagnosticsControllerTest, NothingHappensAfterDispose) {
    controller.add(record(1));
    controller.dispose();
    scheduler.runUntilIdle();
    const auto last = controller.value();
    controller.add(record(2));
    controller.updateRuntimeState(CallingRuntimeState::running);
    controller.recordRuntimePing(ping(1));
    controller.clear();
    controller.dispose();
    scheduler.runUntilIdle();
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(controller.value(), last);
}

TEST(CallingRuntimeDiagnosticsSnapshot, CopyWithKeepsWhatIsNotGiven) {
    const VexoCallingRuntimeDiagnosticsSnapshot start{.state = CallingRuntimeState::running,
                                                      .usesDedicatedIsolate = true,
                                                      .lastPing = ping(7),
                                                      .commandInProgress = true};
    EXPECT_EQ(start.copyWith(), start);
    EXPECT_EQ(start.copyWith({}, false).usesDedicatedIsolate, false);
    EXPECT_EQ(start.copyWith({}, {}, std::nullopt, false),
              (VexoCallingRuntimeDiagnosticsSnapshot{.state = CallingRuntimeState::running,
                                                     .usesDedicatedIsolate = true,
                                                     .lastPing = ping(7),
                                                     .commandInProgress = false}));
}

}  // namespace
}  // namespace vexo
