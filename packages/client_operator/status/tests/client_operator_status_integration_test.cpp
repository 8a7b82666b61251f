// The operator status controller over the real status repository against the node Connect test
// server: retries, parking for the SIP session and the replay after a recovery, as the server logs
// them.
#include <gtest/gtest.h>

#include "client_operator/status/client_operator_status_controller.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/operator/vexo_api_operator_status_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString getStatus = QStringLiteral("/vexo.v1alpha6.OperatorService/GetStatus");
const QString setStatus = QStringLiteral("/vexo.v1alpha6.OperatorService/SetStatus");
const QString listQueues = QStringLiteral("/vexo.v1alpha6.OperatorService/ListQueues");

Json error(const char *code) {
    return {{"error", {{"code", code}, {"message", "Refused."}}}};
}

class OperatorStatusIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    void attach() {
        bench.setSteps(listQueues, Json::array({{{"response", Json::object()}}}));
        EXPECT_TRUE(bench.wait(controller.attachRepository(repository, policy)).hasValue());
    }

    ApiTestBench bench;
    std::shared_ptr<VexoApiOperatorStatusRepository> repository =
        std::make_shared<VexoApiOperatorStatusRepository>(bench.scheduler(), bench.transport(), 15s);
    ClientOperatorStatusRetryPolicy policy{{.initialDelay = 20ms, .maxDelay = 200ms}};
    int sipWaits = 0;
    ClientOperatorStatusController controller{
        bench.scheduler(),
        {.onSipRegistrationWait = [this](const VexoClientFailure &) { ++sipWaits; },
         .random = [] { return 0.5; }}};
};

TEST_F(OperatorStatusIntegration, AnUnavailableServerIsRetriedUntilItAccepts) {
    attach();
    bench.setSteps(setStatus,
                   Json::array({error("unavailable"), error("unavailable"), {{"response", Json::object()}}}));
    auto chosen =
        bench.wait(controller.selectManualStatus(OperatorManualStatus::onBreak, QStringLiteral("  Lunch ")));
    ASSERT_TRUE(chosen.hasValue());
    EXPECT_TRUE(chosen.value());
    const Json logged = bench.requests(setStatus);
    ASSERT_EQ(logged.size(), 3u);
    for (const auto &entry : logged) {
        EXPECT_EQ(entry["fields"]["status"], 3);
        EXPECT_EQ(entry["fields"]["comment"], "Lunch");
    }
}

TEST_F(OperatorStatusIntegration, ASessionNotReadyParksUntilARecoveryFindsTheOperatorOffline) {
    attach();
    bench.setSteps(setStatus, Json::array({error("failed_precondition"), {{"response", Json::object()}}}));
    auto chosen = bench.wait(controller.selectManualStatus(OperatorManualStatus::notDisturb));
    ASSERT_TRUE(chosen.hasValue());
    EXPECT_FALSE(chosen.value());
    EXPECT_TRUE(controller.hasDeferredStatus());
    EXPECT_EQ(sipWaits, 1);

    bench.setSteps(getStatus, Json::array({{{"response", {{"status", 6}}}}}));
    EXPECT_TRUE(bench.wait(controller.reconcile(true, false)).hasValue());
    const Json reads = bench.requests(getStatus);
    const Json writes = bench.requests(setStatus);
    ASSERT_EQ(reads.size(), 1u);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_LT(reads[0]["seq"].get<int>(), writes[1]["seq"].get<int>());
    EXPECT_EQ(writes[1]["fields"]["status"], 4);
    EXPECT_FALSE(controller.hasDeferredStatus());
}

}  // namespace
}  // namespace vexo
