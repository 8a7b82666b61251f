#include "client_supervisor/history_v2/client_supervisor_call_history_v2_controller.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "client_supervisor/testing/fake_call_history_v2_service.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Phase = ClientSupervisorCallHistoryV2Phase;
using State = ClientSupervisorCallHistoryV2State;
using Result = ClientSupervisorCallHistoryV2Controller::Result;

CallHistoryV2Filter filterOf(int day) {
    return CallHistoryV2Filter(
        {.from = DateTime::utc(2024, 3, day), .to = DateTime::utc(2024, 3, day + 1), .userIds = {"u1"}});
}

CallHistoryV2Chunk chunk(int first, int count) {
    CallHistoryV2Chunk result;
    for (int i = first; i < first + count; ++i)
        result.records.append(CallHistoryV2Record({.id = QString::number(i + 1)}));
    return result;
}

class CallHistoryV2ControllerTest : public ::testing::Test {
protected:
    CallHistoryV2ControllerTest() {
        subscription_ = controller.states().listen([this](const State &state) { states.push_back(state); });
        scheduler.flushMicrotasks();
        states.clear();
    }

    QString codeOf(const async::Future<Result> &answer) {
        scheduler.flushMicrotasks();
        if (!answer.isCompleted()) return QStringLiteral("(pending)");
        return answer.value().isSuccess() ? QStringLiteral("(success)") : answer.value().failure().code();
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<FakeCallHistoryV2Service> service = std::make_shared<FakeCallHistoryV2Service>();
    ClientSupervisorCallHistoryV2Controller controller{service};
    std::vector<State> states;

private:
    async::StreamSubscription subscription_;
};

TEST_F(CallHistoryV2ControllerTest, ANewerLoadSupersedesThePendingOneWithoutAStateOfItsOwn) {
    const auto first = controller.load(filterOf(1));
    const auto second = controller.load(filterOf(2));
    EXPECT_EQ(codeOf(first), "call_history_v2.superseded");
    EXPECT_EQ(codeOf(second), "(pending)");
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[1].phase, Phase::loading);
    EXPECT_EQ(states[1].filter, filterOf(2));
    EXPECT_TRUE(states[1].records.isEmpty());

    // The service's own end of the first load changes nothing.
    ASSERT_EQ(service->loads.size(), 2u);
    service->loads[0].progress(chunk(0, 5));
    scheduler.advance(1s);
    EXPECT_EQ(states.size(), 2u);

    const CallHistoryV2Snapshot snapshot(filterOf(2), chunk(0, 3).records, scheduler.now(), false, false);
    service->loads[1].answer.complete(VexoClientSuccess(snapshot));
    EXPECT_EQ(codeOf(second), "(success)");
    EXPECT_EQ(states.back().phase, Phase::ready);
    EXPECT_EQ(states.back().currentRecords().size(), 3);
}

TEST_F(CallHistoryV2ControllerTest, ShowsReceivedRecordsAtMostOncePerInterval) {
    const auto answer = controller.load(filterOf(1));
    for (int i = 0; i < 10; ++i) {
        service->loads.back().progress(chunk(i * 10, 10));
        scheduler.advance(3ms);
    }
    EXPECT_EQ(states.size(), 1u);
    scheduler.advance(10ms);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[1].phase, Phase::loading);
    EXPECT_EQ(states[1].records.size(), 100);

    // A result before the next interval ends it: no late progress follows the result.
    service->loads.back().progress(chunk(100, 10));
    service->loads.back().answer.complete(VexoClientSuccess(
        CallHistoryV2Snapshot(filterOf(1), chunk(0, 110).records, scheduler.now(), false, false)));
    scheduler.flushMicrotasks();
    scheduler.advance(1s);
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[2].phase, Phase::ready);
    EXPECT_EQ(codeOf(answer), "(success)");
}

TEST_F(CallHistoryV2ControllerTest, KeepsTheRecordsOfAFailedOrCanceledLoad) {
    const auto failing = controller.load(filterOf(1));
    service->loads.back().progress(chunk(0, 300));
    service->loads.back().answer.complete(
        VexoClientFailureResult(FakeCallHistoryV2Service::failure("stream_failed")));
    EXPECT_EQ(codeOf(failing), "call_history_v2.stream_failed");
    EXPECT_EQ(states.back().phase, Phase::failed);
    EXPECT_EQ(states.back().failure->code(), "call_history_v2.stream_failed");
    EXPECT_EQ(states.back().records.size(), 300);

    const auto canceled = controller.load(filterOf(2));
    service->loads.back().progress(chunk(0, 120));
    ASSERT_TRUE(controller.cancel().isCompleted());
    EXPECT_EQ(codeOf(canceled), "call_history_v2.canceled");
    EXPECT_EQ(states.back().phase, Phase::canceled);
    EXPECT_EQ(states.back().filter, filterOf(2));
    EXPECT_EQ(states.back().records.size(), 120);
    EXPECT_EQ(service->cancels, 1);

    const auto published = states.size();
    controller.cancel().ignore();
    scheduler.advance(1s);
    EXPECT_EQ(states.size(), published);
    EXPECT_EQ(service->cancels, 1);

    controller.clear().ignore();
    EXPECT_EQ(states.back().phase, Phase::idle);
    EXPECT_FALSE(states.back().filter);
    EXPECT_EQ(service->cancels, 1);
}

TEST_F(CallHistoryV2ControllerTest, AFailingServiceFutureAnswersServiceFailed) {
    const auto answer = controller.load(filterOf(1));
    service->loads.back().progress(chunk(0, 7));
    service->loads.back().answer.completeError(std::make_exception_ptr(std::runtime_error("broken")));
    const auto &failure = (scheduler.flushMicrotasks(), answer.value().failure());
    EXPECT_EQ(failure.code(), "call_history_v2.service_failed");
    EXPECT_EQ(failure.message(), "The call-history request failed.");
    EXPECT_EQ(failure.operation(), "call_history_v2.load");
    EXPECT_EQ(failure.source(), "call_history_v2");
    EXPECT_EQ(failure.retryability(), VexoClientFailureRetryability::never);
    EXPECT_EQ(states.back().phase, Phase::failed);
    EXPECT_EQ(states.back().records.size(), 7);
}

TEST_F(CallHistoryV2ControllerTest, ClosingEndsThePendingLoadAndEveryLaterOne) {
    const auto pending = controller.load(filterOf(1));
    controller.close().ignore();
    EXPECT_EQ(codeOf(pending), "call_history_v2.closed");
    EXPECT_TRUE(service->closed);
    const auto published = states.size();

    const auto later = controller.load(filterOf(2));
    ASSERT_TRUE(later.isCompleted());
    EXPECT_EQ(later.value().failure().code(), "call_history_v2.closed");
    EXPECT_EQ(later.value().failure().message(), "The call-history controller is closed.");
    EXPECT_EQ(states.size(), published);
    EXPECT_EQ(service->loads.size(), 1u);
}

TEST_F(CallHistoryV2ControllerTest, AListenerThatEndsTheLoadKeepsTheServiceFromBeingAsked) {
    auto canceling = controller.states().listen([this](const State &state) {
        if (state.phase == Phase::loading) controller.cancel().ignore();
    });
    scheduler.flushMicrotasks();
    const auto answer = controller.load(filterOf(1));
    EXPECT_EQ(codeOf(answer), "call_history_v2.canceled");
    EXPECT_TRUE(service->loads.empty());
    EXPECT_EQ(states.back().phase, Phase::canceled);
}

}  // namespace
}  // namespace vexo
