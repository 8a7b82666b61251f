// The call-limits controller over the real limits, departments and cached directory repositories,
// against the node Connect test server: what the saved SaveLimits carries when the server's limits
// changed between the load and the save, and that a lost department sends nothing.
#include <gtest/gtest.h>

#include <memory>

#include "client_supervisor/call_limits/client_supervisor_call_limits_controller.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_call_limits_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_departments_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString listLimits = QStringLiteral("/vexo.v1alpha6.GroupService/ListLimits");
const QString saveLimits = QStringLiteral("/vexo.v1alpha6.GroupService/SaveLimits");
const QString managedDepartments = QStringLiteral("/vexo.v1alpha6.MonitorService/ListDepartments");
const QString listUsers = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListUsers");
const QString listDepartments = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListDepartments");

Json limitsOf(std::initializer_list<std::pair<const char *, int>> limits) {
    Json agents = Json::object();
    for (const auto &[id, limit] : limits) agents[id] = {{"limitCalls", limit}, {"groupCalls", 1}};
    return {{"response", {{"agents", agents}}}};
}

Json departmentsOf(Json ids) {
    return {{"response", {{"departmentIds", std::move(ids)}}}};
}

class CallLimitsIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    CallLimitsIntegration() {
        // Sales (d1): u1, u2, u4; help (d2): u3. u9 has a limit but no directory entry.
        bench.setSteps(
            listUsers,
            Json::array({{{"response",
                           {{"users",
                             {{{"key", "u1"}, {"value", {{"name", "Анна"}, {"departmentId", "d1"}}}},
                              {{"key", "u2"}, {"value", {{"name", "Борис"}, {"departmentId", "d1"}}}},
                              {{"key", "u3"}, {"value", {{"name", "Вера"}, {"departmentId", "d2"}}}},
                              {{"key", "u4"}, {"value", {{"name", "Глеб"}, {"departmentId", "d1"}}}}}}}}}}));
        bench.setSteps(listDepartments,
                       Json::array({{{"response",
                                      {{"departments",
                                        {{{"key", "d1"}, {"value", {{"title", "Продажи"}}}},
                                         {{"key", "d2"}, {"value", {{"title", "Поддержка"}}}}}}}}}}));
        ClientSupervisorDependencies dependencies;
        dependencies.sessionGeneration = 1;
        dependencies.directory = directory;
        dependencies.directoryRepository = directory;
        dependencies.departments = departments;
        dependencies.callLimits = limits;
        controller = std::make_unique<ClientSupervisorCallLimitsController>(
            dependencies, true, [this](const VexoClientFailure &f) { reported.append(f.code()); });
    }

    ~CallLimitsIntegration() override {
        controller.reset();
        bench.wait(limits->close()).ignore();
        bench.wait(departments->close()).ignore();
        bench.wait(directory->close()).ignore();
    }

    void open() {
        controller->start().ignore();
        ASSERT_TRUE(bench.runUntil([this] {
            return controller->state().loaded && !controller->state().loading;
        })) << reported.join(", ").toStdString();
    }

    ApiTestBench bench;
    std::shared_ptr<CachedDirectoryRepository> directory = CachedDirectoryRepository::forTransport(
        bench.scheduler(), DirectoryCachePolicy(), 15s, bench.transport());
    std::shared_ptr<VexoApiSupervisorDepartmentsRepository> departments =
        std::make_shared<VexoApiSupervisorDepartmentsRepository>(bench.scheduler(), bench.transport(), 15s);
    std::shared_ptr<VexoApiSupervisorCallLimitsRepository> limits =
        std::make_shared<VexoApiSupervisorCallLimitsRepository>(bench.scheduler(), bench.transport(), 15s);
    std::unique_ptr<ClientSupervisorCallLimitsController> controller;
    QStringList reported;
};

TEST_F(CallLimitsIntegration, TheSaveMergesTheEditsIntoTheServersCurrentLimits) {
    bench.setSteps(managedDepartments,
                   Json::array({departmentsOf({"d1", "d2"}), departmentsOf({"d1", "d2"})}));
    // Between the load and the save another supervisor raises u3.
    bench.setSteps(listLimits, Json::array({limitsOf({{"u1", 1}, {"u3", 3}, {"u4", 4}, {"u9", 9}}),
                                            limitsOf({{"u1", 1}, {"u3", 33}, {"u4", 4}, {"u9", 9}})}));
    bench.setSteps(saveLimits, Json::array({{{"response", Json::object()}}}));
    open();
    controller->setLimit("u1", 11);
    controller->setOperatorsIncluded({"u2"}, true);
    controller->setLimit("u2", 22);

    auto saved = bench.wait(controller->save());
    ASSERT_TRUE(saved.hasValue());
    EXPECT_TRUE(saved.value()) << reported.join(", ").toStdString();
    const Json logged = bench.requests(saveLimits);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["fields"], Json({{"agents",
                                          {{"u1", {{"limitCalls", 11}}},
                                           {"u2", {{"limitCalls", 22}}},
                                           {"u3", {{"limitCalls", 33}}},
                                           {"u4", {{"limitCalls", 4}}},
                                           {"u9", {{"limitCalls", 9}}}}}}));
    EXPECT_FALSE(controller->state().dirty);
    EXPECT_TRUE(reported.isEmpty()) << reported.join(", ").toStdString();
}

TEST_F(CallLimitsIntegration, ALostDepartmentOfAnEditedOperatorSendsNothing) {
    bench.setSteps(managedDepartments, Json::array({departmentsOf({"d1", "d2"}), departmentsOf({"d2"})}));
    bench.setSteps(listLimits,
                   Json::array({limitsOf({{"u1", 1}, {"u3", 3}}), limitsOf({{"u1", 1}, {"u3", 3}})}));
    open();
    controller->setLimit("u1", 11);

    auto saved = bench.wait(controller->save());
    ASSERT_TRUE(saved.hasValue());
    EXPECT_FALSE(saved.value());
    EXPECT_EQ(controller->state().message,
              "Доступ к изменённым операторам изменился. Закройте редактор и откройте настройки заново.");
    EXPECT_TRUE(bench.requests(saveLimits).empty());
    EXPECT_EQ(bench.requests(managedDepartments).size(), 2u);
}

}  // namespace
}  // namespace vexo
