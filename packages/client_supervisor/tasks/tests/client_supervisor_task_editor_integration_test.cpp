// The task editor over the real tasks repository and cached directory, against the node Connect
// test server: what a load shows, what a save sends in its two steps (read from the server's log),
// a save whose agents step fails, and the demo call centre's first task edited as alice.
#include <gtest/gtest.h>

#include <QByteArray>
#include <algorithm>
#include <memory>

#include "client_supervisor/tasks/client_supervisor_task_editor_controller.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_tasks_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/vexo_client_interceptors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString getSettings = QStringLiteral("/vexo.v1alpha6.QueueService/GetSettings");
const QString listAgentSettings = QStringLiteral("/vexo.v1alpha6.QueueService/ListAgentSettings");
const QString managedDepartments = QStringLiteral("/vexo.v1alpha6.MonitorService/ListDepartments");
const QString saveSettings = QStringLiteral("/vexo.v1alpha6.QueueService/SaveSettings");
const QString saveAgentSettings = QStringLiteral("/vexo.v1alpha6.QueueService/SaveAgentSettings");
const QString listUsers = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListUsers");
const QString listDepartments = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListDepartments");

Json response(Json message) {
    return {{"response", std::move(message)}};
}

QStringList idsOf(const QList<ClientSupervisorTaskEditorAgentRow> &rows) {
    QStringList ids;
    for (const auto &row : rows) ids.append(row.userId);
    return ids;
}

class TaskEditorIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    TaskEditorIntegration() {
        // Продажи (d1): U1, U2; Поддержка (d2): u3. The supervisor manages Продажи only.
        bench.setSteps(listUsers,
                       Json::array({response(
                           {{"users",
                             {{{"key", "U1"}, {"value", {{"name", "Анна"}, {"departmentId", "d1"}}}},
                              {{"key", "U2"}, {"value", {{"name", "Борис"}, {"departmentId", "d1"}}}},
                              {{"key", "u3"}, {"value", {{"name", "Вера"}, {"departmentId", "d2"}}}}}}})}));
        bench.setSteps(listDepartments,
                       Json::array({response({{"departments",
                                               {{{"key", "d1"}, {"value", {{"title", "Продажи"}}}},
                                                {{"key", "d2"}, {"value", {{"title", "Поддержка"}}}}}}})}));
        bench.setSteps(getSettings, Json::array({response({{"settings",
                                                            {{"title", "Продажи"},
                                                             {"strategy", 2},
                                                             {"minCallDuration", "3s"},
                                                             {"maxWaitDuration", "30s"},
                                                             {"nextQueueId", "q2"}}}})}));
        bench.setSteps(
            listAgentSettings,
            Json::array({response({{"users", {{" U1 ", {{"managed", true}, {"priority", 2}}}}}})}));
        bench.setSteps(managedDepartments, Json::array({response({{"departmentIds", {" D1 "}}})}));

        ClientSupervisorDependencies dependencies;
        dependencies.sessionGeneration = 1;
        dependencies.directory = directory;
        dependencies.directoryRepository = directory;
        dependencies.tasks = repository;
        controller = std::make_unique<ClientSupervisorTaskEditorController>(
            dependencies, [this](const VexoClientFailure &f) { reported.append(f.code()); },
            QStringLiteral("q1"));
    }

    ~TaskEditorIntegration() override {
        controller.reset();
        bench.wait(repository->close()).ignore();
        bench.wait(directory->close()).ignore();
    }

    void open() {
        const auto loaded = bench.wait(directory->load(
            DirectoryLoadRequest({.resources = QList<DirectoryResource>{DirectoryResource::users,
                                                                        DirectoryResource::departments}})));
        ASSERT_TRUE(loaded.hasValue() && loaded.value().isSuccess());
        bench.wait(controller->start()).ignore();
        ASSERT_TRUE(controller->state().draft) << reported.join(", ").toStdString();
    }

    bool save() {
        auto saved = bench.wait(controller->save());
        return saved.hasValue() && saved.value();
    }

    ApiTestBench bench;
    std::shared_ptr<CachedDirectoryRepository> directory = CachedDirectoryRepository::forTransport(
        bench.scheduler(), DirectoryCachePolicy(), 15s, bench.transport());
    std::shared_ptr<VexoApiSupervisorTasksRepository> repository =
        std::make_shared<VexoApiSupervisorTasksRepository>(bench.scheduler(), bench.transport(), 15s);
    std::unique_ptr<ClientSupervisorTaskEditorController> controller;
    QStringList reported;
};

