// The call-history controller over the real call-history service and repository, against the
// LogCalls2 stream of the node Connect test server.
#include <gtest/gtest.h>

#include "client_supervisor/history_v2/client_supervisor_call_history_v2_controller.h"
#include "platform/async/scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/reports/vexo_api_call_history_v2_repository.h"
#include "vexo_client_services/reports/vexo_call_history_v2_service.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;
using Phase = ClientSupervisorCallHistoryV2Phase;

const QString logCalls2Path = QStringLiteral("/vexo.report.v1beta2.ReportService/LogCalls2");

Json callsMessage(int count, int firstId) {
    Json calls = Json::array();
    for (int i = 0; i < count; ++i) calls.push_back({{"id", std::to_string(firstId + i)}});
    return {{"message", {{"calls", calls}}}};
}

class CallHistoryV2ControllerIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    ~CallHistoryV2ControllerIntegration() override {
        controller.close().ignore();
        bench.wait(repository->close()).ignore();
    }

    static CallHistoryV2Filter filter() {
        return CallHistoryV2Filter(
            {.from = DateTime::utc(2026, 3, 1), .to = DateTime::utc(2026, 3, 2), .userIds = {"u1"}});
    }

    bool aborted() {
        return bench.runUntil([&] {
            const Json log = bench.requests(logCalls2Path);
            return !log.empty() && log.at(0)["aborted"] == true;
        });
    }

    ApiTestBench bench;
    std::shared_ptr<VexoApiCallHistoryV2Repository> repository =
        std::make_shared<VexoApiCallHistoryV2Repository>(bench.scheduler(), bench.transport(),
                                                         QUrl(bench.baseUrl()), 120s);
    ClientSupervisorCallHistoryV2Controller controller{std::make_shared<VexoCallHistoryV2Service>(
        repository, CallHistoryV2Filter::recordLimit, [this] { return bench.scheduler().now(); })};
};

TEST_F(CallHistoryV2ControllerIntegration, SixThousandRecordsOverTheWireStopAtTheClientLimit) {
    bench.setSteps(logCalls2Path,
                   Json::array({{{"stream", Json::array({callsMessage(3000, 1), callsMessage(3000, 3001)})},
                                 {"end", "hold"}}}));
    const auto loaded = bench.wait(controller.load(filter()));
    ASSERT_TRUE(loaded.hasValue());
    ASSERT_TRUE(loaded.value().isSuccess()) << loaded.value().failure().code().toStdString();
    EXPECT_EQ(controller.state().phase, Phase::ready);
    ASSERT_TRUE(controller.state().snapshot);
    EXPECT_EQ(controller.state().currentRecords().size(), 5000);
    EXPECT_TRUE(controller.state().snapshot->reachedClientLimit());
    EXPECT_TRUE(aborted());
}

TEST_F(CallHistoryV2ControllerIntegration, ACancelDuringAHeldStreamKeepsTheRecordsAndAbortsTheCall) {
    bench.setSteps(logCalls2Path,
                   Json::array({{{"stream", Json::array({callsMessage(120, 1)})}, {"end", "hold"}}}));
    const auto loading = controller.load(filter());
    ASSERT_TRUE(bench.runUntil([&] { return controller.state().records.size() == 120; }));
    EXPECT_EQ(controller.state().phase, Phase::loading);

    controller.cancel().ignore();
    const auto answer = bench.wait(loading);
    ASSERT_TRUE(answer.hasValue());
    EXPECT_EQ(answer.value().failure().code(), "call_history_v2.canceled");
    EXPECT_EQ(controller.state().phase, Phase::canceled);
    EXPECT_EQ(controller.state().records.size(), 120);
    EXPECT_TRUE(aborted());
}

}  // namespace
}  // namespace vexo
