// The tasks list over the real tasks repository and cached directory, against the demo call centre
// of the node Connect test server, signed in as alice. The demo's ListQueues answers three tasks:
// two of the directory's queues and "q-night", which the directory does not know.
#include <gtest/gtest.h>

#include <QByteArray>

#include "client_supervisor/tasks/client_supervisor_tasks_list.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_tasks_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/vexo_client_interceptors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString listTasks = QStringLiteral("/vexo.v1alpha6.QueueService/ListQueues");
const QString listDirectoryQueues = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListQueues");
const QString unlisted = QStringLiteral("q-night");

ApiTestBench::Options asAlice() {
    const QByteArray credentials = QByteArrayLiteral("alice:alice-test-password").toBase64();
    return {.interceptors = {
                staticHeadersInterceptor({{QStringLiteral("authorization"),
                                           QStringLiteral("Basic ") + QString::fromLatin1(credentials)}})}};
}

const ClientSupervisorTaskRow *rowOf(const ClientSupervisorTasksListState &state, const QString &queueId) {
    for (const auto &row : state.rows) {
        if (row.summary().queueId() == queueId) return &row;
    }
    return nullptr;
}

class TasksListIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ApiTestBench::startServer(testing::ConnectTestServer::Options{.requestPathPrefix = {}, .demo = true});
    }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    TasksListIntegration() {
        dependencies.sessionGeneration = 1;
        dependencies.directory = directory;
        dependencies.directoryRepository = directory;
        dependencies.tasks = repository;
    }
    ~TasksListIntegration() override {
        bench.wait(repository->close()).ignore();
        bench.wait(directory->close()).ignore();
    }

    std::unique_ptr<ClientSupervisorTasksListController> controller() {
        return std::make_unique<ClientSupervisorTasksListController>(
            dependencies, [this](const VexoClientFailure &f) { reported.append(f.code()); }, pageState,
            cache);
    }
    bool loaded(const ClientSupervisorTasksListController &list) {
        return bench.runUntil([&list] { return !list.state().loading && !list.state().refreshing; });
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

TEST_F(TasksListIntegration, ATaskUnknownToTheDirectoryGetsItsTitleFromALaterDirectoryLoadWithoutANewFetch) {
    ASSERT_TRUE(bench.wait(directory->load(DirectoryLoadRequest())).value().isSuccess());
    auto list = controller();
    list->load().ignore();
    ASSERT_TRUE(loaded(*list));

    const auto &state = list->state();
    ASSERT_EQ(state.rows.size(), 3);
    EXPECT_FALSE(state.failure);
    EXPECT_TRUE(reported.isEmpty()) << reported.join(", ").toStdString();
    const auto *night = rowOf(state, unlisted);
    ASSERT_TRUE(night);
    EXPECT_EQ(night->title(), unlisted);
    EXPECT_EQ(night->phone(), QStringLiteral("—"));
    EXPECT_EQ(clientSupervisorTaskPlanPercentText(*night), QStringLiteral("100.0"));
    EXPECT_EQ(night->summary().strategy(), SupervisorTaskStrategy::random);
    for (const auto &row : state.rows) {
        if (row.summary().queueId() != unlisted) {
            EXPECT_NE(row.title(), row.summary().queueId());
        }
    }

    bench.setSteps(
        listDirectoryQueues,
        Json::array({{{"response",
                       {{"queues", {{"q-night", {{"title", "Ночная линия"}, {"extension", "5099"}}}}}}}}}));
    ASSERT_TRUE(bench
                    .wait(directory->load(
                        DirectoryLoadRequest({.resources = {{DirectoryResource::queues}},
                                              .ids = {{DirectoryResource::queues, {unlisted}}},
                                              .refreshPolicy = VexoClientRefreshPolicy::forceRefresh})))
                    .value()
                    .isSuccess());
    ASSERT_TRUE(bench.runUntil([&list] {
        const auto *row = rowOf(list->state(), unlisted);
        return row && row->title() == QStringLiteral("Ночная линия");
    }));
    EXPECT_EQ(rowOf(list->state(), unlisted)->phone(), QStringLiteral("5099"));
    EXPECT_EQ(bench.requests(listTasks).size(), 1u);
}

TEST_F(TasksListIntegration, AnUnavailableServerKeepsTheRowsAndIsReportedOnce) {
    auto list = controller();
    list->load().ignore();
    ASSERT_TRUE(loaded(*list));
    ASSERT_EQ(list->state().rows.size(), 3);

    bench.setSteps(
        listTasks,
        Json::array({{{"error", {{"code", "unavailable"}, {"message", "Сервер перезапускается."}}}}}));
    list->refresh().ignore();
    list->refresh().ignore();
    ASSERT_TRUE(loaded(*list));

    EXPECT_EQ(list->state().rows.size(), 3);
    ASSERT_TRUE(list->state().failure);
    EXPECT_EQ(list->state().failure->code(), QStringLiteral("supervisor.tasks.unavailable"));
    EXPECT_EQ(reported, QStringList{QStringLiteral("supervisor.tasks.unavailable")});
    EXPECT_EQ(bench.requests(listTasks).size(), 2u);
}

}  // namespace
}  // namespace vexo
