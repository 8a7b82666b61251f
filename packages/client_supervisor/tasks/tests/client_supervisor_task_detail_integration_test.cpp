// A task's detail over the real tasks repository and cached directory, against the demo call centre
// of the node Connect test server, signed in as alice; and the demo keeping a task's saved settings
// and agents for the next load.
#include <gtest/gtest.h>

#include <QByteArray>

#include "client_supervisor/tasks/client_supervisor_task_detail.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_tasks_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/vexo_client_interceptors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;

// The demo's first queue, "Общая линия" in its directory; bob is one of its agents.
const QString firstTask = QStringLiteral("q-0");

ApiTestBench::Options asAlice() {
    const QByteArray credentials = QByteArrayLiteral("alice:alice-test-password").toBase64();
    return {.interceptors = {
                staticHeadersInterceptor({{QStringLiteral("authorization"),
                                           QStringLiteral("Basic ") + QString::fromLatin1(credentials)}})}};
}

class TaskDetailIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ApiTestBench::startServer(testing::ConnectTestServer::Options{.requestPathPrefix = {}, .demo = true});
    }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    TaskDetailIntegration() {
        dependencies.sessionGeneration = 1;
        dependencies.directory = directory;
        dependencies.directoryRepository = directory;
        dependencies.tasks = repository;
    }
    ~TaskDetailIntegration() override {
        bench.wait(repository->close()).ignore();
        bench.wait(directory->close()).ignore();
    }

    std::unique_ptr<ClientSupervisorTaskDetailController> loaded(const QString &queueId) {
        auto detail = std::make_unique<ClientSupervisorTaskDetailController>(
            dependencies, [this](const VexoClientFailure &f) { reported.append(f.code()); }, pageState,
            queueId, cache);
        detail->load().ignore();
        const auto *shown = detail.get();
        EXPECT_TRUE(
            bench.runUntil([shown] { return !shown->state().loading && !shown->state().refreshing; }));
        return detail;
    }
    const ClientSupervisorTaskAgentRow *rowOf(const ClientSupervisorTaskDetailState &state,
                                              const QString &userId) {
        for (const auto &row : state.rows) {
            if (row.agent().userId() == userId) return &row;
        }
        return nullptr;
    }

    ApiTestBench bench{asAlice()};
    std::shared_ptr<CachedDirectoryRepository> directory = CachedDirectoryRepository::forTransport(
        bench.scheduler(), DirectoryCachePolicy(), 15s, bench.transport());
    std::shared_ptr<VexoApiSupervisorTasksRepository> repository =
        std::make_shared<VexoApiSupervisorTasksRepository>(bench.scheduler(), bench.transport(), 15s);
    ClientSupervisorDependencies dependencies;
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{bench.scheduler()};
    QStringList reported;
};

TEST_F(TaskDetailIntegration, ShowsTheTasksAgentsUnderTheirDirectoryNamesInTheDefaultOrder) {
    ASSERT_TRUE(bench.wait(directory->load(DirectoryLoadRequest())).value().isSuccess());
    auto detail = loaded(QStringLiteral(" Q-0 "));
    const auto &state = detail->state();
    EXPECT_TRUE(reported.isEmpty()) << reported.join(", ").toStdString();
    EXPECT_EQ(state.title, QStringLiteral("Общая линия"));
    EXPECT_EQ(state.active, true);
    ASSERT_EQ(state.rows.size(), 12);
    const auto *bob = rowOf(state, QStringLiteral("bob"));
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->name(), QStringLiteral("Борис Петров"));
    for (qsizetype i = 1; i < state.rows.size(); ++i)
        EXPECT_LE(state.rows[i - 1].statusRank(), state.rows[i].statusRank()) << i;
}

TEST_F(TaskDetailIntegration, ASavedTaskIsWhatTheNextLoadsShow) {
    const auto before = bench.wait(repository->loadEditor(firstTask)).value();
    ASSERT_TRUE(before.isSuccess());
    SupervisorTaskSettingsFields settings = before.value().settings().fields();
    settings.title = QStringLiteral("Общая линия (вечер)");
    QHash<QString, SupervisorTaskAgentSettings> agents = before.value().agentSettings();
    ASSERT_TRUE(agents.contains(QStringLiteral("bob")));
    agents[QStringLiteral("bob")].paused = true;
    agents[QStringLiteral("bob")].priority = 7;
    ASSERT_TRUE(agents.contains(QStringLiteral("carol")));
    agents.remove(QStringLiteral("carol"));
    SupervisorTaskAgentSettingsEntries entries;
    for (auto agent = agents.cbegin(); agent != agents.cend(); ++agent)
        entries.append({agent.key(), agent.value()});
    ASSERT_TRUE(bench
                    .wait(repository->save(
                        SupervisorTaskSaveRequest(firstTask, SupervisorTaskSettings(settings), entries)))
                    .value()
                    .isSuccess());

    const auto after = bench.wait(repository->loadEditor(firstTask)).value();
    ASSERT_TRUE(after.isSuccess());
    EXPECT_EQ(after.value().settings().title(), QStringLiteral("Общая линия (вечер)"));
    EXPECT_EQ(after.value().agentSettings().value(QStringLiteral("bob")).priority, 7);
    EXPECT_FALSE(after.value().agentSettings().contains(QStringLiteral("carol")));

    auto detail = loaded(firstTask);
    const auto *bob = rowOf(detail->state(), QStringLiteral("bob"));
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->agent().status(), SupervisorAgentStatus::paused);
    EXPECT_EQ(bob->agent().priority(), 7);
    EXPECT_FALSE(rowOf(detail->state(), QStringLiteral("carol")));

    const auto stats = bench.wait(repository->loadGlobalAgentStats({QStringLiteral("bob")})).value();
    ASSERT_TRUE(stats.isSuccess());
    EXPECT_TRUE(stats.value().statsByUserId().contains(QStringLiteral("bob")));
}

}  // namespace
}  // namespace vexo
