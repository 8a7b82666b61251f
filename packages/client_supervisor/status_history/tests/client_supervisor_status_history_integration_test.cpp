// The status history's search over the real departments, directory and status history
// repositories, against the demo call centre of the node Connect test server, signed in as alice.
#include <gtest/gtest.h>

#include <QByteArray>
#include <set>

#include "client_supervisor/status_history/client_supervisor_status_history_controller.h"
#include "client_supervisor/status_history/client_supervisor_status_history_filter.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/reports/vexo_api_supervisor_status_history_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_departments_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/vexo_client_interceptors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString logStatuses = QStringLiteral("/vexo.report.v1beta2.ReportService/LogStatuses");

ApiTestBench::Options asAlice() {
    const QByteArray credentials = QByteArrayLiteral("alice:alice-test-password").toBase64();
    return {.interceptors = {
                staticHeadersInterceptor({{QStringLiteral("authorization"),
                                           QStringLiteral("Basic ") + QString::fromLatin1(credentials)}})}};
}

Json statuses(int count, const char *userId) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(
            {{"userId", userId}, {"status", 3}, {"created", "2026-03-05T08:00:00Z"}, {"duration", "60s"}});
    return list;
}

class StatusHistoryIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ApiTestBench::startServer(testing::ConnectTestServer::Options{.requestPathPrefix = {}, .demo = true});
    }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    StatusHistoryIntegration() {
        dependencies.sessionGeneration = 1;
        dependencies.directory = directory;
        dependencies.directoryRepository = directory;
        dependencies.departments = departments;
        dependencies.statusHistory = statusHistory;
    }
    ~StatusHistoryIntegration() override {
        bench.wait(statusHistory->close()).ignore();
        bench.wait(departments->close()).ignore();
        bench.wait(directory->close()).ignore();
    }

    // Initialised, then searched with the default draft: today, every operator and status.
    std::unique_ptr<ClientSupervisorStatusHistoryController> searched() {
        auto controller = std::make_unique<ClientSupervisorStatusHistoryController>(
            dependencies, [this](const VexoClientFailure &f) { reported.append(f.code()); }, pageState,
            cache);
        controller->initialize().ignore();
        EXPECT_TRUE(bench.runUntil([&] { return controller->state().scopeReady; }));
        controller->search().ignore();
        EXPECT_TRUE(bench.runUntil([&] { return controller->state().searching; }));
        EXPECT_TRUE(bench.runUntil([&] { return !controller->state().searching; }));
        return controller;
    }

    ApiTestBench bench{asAlice()};
    std::shared_ptr<CachedDirectoryRepository> directory = CachedDirectoryRepository::forTransport(
        bench.scheduler(), DirectoryCachePolicy(), 15s, bench.transport());
    std::shared_ptr<VexoApiSupervisorDepartmentsRepository> departments =
        std::make_shared<VexoApiSupervisorDepartmentsRepository>(bench.scheduler(), bench.transport(), 15s);
    std::shared_ptr<VexoApiSupervisorStatusHistoryRepository> statusHistory =
        std::make_shared<VexoApiSupervisorStatusHistoryRepository>(bench.scheduler(), bench.transport(), 15s);
    ClientSupervisorDependencies dependencies;
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{bench.scheduler(), 2, 10'002};
    QStringList reported;
};

TEST_F(StatusHistoryIntegration, AliceSearchesTodayForTheOperatorsOfHerDepartments) {
    auto controller = searched();
    const auto &state = controller->state();
    EXPECT_FALSE(state.failure) << reported.join(", ").toStdString();
    EXPECT_FALSE(state.rows.isEmpty());
    for (const auto &row : state.rows) EXPECT_NE(row.operatorName(), row.record().userId());

    const auto requests = bench.requests(logStatuses);
    ASSERT_EQ(requests.size(), 1u);
    const Json request = requests.at(0)["fields"];
    // Every operator of her departments: bob and carol of her own, and the demo's generated ones.
    const Json &userIds = request["userIds"];
    ASSERT_TRUE(userIds.is_array());
    std::set<std::string> asked;
    for (const Json &id : userIds) asked.insert(id.get<std::string>());
    EXPECT_EQ(asked.size(), userIds.size()) << "each operator once";
    EXPECT_TRUE(asked.contains("bob"));
    EXPECT_TRUE(asked.contains("carol"));
    EXPECT_FALSE(asked.contains("alice"));
    Json wire = Json::array();
    for (const OperatorWorkStatus status : ClientSupervisorStatusHistoryFilter::selectableStatuses())
        wire.push_back(supervisorStatusHistoryStatusWire(status));
    EXPECT_EQ(request["statuses"], wire);
    EXPECT_EQ(request["limit"], 5000);
}

// The repository itself stops at the filter's limit, so the search ends complete at 5000.
TEST_F(StatusHistoryIntegration, AResponseOverTheLimitKeepsTheFirstFiveThousand) {
    bench.setSteps(
        logStatuses,
        Json::array({{{"stream", Json::array({{{"message", {{"statuses", statuses(4990, "bob")}}}},
                                              {{"message", {{"statuses", statuses(20, "carol")}}}}})}}}));
    auto controller = searched();
    const auto &state = controller->state();
    EXPECT_EQ(state.rows.size(), 5000);
    EXPECT_TRUE(state.limitReached);
    qsizetype carol = 0;
    for (const auto &row : state.rows) carol += row.record().userId() == "carol" ? 1 : 0;
    EXPECT_EQ(carol, 10);
    EXPECT_TRUE(
        cache.read<ClientSupervisorStatusHistorySnapshot>(clientSupervisorStatusHistorySnapshotKey(1)));
}

// The repository refuses an operator outside the filter first; its failure reaches the page as it is.
TEST_F(StatusHistoryIntegration, ARecordOfAnotherOperatorEndsTheSearchWithoutRows) {
    bench.setSteps(
        logStatuses,
        Json::array({{{"stream", Json::array({{{"message", {{"statuses", statuses(3, "alice")}}}}})}}}));
    auto controller = searched();
    const auto &state = controller->state();
    EXPECT_TRUE(state.rows.isEmpty());
    EXPECT_TRUE(state.hasQuery);
    EXPECT_FALSE(state.searching);
    ASSERT_TRUE(state.failure);
    EXPECT_EQ(reported, QStringList{state.failure->code()});
    EXPECT_FALSE(
        cache.read<ClientSupervisorStatusHistorySnapshot>(clientSupervisorStatusHistorySnapshotKey(1)));
}

}  // namespace
}  // namespace vexo
