// The statistics controller over the real statistics repository, against the node Connect test
// server (h2c): a period's figures come back as tables in display order.
#include <gtest/gtest.h>

#include "client_operator/statistics/client_operator_statistics_controller.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/testing/fake_directory_repository.h"
#include "vexo_client_services/operator/vexo_api_operator_statistics_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString listStats = QStringLiteral("/vexo.v1alpha6.OperatorService/ListStats");

class StatisticsIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    ApiTestBench bench;
};

TEST_F(StatisticsIntegration, APeriodsFiguresComeAsTablesInDisplayOrder) {
    bench.setSteps(listStats,
                   Json::array({{{"response",
                                  {{"queues",
                                    {{"q2", {{"callTotal", 2}, {"talkTotal", "60s"}}},
                                     {"Q1", {{"callTotal", 1}, {"talkTotal", "30s"}}}}},
                                   {"inbound", {{"in1", {{"callTotal", 4}}}}},
                                   {"outbound", {{"out1", {{"callTotal", 1}, {"talkTotal", "90s"}}}}},
                                   {"manual", {{"callTotal", 3}, {"talkTotal", "10s"}}}}}}}));
    auto directory = std::make_shared<FakeDirectoryRepository>(DirectorySnapshot::build(
        {.queues = {DirectoryQueue{.id = "q1", .title = "альфа"},
                    DirectoryQueue{.id = "Q2", .title = "Бета"}},
         .outboundCampaigns = {DirectoryOutboundCampaign{.id = "out1", .title = "Весна"}}},
        1));
    auto repository =
        std::make_shared<VexoApiOperatorStatisticsRepository>(bench.scheduler(), bench.transport(), 15s);
    QStringList reported;
    const OperatorStatisticsInterval day{DateTime::local(2025, 3, 5), DateTime::local(2025, 3, 6)};
    ClientOperatorStatisticsController controller(
        directory, day, [&reported](const VexoClientFailure &f) { reported.append(f.code()); }, repository);
    controller.start();
    ASSERT_TRUE(bench.runUntil([&] { return controller.state().snapshot.has_value(); }));

    QStringList titles;
    for (const auto &row : controller.state().rows) titles.append(row.title);
    EXPECT_EQ(titles, QStringList({"альфа", "Бета", "in1", "Весна", "Звонки вне задач"}));
    EXPECT_EQ(clientOperatorOutgoingTalkTotal(controller.state().rows), 100s);
    EXPECT_TRUE(controller.state().updatedAt.has_value());
    EXPECT_TRUE(reported.isEmpty()) << reported.join(", ").toStdString();
    const Json logged = bench.requests(listStats);
    ASSERT_EQ(logged.size(), 1u);
    controller.dispose();
}

}  // namespace
}  // namespace vexo
