// The group-number list and detail over the real group-numbers repository and cached directory,
// against the node Connect test server's demo call centre, signed in as alice. ListGroups and
// ListAgents are scripted per test: two group numbers, and agents answered for another queue.
#include <gtest/gtest.h>

#include <QByteArray>

#include "client_supervisor/group_numbers/client_supervisor_group_number_detail.h"
#include "client_supervisor/group_numbers/client_supervisor_group_numbers_list.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_group_numbers_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/vexo_client_interceptors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString listGroups = QStringLiteral("/vexo.v1alpha6.GroupService/ListGroups");
const QString listAgents = QStringLiteral("/vexo.v1alpha6.GroupService/ListAgents");

ApiTestBench::Options asAlice() {
    const QByteArray credentials = QByteArrayLiteral("alice:alice-test-password").toBase64();
    return {.interceptors = {
                staticHeadersInterceptor({{QStringLiteral("authorization"),
                                           QStringLiteral("Basic ") + QString::fromLatin1(credentials)}})}};
}

Json twoGroups() {
    return {{"response",
             {{"queues",
               {{"gn-sales",
                 {{"extension", "7001"},
                  {"callsReceived", 40},
                  {"agentsTotal", 3},
                  {"agentsActive", 2},
                  {"agentsPlanCompleted", 2},
                  {"callsSuccessful", 30}}},
                {"gn-night", {{"extension", "5099"}, {"callsLost", 4}}}}}}}};
}

class GroupNumbersIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ApiTestBench::startServer(testing::ConnectTestServer::Options{.requestPathPrefix = {}, .demo = true});
    }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    GroupNumbersIntegration() {
        dependencies.sessionGeneration = 1;
        dependencies.directory = directory;
        dependencies.directoryRepository = directory;
        dependencies.groupNumbers = repository;
    }
    ~GroupNumbersIntegration() override {
        bench.wait(repository->close()).ignore();
        bench.wait(directory->close()).ignore();
    }

    ApiTestBench bench{asAlice()};
    std::shared_ptr<CachedDirectoryRepository> directory = CachedDirectoryRepository::forTransport(
        bench.scheduler(), DirectoryCachePolicy(), 15s, bench.transport());
    std::shared_ptr<VexoApiSupervisorGroupNumbersRepository> repository =
        std::make_shared<VexoApiSupervisorGroupNumbersRepository>(bench.scheduler(), bench.transport(), 15s);
    ClientSupervisorDependencies dependencies;
    MemoryClientPageStateStore store;
    ClientPageSnapshotCache cache{bench.scheduler()};
    QStringList reported;
};

TEST_F(GroupNumbersIntegration, TheListShowsBothAndTheDetailWarnsOfAgentsForAnotherQueue) {
    bench.setSteps(listGroups, Json::array({twoGroups(), twoGroups()}));
    bench.setSteps(listAgents,
                   Json::array({{{"response",
                                  {{"queueId", "gn-other"},
                                   {"active", true},
                                   {"agents", {{"bob", {{"status", "AGENT_STATUS_ACTIVE"}}}}}}}}}));
    const auto report = [this](const VexoClientFailure &f) { reported.append(f.code()); };

    ClientSupervisorGroupNumbersListController list(dependencies, report, store, cache);
    list.load().ignore();
    ASSERT_TRUE(bench.runUntil([&list] { return list.state().hasSnapshot && !list.state().refreshing; }));
    ASSERT_EQ(list.state().rows.size(), 2);
    EXPECT_FALSE(list.state().failure);
    EXPECT_EQ(list.state().rows[0].summary().queueId(), QStringLiteral("gn-night"));
    EXPECT_EQ(list.state().rows[0].phone(), QStringLiteral("5099"));
    EXPECT_FALSE(list.state().rows[0].knownInDirectory());
    EXPECT_EQ(clientSupervisorGroupNumberPlanText(list.state().rows[1]), QStringLiteral("66.7"));
    EXPECT_EQ(bench.requests(listGroups).size(), 1u);

    ClientSupervisorGroupNumberDetailController detail(dependencies, report, store,
                                                       QStringLiteral("gn-sales"), cache);
    detail.load().ignore();
    // The list's entry makes the group known before any answer.
    EXPECT_EQ(detail.state().availability, ClientSupervisorGroupNumberAvailability::available);
    ASSERT_TRUE(bench.runUntil([&detail] { return !detail.state().loading && !detail.state().refreshing; }));

    const auto &state = detail.state();
    ASSERT_TRUE(state.agentsFailure);
    EXPECT_EQ(state.agentsFailure->code(),
              QStringLiteral("supervisor.group_numbers.queue_identity_mismatch"));
    EXPECT_FALSE(state.hasAgentsSnapshot);
    EXPECT_FALSE(state.groupsFailure);
    ASSERT_TRUE(state.summary);
    EXPECT_EQ(state.summary->callsReceived(), 40);
    EXPECT_FALSE(state.updatedAt);
    EXPECT_FALSE(cache.read<ClientSupervisorGroupNumberDetailCacheSnapshot>(
        clientSupervisorGroupNumberDetailSnapshotKey(QStringLiteral("gn-sales"), 1)));
    EXPECT_EQ(reported, QStringList{QStringLiteral("supervisor.group_numbers.queue_identity_mismatch")});
    EXPECT_EQ(bench.requests(listGroups).size(), 2u);
    EXPECT_EQ(bench.requests(listAgents).size(), 1u);
}

TEST_F(GroupNumbersIntegration, TheDemoAnswersTheGroupNumbersOfItsQueues) {
    ASSERT_TRUE(bench.wait(directory->load(DirectoryLoadRequest())).value().isSuccess());
    ClientSupervisorGroupNumbersListController list(dependencies, {}, store, cache);
    list.load().ignore();
    ASSERT_TRUE(bench.runUntil([&list] { return list.state().hasSnapshot && !list.state().refreshing; }));
    const auto &rows = list.state().rows;
    ASSERT_GE(rows.size(), 3);
    const auto unknown =
        std::count_if(rows.begin(), rows.end(), [](const auto &row) { return !row.knownInDirectory(); });
    EXPECT_EQ(unknown, 1);

    // The first demo group has fifteen agents with names from the directory.
    const QString busiest = std::max_element(rows.begin(), rows.end(),
                                             [](const auto &a, const auto &b) {
                                                 return a.summary().agentsTotal() < b.summary().agentsTotal();
                                             })
                                ->summary()
                                .queueId();
    ClientSupervisorGroupNumberDetailController detail(dependencies, {}, store, busiest, cache);
    detail.load().ignore();
    ASSERT_TRUE(
        bench.runUntil([&detail] { return detail.state().hasAgentsSnapshot && !detail.state().refreshing; }));
    EXPECT_EQ(detail.state().rows.size(), 15);
    EXPECT_TRUE(detail.state().taskLinkEnabled);
    EXPECT_FALSE(detail.state().agentsFailure);
    EXPECT_TRUE(detail.state().updatedAt);
}

}  // namespace
}  // namespace vexo
