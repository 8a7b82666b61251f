// Renders the task editor's settings tab (a loaded task with one invalid duration and the error bar
// of the refused save) and its agents table (three departments, a locked agent, mixed header
// toggles), light and dark, into the folder named by VEXO_SCREENSHOT_DIR (skipped without it), for
// a look by eye.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "client_supervisor/tasks/ui/client_supervisor_task_editor_page.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

class TaskEditorScreenshots : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        dir = qEnvironmentVariable("VEXO_SCREENSHOT_DIR");
        if (dir.isEmpty()) GTEST_SKIP() << "VEXO_SCREENSHOT_DIR is not set";
        QDir().mkpath(dir);
        fixture.directory->publish(DirectorySnapshot::build(
            {.users = {{.id = "maria", .name = "Мария Иванова", .departmentId = "d-sales"},
                       {.id = "boris", .name = "Борис Петров", .departmentId = "d-sales"},
                       {.id = "vera", .name = "Вера Смирнова-Кузнецова", .departmentId = "d-north"},
                       {.id = "dina", .name = "Дина Орлова", .departmentId = "d-support"}},
             .departments = {{.id = "d-sales", .title = "Продажи"},
                             {.id = "d-north", .title = "Север", .parentId = "d-sales"},
                             {.id = "d-support", .title = "Поддержка"}},
             .queues = {{.id = "q1", .title = "Продажи"}, {.id = "q2", .title = "Резерв"}}},
            1));
    }
    void TearDown() override {
        scope.reset();
        settle();
    }
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    void open() {
        page = new ClientSupervisorTaskEditorPage(
            QStringLiteral("q1"), fixture.dependencies(), nullptr, [] {}, [] {},
            [](const VexoClientFailure &) {});
        scope = std::make_unique<VexoThemeScope>(
            GetParam() ? VexoThemeData::defaultDark() : VexoThemeData::defaultLight(), page);
        scope->resize(960, 640);
        scope->show();
        settle();
        fixture.tasks->editorLoads.back().answer.complete(VexoClientSuccess(SupervisorTaskEditorSnapshot(
            "q1",
            SupervisorTaskSettings({.title = "Продажи — входящие",
                                    .strategy = SupervisorTaskStrategy::priority,
                                    .minCallDuration = 10s,
                                    .postProcessTime = 120s,
                                    .maxWaitDuration = 30s,
                                    .nextQueueId = "q2"}),
            {{"maria", {.managed = true, .priority = 1, .planSuccessfulCalls = 40}},
             {"boris", {.paused = true, .priority = 2, .planSuccessfulCalls = 25}},
             {"vera", {.priority = 3}},
             {"dina", {.priority = 5, .planSuccessfulCalls = 10}}},
            {"d-sales", "d-north"})));
        settle();
        scheduler.advance(300ms);
        settle();
    }
    void shoot(const QString &name) {
        scheduler.advance(300ms);
        settle();
        const QString path =
            dir + QStringLiteral("/task-editor-%1-%2.png").arg(name, GetParam() ? "dark" : "light");
        ASSERT_TRUE(scope->grab().save(path)) << path.toStdString();
    }

    QString dir;
    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture;
    std::unique_ptr<VexoThemeScope> scope;
    ClientSupervisorTaskEditorPage *page = nullptr;
};

TEST_P(TaskEditorScreenshots, SettingsWithAnInvalidDurationAndTheErrorBar) {
    open();
    auto *input =
        page->findChild<VexoTextInput *>(QStringLiteral("client-supervisor-task-min-call-duration"));
    qobject_cast<QLineEdit *>(input->editor())->setText(QStringLiteral("1:75"));
    settle();
    page->findChild<VexoButton *>(QStringLiteral("client-supervisor-task-editor-save"))->click();
    settle();
    shoot(QStringLiteral("settings"));
}

TEST_P(TaskEditorScreenshots, AgentsTableWithALockedAgentAndMixedToggles) {
    open();
    page->controller().setTab(1);
    settle();
    shoot(QStringLiteral("agents"));
}

INSTANTIATE_TEST_SUITE_P(Themes, TaskEditorScreenshots, ::testing::Bool());

}  // namespace
}  // namespace vexo
