// The task editor page over the real tasks repository and cached directory, against the node
// Connect test server: the title typed into the form and a paused agent reach the server in the
// save's two steps, the page then asks for the task's detail, and a refused agents step keeps the
// page open and dirty with the server's message.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <memory>

#include "client_supervisor/tasks/ui/client_supervisor_task_editor_page.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_tasks_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_check_box.h"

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

class TaskEditorPageIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    TaskEditorPageIntegration() {
        bench.setSteps(listUsers,
                       Json::array({response(
                           {{"users",
                             {{{"key", "U1"}, {"value", {{"name", "Анна"}, {"departmentId", "d1"}}}},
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
            Json::array({response({{"users", {{"U1", {{"priority", 2}}}, {"u3", {{"priority", 4}}}}}})}));
        bench.setSteps(managedDepartments, Json::array({response({{"departmentIds", {"d1"}}})}));
    }

    ~TaskEditorPageIntegration() override {
        page.reset();
        bench.wait(repository->close()).ignore();
        bench.wait(directory->close()).ignore();
    }

    void open() {
        const auto loaded = bench.wait(directory->load(
            DirectoryLoadRequest({.resources = QList<DirectoryResource>{DirectoryResource::users,
                                                                        DirectoryResource::departments}})));
        ASSERT_TRUE(loaded.hasValue() && loaded.value().isSuccess());
        ClientSupervisorDependencies dependencies;
        dependencies.sessionGeneration = 1;
        dependencies.directory = directory;
        dependencies.directoryRepository = directory;
        dependencies.tasks = repository;
        page = std::make_unique<ClientSupervisorTaskEditorPage>(
            QStringLiteral("q1"), dependencies, nullptr, [this] { ++closed; }, [this] { ++saved; },
            [this](const VexoClientFailure &f) { reported.append(f.code()); });
        page->resize(900, 600);
        page->show();
        bench.wait(page->controller().load()).ignore();
        QCoreApplication::processEvents();
        ASSERT_TRUE(page->controller().state().draft) << reported.join(", ").toStdString();
    }
    void type(const QString &key, const QString &text) {
        auto *input = page->findChild<VexoTextInput *>(key);
        ASSERT_TRUE(input);
        qobject_cast<QLineEdit *>(input->editor())->setText(text);
        QCoreApplication::processEvents();
    }
    void pauseAnna() {
        page->controller().setTab(1);
        QCoreApplication::processEvents();
        auto *active = page->findChild<VexoCheckBox *>(
            QStringLiteral("client-supervisor-task-agent-settings-U1-active"));
        ASSERT_TRUE(active);
        QTest::mouseClick(active, Qt::LeftButton, {}, active->rect().center());
        QCoreApplication::processEvents();
    }

    ApiTestBench bench;
    std::shared_ptr<CachedDirectoryRepository> directory = CachedDirectoryRepository::forTransport(
        bench.scheduler(), DirectoryCachePolicy(), 15s, bench.transport());
    std::shared_ptr<VexoApiSupervisorTasksRepository> repository =
        std::make_shared<VexoApiSupervisorTasksRepository>(bench.scheduler(), bench.transport(), 15s);
    std::unique_ptr<ClientSupervisorTaskEditorPage> page;
    QStringList reported;
    int closed = 0;
    int saved = 0;
};

TEST_F(TaskEditorPageIntegration, WhatTheFormAndTheTableChangedIsSavedAndThePageAsksForTheDetail) {
    bench.setSteps(saveSettings, Json::array({response(Json::object())}));
    bench.setSteps(saveAgentSettings, Json::array({response(Json::object())}));
    open();
    type(QStringLiteral("client-supervisor-task-title"), QStringLiteral("Продажи и сервис"));
    type(QStringLiteral("client-supervisor-task-min-call-duration"), QStringLiteral("1:05"));
    pauseAnna();
    bench.wait(page->saveFlow()).ignore();

    const Json settings = bench.requests(saveSettings);
    const Json agents = bench.requests(saveAgentSettings);
    ASSERT_EQ(settings.size(), 1u) << reported.join(", ").toStdString();
    ASSERT_EQ(agents.size(), 1u);
    EXPECT_EQ(settings[0]["request"]["settings"]["title"], "Продажи и сервис");
    EXPECT_EQ(settings[0]["request"]["settings"]["minCallDuration"], "65s");
    // The agent outside the managed departments goes back as it was loaded.
    EXPECT_EQ(agents[0]["request"]["users"],
              Json({{"u1", {{"paused", true}, {"priority", 2}}}, {"u3", {{"priority", 4}}}}));
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(page->controller().state().dirty);
}

TEST_F(TaskEditorPageIntegration, ARefusedAgentsStepKeepsThePageOpenWithTheServersMessage) {
    bench.setSteps(saveSettings, Json::array({response(Json::object())}));
    bench.setSteps(
        saveAgentSettings,
        Json::array({{{"error", {{"code", "unavailable"}, {"message", "agents store is down"}}}}}));
    open();
    pauseAnna();
    bench.wait(page->saveFlow()).ignore();
    QCoreApplication::processEvents();

    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(page->controller().state().dirty);
    auto *bar = page->findChild<VexoInfoBar *>(QStringLiteral("client-supervisor-task-editor-error"));
    ASSERT_TRUE(bar && bar->isVisibleTo(page.get()));
    EXPECT_EQ(bar->props().title, QStringLiteral("Не удалось сохранить задачу"));
    EXPECT_FALSE(bar->props().content.isEmpty());
    EXPECT_FALSE(reported.isEmpty());
}

}  // namespace
}  // namespace vexo
