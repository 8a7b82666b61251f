// The tasks repository against the node Connect test server (h2c): what each operation sends and
// reads through the server's request log, the checks that make no call, the save's two steps and
// close while a save is held.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_tasks_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/tests/test_token_source.h"
#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;
using Retry = VexoClientFailureRetryability;

const QString listQueues = QStringLiteral("/vexo.v1alpha6.QueueService/ListQueues");
const QString listAgents = QStringLiteral("/vexo.v1alpha6.QueueService/ListAgents");
const QString getSettings = QStringLiteral("/vexo.v1alpha6.QueueService/GetSettings");
const QString listAgentSettings = QStringLiteral("/vexo.v1alpha6.QueueService/ListAgentSettings");
const QString listDepartments = QStringLiteral("/vexo.v1alpha6.MonitorService/ListDepartments");
const QString listAgentStats = QStringLiteral("/vexo.v1alpha6.QueueService/ListAgentStats");
const QString saveSettings = QStringLiteral("/vexo.v1alpha6.QueueService/SaveSettings");
const QString saveAgentSettings = QStringLiteral("/vexo.v1alpha6.QueueService/SaveAgentSettings");

Json response(Json message) {
    return Json::array({{{"response", std::move(message)}}});
}

class SupervisorTasksIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    template <class T>
    VexoClientResult<T> result(async::Future<VexoClientResult<T>> future) {
        auto settled = bench.wait(std::move(future));
        EXPECT_TRUE(settled.hasValue());
        return settled.value();
    }

    static SupervisorTaskSettings settings(std::optional<Duration> postProcessTime = std::nullopt) {
        return SupervisorTaskSettings({.title = "Sales",
                                       .strategy = SupervisorTaskStrategy::priority,
                                       .minCallDuration = 1500ms,
                                       .postProcessTime = postProcessTime});
    }

    ApiTestBench bench;
    VexoApiSupervisorTasksRepository tasks{bench.scheduler(), bench.transport(), 15s};
};

TEST_F(SupervisorTasksIntegration, GlobalStatsSendTheNormalisedIdsAndNothingWhenNoneAreLeft) {
    const auto none = result(tasks.loadGlobalAgentStats({QStringLiteral(" "), QString()}));
    ASSERT_TRUE(none.isSuccess());
    EXPECT_TRUE(none.value().statsByUserId().isEmpty());
    EXPECT_EQ(bench.requests(listAgentStats).size(), 0u);

    bench.setSteps(
        listAgentStats,
        response(
            {{"users", {{"A1", {{"callsTotal", 4}, {"durationTotal", "2s"}}}, {"b2", Json::object()}}}}));
    const auto stats = result(
        tasks.loadGlobalAgentStats({QStringLiteral(" A1 "), QStringLiteral("a1"), QStringLiteral("b2")}));
    ASSERT_TRUE(stats.isSuccess()) << stats.failure().toString().toStdString();
    const Json logged = bench.requests(listAgentStats);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["fields"]["userIds"], Json({"a1", "b2"}));
    const auto a1 = stats.value().statsByUserId().find(QStringLiteral("a1"));
    ASSERT_NE(a1, stats.value().statsByUserId().cend());
    EXPECT_EQ(a1->userId(), QStringLiteral("A1"));
    EXPECT_EQ(a1->callsTotal(), 4);
    EXPECT_EQ(a1->durationTotal(), Duration(2s));
}

TEST_F(SupervisorTasksIntegration, AgentsRefuseABlankIdTakeAOneCharacterOneAndKeepTheServersQueueId) {
    const auto blank = result(tasks.loadAgents(QStringLiteral("  ")));
    ASSERT_TRUE(blank.isFailure());
    EXPECT_EQ(blank.failure().code(), "supervisor.tasks.invalid_queue_id");
    EXPECT_EQ(blank.failure().message(), "The task queue id must not be empty.");
    EXPECT_EQ(blank.failure().operation(), "supervisor.tasks.validate");
    EXPECT_EQ(blank.failure().retryability(), Retry::never);
    EXPECT_EQ(bench.requests(listAgents).size(), 0u);

    bench.setSteps(listAgents, response({{"queueId", "other"},
                                         {"active", true},
                                         {"agents", {{"U1", {{"status", 2}, {"callSuccessful", 3}}}}}}));
    const auto agents = result(tasks.loadAgents(QStringLiteral(" q ")));
    ASSERT_TRUE(agents.isSuccess()) << agents.failure().toString().toStdString();
    EXPECT_EQ(bench.requests(listAgents)[0]["fields"]["queueId"], "q");
    EXPECT_EQ(agents.value().queueId(), QStringLiteral("other"));
    EXPECT_TRUE(agents.value().active());
    ASSERT_EQ(agents.value().agents().size(), 1);
    EXPECT_EQ(agents.value().agents()[0].status(), SupervisorAgentStatus::paused);
    EXPECT_EQ(agents.value().agents()[0].callSuccessful(), 3);
}