TEST_F(TaskEditorIntegration, ALoadGivesTheDraftAndTheGroups) {
    open();
    const auto &state = controller->state();
    EXPECT_EQ(state.draft->title(), "Продажи");
    EXPECT_EQ(state.draft->strategy(), SupervisorTaskStrategy::priority);
    EXPECT_EQ(state.draft->minCallDuration(), Duration(3s));
    EXPECT_EQ(state.draft->maxWaitDuration(), Duration(30s));
    EXPECT_EQ(state.draft->nextQueueId(), "q2");
    EXPECT_FALSE(state.dirty);

    ASSERT_EQ(state.includedAgentGroups.size(), 1);
    EXPECT_EQ(state.includedAgentGroups[0].title, "Продажи");
    EXPECT_EQ(idsOf(state.includedAgentGroups[0].rows), QStringList{"U1"});
    EXPECT_EQ(state.includedAgentGroups[0].rows[0].settings,
              (SupervisorTaskAgentSettings{.managed = true, .priority = 2}));
    ASSERT_EQ(state.availableAgentGroups.size(), 1);
    EXPECT_EQ(idsOf(state.availableAgentGroups[0].rows), QStringList{"U2"});
    EXPECT_TRUE(state.availableAgentGroups[0].rows[0].editable);
    EXPECT_EQ(bench.requests(getSettings)[0]["fields"]["queueId"], "q1");
    EXPECT_TRUE(reported.isEmpty()) << reported.join(", ").toStdString();
}

TEST_F(TaskEditorIntegration, ASaveSendsTheSettingsThenTheAgentsUnderTheirKeys) {
    bench.setSteps(saveSettings, Json::array({response(Json::object())}));
    bench.setSteps(saveAgentSettings, Json::array({response(Json::object())}));
    open();
    controller->setAgentsIncluded({"U2"}, true);
    controller->updateDraft(controller->state().draft->copyWith({.title = " Продажи и сервис "}));
    ASSERT_TRUE(save()) << reported.join(", ").toStdString();

    const Json settings = bench.requests(saveSettings);
    const Json agents = bench.requests(saveAgentSettings);
    ASSERT_EQ(settings.size(), 1u);
    ASSERT_EQ(agents.size(), 1u);
    EXPECT_LT(settings[0]["seq"].get<int>(), agents[0]["seq"].get<int>());
    EXPECT_EQ(settings[0]["fields"]["queueId"], "q1");
    EXPECT_EQ(settings[0]["request"]["settings"]["title"], "Продажи и сервис");
    EXPECT_EQ(settings[0]["request"]["settings"]["nextQueueId"], "q2");
    EXPECT_EQ(agents[0]["fields"]["queueId"], "q1");
    EXPECT_EQ(agents[0]["request"]["users"],
              Json({{"u1", {{"managed", true}, {"priority", 2}}}, {"u2", {{"priority", 1}}}}));
    EXPECT_FALSE(controller->state().dirty);
}

TEST_F(TaskEditorIntegration, AnUnavailableAgentsStepLeavesTheEditorDirtyAndTheNextSaveSendsBoth) {
    bench.setSteps(saveSettings, Json::array({response(Json::object()), response(Json::object())}));
    bench.setSteps(
        saveAgentSettings,
        Json::array({{{"error", {{"code", "unavailable"}, {"message", "Сервер перезапускается."}}}},
                     response(Json::object())}));
    open();
    controller->setAgentsIncluded({"u2"}, true);
    EXPECT_FALSE(save());
    const auto &state = controller->state();
    EXPECT_TRUE(state.dirty);
    ASSERT_TRUE(state.failure);
    EXPECT_EQ(state.failure->code(), "supervisor.tasks.unavailable");
    EXPECT_EQ(state.failure->operation(), "supervisor.tasks.save_agents");
    const value::Value *settingsSaved = state.failure->details().find(QStringLiteral("settings_saved"));
    ASSERT_TRUE(settingsSaved);
    EXPECT_TRUE(settingsSaved->asBool());
    EXPECT_EQ(reported, QStringList{"supervisor.tasks.unavailable"});

    EXPECT_TRUE(save()) << reported.join(", ").toStdString();
    EXPECT_EQ(bench.requests(saveSettings).size(), 2u);
    const Json agents = bench.requests(saveAgentSettings);
    ASSERT_EQ(agents.size(), 2u);
    EXPECT_EQ(agents[1]["request"]["users"], agents[0]["request"]["users"]);
    EXPECT_FALSE(controller->state().dirty);
    EXPECT_FALSE(controller->state().failure);
}

