// Renders the task editor's settings tab (a loaded task with one invalid duration and the error bar
// of the refused save) and its agents table (three departments, a locked agent, mixed header
// toggles), light and dark, into the folder named by VEXO_SCREENSHOT_DIR (skipped without it), for
// a look by eye.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include "client_supervisor/tasks/ui/client_supervisor_task_editor_page.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_client_contracts/testing/fake_local_file_gateway.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_combo_box.h"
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
                       {.id = "dina", .name = "Дина Орлова", .departmentId = "d-support"},
                       {.id = "gleb", .name = "Глеб Соколов", .departmentId = "d-north"}},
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
            QStringLiteral("q1"), fixture.dependencies(), &files, [] {}, [] {},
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
    FakeLocalFileGateway files;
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

TEST_P(TaskEditorScreenshots, FillingViewMidDragWithStatistics) {
    open();
    page->controller().setTab(1);
    settle();
    QTest::mouseClick(page->findChild<QWidget *>(QStringLiteral("client-supervisor-task-filling-toggle")),
                      Qt::LeftButton);
    settle();
    ASSERT_FALSE(fixture.tasks->agentLoads.empty());
    fixture.tasks->agentLoads.back().answer.complete(VexoClientSuccess(SupervisorTaskAgentsSnapshot(
        "q1",
        {SupervisorTaskAgent({.userId = "maria", .callSuccessful = 128, .durationTotal = 5h + 7min + 3s}),
         SupervisorTaskAgent({.userId = "boris", .callSuccessful = 7, .durationTotal = 245s})},
        true, DateTime())));
    ASSERT_FALSE(fixture.tasks->globalAgentStatsLoads.empty());
    fixture.tasks->globalAgentStatsLoads.back().answer.complete(
        VexoClientSuccess(SupervisorTaskGlobalAgentStatsSnapshot(
            {SupervisorTaskGlobalAgentStat({.userId = "gleb", .callsTotal = 1250, .durationTotal = 125h})})));
    settle();
    scheduler.advance(300ms);
    settle();
    auto *source = page->findChild<QWidget *>(
        QStringLiteral("client-supervisor-task-filling-feedback-agent-false-gleb"));
    auto *target = page->findChild<QWidget *>(QStringLiteral("client-supervisor-task-filling-included"));
    ASSERT_TRUE(source && target);
    const QPoint start = source->rect().center();
    QTest::mousePress(source, Qt::LeftButton, {}, start);
    for (const QPoint global : {source->mapToGlobal(start + QPoint(QApplication::startDragDistance() + 1, 0)),
                                target->mapToGlobal(target->rect().center())}) {
        QMouseEvent move(QEvent::MouseMove, source->mapFromGlobal(QPointF(global)), QPointF(global),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(source, &move);
    }
    settle();
    shoot(QStringLiteral("filling-drag"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, {});
    QApplication::sendEvent(source, &escape);
    settle();
}

TEST_P(TaskEditorScreenshots, ImportMappingAndPreviewWithErrors) {
    QFile workbook(QStringLiteral(VEXO_TEST_FILES_DIR "/data/libreoffice_task_agents.xlsx"));
    ASSERT_TRUE(workbook.open(QIODevice::ReadOnly));
    files.answerPick(VexoLocalFile("agents.xlsx", workbook.readAll()));
    open();
    page->controller().setTab(1);
    settle();
    page->importAgents().ignore();
    settle();
    auto *dialog = scope->findChild<AgentImportMappingDialog *>();
    ASSERT_TRUE(dialog);
    shoot(QStringLiteral("import-mapping"));
    dialog->findChild<VexoComboBox *>("client-supervisor-task-agent-import-mapping-full-name-picker")
        ->choose("1");
    dialog->check().ignore();
    settle();
    shoot(QStringLiteral("import-preview"));
    dialog->dismiss();
    settle();
}

INSTANTIATE_TEST_SUITE_P(Themes, TaskEditorScreenshots, ::testing::Bool());

}  // namespace
}  // namespace vexo