TEST_F(SupervisorTasksIntegration, TheEditorCallsItsThreeProceduresInOrderAndReadsAbsentFieldsAsAbsent) {
    bench.setSteps(
        getSettings,
        response({{"settings", {{"title", "Sales"}, {"strategy", 9}, {"minCallDuration", "3s"}}}}));
    bench.setSteps(listAgentSettings,
                   response({{"users", {{" U1 ", {{"managed", true}, {"priority", 2}}}}}}));
    bench.setSteps(listDepartments, response({{"departmentIds", {" Sales ", "HR"}}}));
    const auto editor = result(tasks.loadEditor(QStringLiteral(" q1 ")));
    ASSERT_TRUE(editor.isSuccess()) << editor.failure().toString().toStdString();

    const Json first = bench.requests(getSettings);
    const Json second = bench.requests(listAgentSettings);
    const Json third = bench.requests(listDepartments);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_LT(first[0]["seq"].get<int>(), second[0]["seq"].get<int>());
    EXPECT_LT(second[0]["seq"].get<int>(), third[0]["seq"].get<int>());
    EXPECT_EQ(first[0]["fields"]["queueId"], "q1");
    EXPECT_EQ(second[0]["fields"]["queueId"], "q1");

    const SupervisorTaskEditorSnapshot &read = editor.value();
    EXPECT_EQ(read.queueId(), QStringLiteral("q1"));
    EXPECT_EQ(read.settings().strategy(), SupervisorTaskStrategy::unspecified);
    EXPECT_EQ(read.settings().minCallDuration(), Duration(3s));
    EXPECT_EQ(read.settings().postProcessTime(), std::nullopt);
    EXPECT_EQ(read.settings().nextQueueId(), std::nullopt);
    EXPECT_EQ(read.agentSettings().value(QStringLiteral("u1")),
              (SupervisorTaskAgentSettings{.managed = true, .priority = 2}));
    EXPECT_EQ(read.departmentIds(), (QSet<QString>{QStringLiteral("sales"), QStringLiteral("hr")}));

    // What was read without a post-processing time is saved without one.
    ASSERT_TRUE(result(tasks.save(SupervisorTaskSaveRequest("q1", read.settings(), {}))).isSuccess());
    const Json saved = bench.requests(saveSettings);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_FALSE(saved[0]["request"]["settings"].contains("postProcessTime")) << saved[0]["request"].dump();
    EXPECT_FALSE(saved[0]["request"]["settings"].contains("nextQueueId"));
    EXPECT_EQ(saved[0]["request"]["settings"]["minCallDuration"], "3s");
}

TEST_F(SupervisorTasksIntegration, SettingsWithoutATitleAreUnexpectedAndStopTheEditor) {
    for (const Json &message : {Json::object(), Json({{"settings", {{"title", "  "}}}})}) {
        SCOPED_TRACE(message.dump());
        bench.setSteps(getSettings, response(message));
        const auto editor = result(tasks.loadEditor(QStringLiteral("q1")));
        ASSERT_TRUE(editor.isFailure());
        EXPECT_EQ(editor.failure().code(), "supervisor.tasks.unexpected");
        EXPECT_EQ(editor.failure().operation(), "supervisor.tasks.load_editor");
        EXPECT_EQ(editor.failure().retryability(), Retry::never);
    }
    EXPECT_EQ(bench.requests(listAgentSettings).size(), 0u);
}

TEST_F(SupervisorTasksIntegration, ASaveChecksTheAgentRangesBeforeAnyCallAndSendsDurationsAsSecondsAndNanos) {
    for (const SupervisorTaskAgentSettings &outside :
         {SupervisorTaskAgentSettings{.priority = -1}, SupervisorTaskAgentSettings{.priority = 2147483648},
          SupervisorTaskAgentSettings{.planSuccessfulCalls = 2147483648}}) {
        const auto refused =
            result(tasks.save(SupervisorTaskSaveRequest("q1", settings(), {{"a1", outside}})));
        ASSERT_TRUE(refused.isFailure());
        EXPECT_EQ(refused.failure().code(), "supervisor.tasks.invalid_agent_settings");
        EXPECT_EQ(refused.failure().message(), "Agent priority and plan must be between 0 and 2147483647.");
        EXPECT_EQ(refused.failure().retryability(), Retry::never);
    }
    EXPECT_EQ(bench.requests(saveSettings).size(), 0u);

    const auto saved = result(tasks.save(SupervisorTaskSaveRequest(
        " q1 ", settings(500ms), {{" A1 ", {.managed = true, .planSuccessfulCalls = 2147483647}}})));
    ASSERT_TRUE(saved.isSuccess()) << saved.failure().toString().toStdString();
    const Json first = bench.requests(saveSettings);
    const Json second = bench.requests(saveAgentSettings);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0]["fields"]["queueId"], "q1");
    EXPECT_EQ(first[0]["request"]["settings"]["title"], "Sales");
    EXPECT_EQ(first[0]["request"]["settings"]["strategy"], "QUEUE_STRATEGY_PRIORITY");
    EXPECT_EQ(first[0]["request"]["settings"]["minCallDuration"], "1.500s");
    EXPECT_EQ(first[0]["request"]["settings"]["postProcessTime"], "0.500s");
    EXPECT_EQ(second[0]["fields"]["users"], Json({{"a1",
                                                   {{"managed", true},
                                                    {"paused", false},
                                                    {"priority", 0},
                                                    {"planSuccessfulCalls", 2147483647}}}}));
}

