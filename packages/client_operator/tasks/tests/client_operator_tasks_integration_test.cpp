// The tasks controller over the real queues repository and queue-waits watch, against the node
// Connect test server (h2c): three queues with counts moving, and a refused activity change.
#include <gtest/gtest.h>

#include "client_operator/tasks/client_operator_tasks_controller.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/testing/fake_directory_repository.h"
#include "vexo_client_services/monitoring/vexo_api_queue_waits_monitor.h"
#include "vexo_client_services/operator/vexo_api_operator_queues_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString listQueues = QStringLiteral("/vexo.v1alpha6.OperatorService/ListQueues");
const QString setQueueActivity = QStringLiteral("/vexo.v1alpha6.OperatorService/SetQueueActivity");
const QString watchQueueWaits = QStringLiteral("/vexo.v1alpha6.MonitorService/WatchQueueWaits");

Json waits(const char *queueId, int count) {
    return {{"message", {{"queueId", queueId}, {"count", count}}}};
}

class TasksIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    void TearDown() override {
        controller.dispose();
        EXPECT_TRUE(bench.wait(monitor->close()).hasValue());
    }

    int countOf(const QString &canonical) const {
        for (const auto &row : controller.state().rows)
            if (row.canonicalQueueId() == canonical) return row.waitingCount->value();
        return -1;
    }

    ApiTestBench bench;
    std::shared_ptr<FakeDirectoryRepository> directory = std::make_shared<FakeDirectoryRepository>();
    std::shared_ptr<VexoApiOperatorQueuesRepository> queues =
        std::make_shared<VexoApiOperatorQueuesRepository>(bench.scheduler(), bench.transport(), 15s);
    std::shared_ptr<VexoApiQueueWaitsMonitor> monitor = std::make_shared<VexoApiQueueWaitsMonitor>(
        bench.scheduler(), bench.transport(),
        VexoQueueWaitsRecoveryPolicy({.initialDelay = 20ms, .maxDelay = 200ms, .stablePeriod = 300ms}));
    QStringList reported;
    ClientOperatorTasksController controller{
        directory, [this](const VexoClientFailure &f) { reported.append(f.code()); }, monitor, queues};
};

TEST_F(TasksIntegration, ThreeQueuesAndTheWatchMovesTheirCounts) {
    bench.setSteps(listQueues, Json::array({{{"response",
                                              {{"queues",
                                                {{"q1", {{"managed", true}, {"active", true}}},
                                                 {"Q2", {{"managed", true}}},
                                                 {"q3", {{"active", true}}}}}}}}}));
    bench.setSteps(
        watchQueueWaits,
        Json::array({{{"stream", {waits("q1", 3), waits("q2", 1), waits("Q3", 7)}}, {"end", "hold"}}}));
    controller.start().ignore();
    ASSERT_TRUE(
        bench.runUntil([&] { return countOf("q1") == 3 && countOf("q2") == 1 && countOf("q3") == 7; }));
    const Json logged = bench.requests(watchQueueWaits);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["fields"]["queueIds"], Json({"q1", "q2", "q3"}));
    EXPECT_TRUE(reported.isEmpty()) << reported.join(", ").toStdString();
}

TEST_F(TasksIntegration, ARefusedActivityChangeTurnsTheSwitchBackAndIsReportedOnce) {
    bench.setSteps(
        listQueues,
        Json::array({{{"response", {{"queues", {{"q1", {{"managed", true}, {"active", true}}}}}}}}}));
    bench.setSteps(watchQueueWaits, Json::array({{{"stream", Json::array()}, {"end", "hold"}}}));
    bench.setSteps(setQueueActivity,
                   Json::array({{{"error", {{"code", "permission_denied"}, {"message", "Not yours."}}}}}));
    controller.start().ignore();
    ASSERT_TRUE(
        bench.runUntil([&] { return !controller.state().loading && controller.state().rows.size() == 1; }));

    auto toggling = controller.toggleQueueActivity(controller.state().rows[0], false);
    EXPECT_FALSE(controller.state().rows[0].assignment.active());
    EXPECT_TRUE(controller.state().isPending(controller.state().rows[0]));
    ASSERT_TRUE(bench.wait(std::move(toggling)).hasValue());
    EXPECT_TRUE(controller.state().rows[0].assignment.active());
    EXPECT_TRUE(controller.state().pendingQueueIds.isEmpty());
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("permission"))) << reported[0].toStdString();
    EXPECT_EQ(bench.requests(setQueueActivity).size(), 1u);
}

}  // namespace
}  // namespace vexo