// The demo's first task: its agents are bob, carol and generated colleagues, whose departments
// alice manages.
class TaskEditorDemo : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ApiTestBench::startServer(testing::ConnectTestServer::Options{.requestPathPrefix = {}, .demo = true});
    }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    static ApiTestBench::Options asAlice() {
        const QByteArray credentials = QByteArrayLiteral("alice:alice-test-password").toBase64();
        return {.interceptors = {staticHeadersInterceptor(
                    {{QStringLiteral("authorization"),
                      QStringLiteral("Basic ") + QString::fromLatin1(credentials)}})}};
    }

    TaskEditorDemo() {
        dependencies.sessionGeneration = 1;
        dependencies.directory = directory;
        dependencies.directoryRepository = directory;
        dependencies.tasks = repository;
    }
    ~TaskEditorDemo() override {
        bench.wait(repository->close()).ignore();
        bench.wait(directory->close()).ignore();
    }

    std::unique_ptr<ClientSupervisorTaskEditorController> open() {
        auto editor = std::make_unique<ClientSupervisorTaskEditorController>(
            dependencies, [this](const VexoClientFailure &f) { reported.append(f.code()); },
            QStringLiteral("q-0"));
        bench.wait(editor->start()).ignore();
        return editor;
    }

    ApiTestBench bench{asAlice()};
    std::shared_ptr<CachedDirectoryRepository> directory = CachedDirectoryRepository::forTransport(
        bench.scheduler(), DirectoryCachePolicy(), 15s, bench.transport());
    std::shared_ptr<VexoApiSupervisorTasksRepository> repository =
        std::make_shared<VexoApiSupervisorTasksRepository>(bench.scheduler(), bench.transport(), 15s);
    ClientSupervisorDependencies dependencies;
    QStringList reported;
};

TEST_F(TaskEditorDemo, TheFirstTaskLoadsAndKeepsWhatASaveStored) {
    const auto loaded = bench.wait(directory->load(DirectoryLoadRequest()));
    ASSERT_TRUE(loaded.hasValue() && loaded.value().isSuccess());
    auto editor = open();
    ASSERT_TRUE(editor->state().draft) << reported.join(", ").toStdString();
    const auto &state = editor->state();
    EXPECT_FALSE(state.draft->title().isEmpty());
    const auto bob = std::find_if(state.includedAgentRows.begin(), state.includedAgentRows.end(),
                                  [](const auto &row) { return row.userId == "bob"; });
    ASSERT_NE(bob, state.includedAgentRows.end());
    EXPECT_TRUE(bob->editable);
    EXPECT_FALSE(state.availableAgentRows.isEmpty());
    EXPECT_FALSE(state.nextQueues.isEmpty());

    const QString added = state.availableAgentRows[0].userId;
    editor->setAgentsIncluded({QStringLiteral("bob")}, false);
    editor->setAgentsIncluded({added}, true);
    editor->updateDraft(state.draft->copyWith({.title = QStringLiteral("Общая линия (демо)")}));
    auto saved = bench.wait(editor->save());
    ASSERT_TRUE(saved.hasValue());
    EXPECT_TRUE(saved.value()) << reported.join(", ").toStdString();

    editor->dispose();
    auto reopened = open();
    ASSERT_TRUE(reopened->state().draft);
    EXPECT_EQ(reopened->state().draft->title(), "Общая линия (демо)");
    EXPECT_TRUE(reopened->state().agentSettings.contains(canonicalId(added)));
    EXPECT_FALSE(reopened->state().agentSettings.contains(QStringLiteral("bob")));
    EXPECT_TRUE(reported.isEmpty()) << reported.join(", ").toStdString();
}

}  // namespace
}  // namespace vexo