TEST_F(SupervisorTasksIntegration, AgentSettingsRefusedAsUnavailableAfterStoredSettingsSaySoAndAreSafe) {
    bench.setSteps(saveAgentSettings,
                   Json::array({{{"error", {{"code", "unavailable"}, {"message", "Try later."}}}}}));
    const auto saved = result(tasks.save(SupervisorTaskSaveRequest("q1", settings(), {{"a1", {}}})));
    ASSERT_TRUE(saved.isFailure());
    EXPECT_EQ(saved.failure().code(), "supervisor.tasks.unavailable");
    EXPECT_EQ(saved.failure().message(), "Try later.");
    EXPECT_EQ(saved.failure().operation(), "supervisor.tasks.save_agents");
    EXPECT_EQ(saved.failure().retryability(), Retry::safe);
    ASSERT_NE(saved.failure().details().find(QStringLiteral("settings_saved")), nullptr);
    EXPECT_EQ(*saved.failure().details().find(QStringLiteral("settings_saved")), value::Value(true));
    EXPECT_EQ(bench.requests(saveSettings).size(), 1u);
}

TEST_F(SupervisorTasksIntegration, CloseWhileTheSettingsSaveIsHeldCancelsItAndNeverSendsTheAgents) {
    bench.setSteps(saveSettings, Json::array({{{"hold", true}}}));
    auto save = tasks.save(SupervisorTaskSaveRequest("q1", settings(), {{"a1", {}}}));
    ASSERT_TRUE(bench.runUntil([&] { return bench.requests(saveSettings).size() == 1u; }));
    tasks.close().ignore();
    const auto saved = result(std::move(save));
    ASSERT_TRUE(saved.isFailure());
    EXPECT_EQ(saved.failure().code(), "supervisor.tasks.canceled");
    EXPECT_EQ(saved.failure().message(), "Supervisor tasks repository closed.");
    EXPECT_EQ(saved.failure().operation(), "supervisor.tasks.save_settings");
    EXPECT_TRUE(saved.failure().details().empty());
    ASSERT_TRUE(bench.runUntil([&] { return bench.requests(saveSettings)[0].value("aborted", false); }));
    EXPECT_EQ(bench.requests(saveAgentSettings).size(), 0u);
    // Later operations meet the closed repository.
    EXPECT_EQ(result(tasks.loadTasks()).failure().code(), "supervisor.tasks.closed");
}

TEST_F(SupervisorTasksIntegration, TasksListByLowerCasedIdAndStrategyNineReadsAsUnspecified) {
    bench.setSteps(
        listQueues,
        response({{"queues",
                   {{"b", {{"agentsTotal", 3}, {"strategy", 9}}},
                    {"A", {{"agentsActive", 1}, {"strategy", "QUEUE_STRATEGY_LAST_CALL_TOTAL"}}}}}}));
    const auto read = result(tasks.loadTasks());
    ASSERT_TRUE(read.isSuccess()) << read.failure().toString().toStdString();
    ASSERT_EQ(read.value().tasks().size(), 2);
    EXPECT_EQ(read.value().tasks()[0].queueId(), QStringLiteral("A"));
    EXPECT_EQ(read.value().tasks()[0].strategy(), SupervisorTaskStrategy::lastCallTotal);
    EXPECT_EQ(read.value().tasks()[1].agentsTotal(), 3);
    EXPECT_EQ(read.value().tasks()[1].strategy(), SupervisorTaskStrategy::unspecified);
}

TEST_F(SupervisorTasksIntegration, TheSessionHandsOutTheRepositoryWithItsTimeoutAndClosesIt) {
    auto opened = bench.wait(VexoClientServicesSession::open(
        bench.scheduler(), std::make_shared<testing::TestTokenSource>(),
        VexoApiSessionOptions(QUrl(bench.baseUrl()), VexoSessionGeneration(1)),
        [](std::shared_ptr<VexoClientServicesSession>) { return async::Future<void>::completed(); }));
    ASSERT_TRUE(opened.hasValue());
    const auto session = opened.value();
    const auto repository = session->supervisorTasksRepository();
    EXPECT_EQ(session->supervisorTasksRepository(), repository);
    EXPECT_NE(std::dynamic_pointer_cast<VexoApiSupervisorTasksRepository>(repository), nullptr);
    EXPECT_EQ(VexoClientServicesSession::timeoutOf(VexoClientServicesSlot::supervisorTasksRepository,
                                                   session->options()),
              async::Duration(15s));
    EXPECT_TRUE(result(repository->loadTasks()).isSuccess());
    EXPECT_TRUE(bench.wait(session->close()).hasValue());
    EXPECT_EQ(result(repository->loadTasks()).failure().code(), "supervisor.tasks.closed");
}

}  // namespace
}  // namespace vexo
