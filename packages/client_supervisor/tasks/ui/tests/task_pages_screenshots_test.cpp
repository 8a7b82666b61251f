// Renders a task's detail page (twelve agents in three states, after a failed export) and the page of
// the create route, light and dark, into the folder named by VEXO_SCREENSHOT_DIR (skipped without
// it), for a look by eye.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "client_supervisor/tasks/ui/client_supervisor_task_detail_page.h"
#include "client_supervisor/tasks/ui/client_supervisor_tasks_page.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_client_contracts/testing/fake_local_file_gateway.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

class TaskPagesScreenshots : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        dir = qEnvironmentVariable("VEXO_SCREENSHOT_DIR");
        if (dir.isEmpty()) GTEST_SKIP() << "VEXO_SCREENSHOT_DIR is not set";
        QDir().mkpath(dir);
    }
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    void save(QWidget *window, const QString &name) {
        settle();
        scheduler.advance(400ms);
        settle();
        window->grab().save(dir + u'/' + name +
                            (GetParam() ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
    }
    const VexoThemeData &theme() const {
        return GetParam() ? VexoThemeData::defaultDark() : VexoThemeData::defaultLight();
    }

    QString dir;
    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture;
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    FakeLocalFileGateway files;
};

TEST_P(TaskPagesScreenshots, ADetailWithTwelveAgentsAndTheExportErrorBar) {
    const QStringList names = {
        "Анна Петрова",  "Борис Смирнов",  "Вера Кузнецова", "Глеб Орлов",   "Дарья Волкова",
        "Егор Соколов",  "Жанна Лебедева", "Зоя Новикова",   "Илья Морозов", "Константин Фёдоров-Щербаков",
        "Лидия Павлова", "Максим Егоров"};
    QList<DirectoryUser> users;
    QList<SupervisorTaskAgent> agents;
    const SupervisorAgentStatus statuses[] = {SupervisorAgentStatus::active, SupervisorAgentStatus::paused,
                                              SupervisorAgentStatus::offline};
    for (int i = 0; i < names.size(); ++i) {
        const QString id = QStringLiteral("u-%1").arg(i + 1);
        users.append({.id = id, .name = names[i]});
        agents.append(SupervisorTaskAgent(
            {.userId = id,
             .callSuccessful = (i * 7) % 23,
             .durationTotal = std::chrono::seconds((i * 7) % 23 * (95 + 13 * i)),
             .priority = (i * 3) % 10,
             .lastCall = i % 5 == 3 ? std::nullopt : std::optional(DateTime::utc(2026, 12, 29, 9, 4 * i)),
             .status = statuses[i % 3],
             .planSuccessfulCalls = i % 4 == 2 ? 0 : 10 + 5 * i}));
    }
    fixture.directory->publish(DirectorySnapshot::build(
        {.users = users,
         .queues = {DirectoryQueue{.id = QStringLiteral("q-sales"), .title = QStringLiteral("Продажи")}}},
        1));
    VexoThemeScope scope(theme());
    auto *page = new ClientSupervisorTaskDetailPage({.queueId = QStringLiteral("q-sales"),
                                                     .dependencies = fixture.dependencies(),
                                                     .pageStateStore = &pageState,
                                                     .snapshotCache = &cache,
                                                     .fileGateway = &files});
    scope.setChild(page);
    scope.resize(1000, 600);
    scope.show();
    settle();
    fixture.tasks->agentLoads.back().answer.complete(VexoClientSuccess(
        SupervisorTaskAgentsSnapshot(QStringLiteral("q-sales"), agents, true, scheduler.now())));
    settle();
    files.failSaveWith(VexoLocalFileFailureKind::saveFailed);
    page->exportAgents(ClientSupervisorTaskAgentFileFormat::xlsx).ignore();
    save(&scope, QStringLiteral("task-detail"));
}

TEST_P(TaskPagesScreenshots, TheCreateRoute) {
    VexoThemeScope scope(theme());
    scope.setChild(new TaskCreationUnavailablePage({}));
    scope.resize(900, 500);
    scope.show();
    save(&scope, QStringLiteral("task-create"));
}

INSTANTIATE_TEST_SUITE_P(Themes, TaskPagesScreenshots, ::testing::Values(false, true));

}  // namespace
}  // namespace vexo
