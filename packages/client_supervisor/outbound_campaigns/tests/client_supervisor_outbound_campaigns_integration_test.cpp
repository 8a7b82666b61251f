// The outbound campaign list over the real outbound campaigns repository and cached directory,
// against the demo call centre of the node Connect test server, signed in as alice.
#include <gtest/gtest.h>

#include <QByteArray>

#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaigns_list.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_outbound_campaigns_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/vexo_client_interceptors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString listCampaigns = QStringLiteral("/vexo.v1alpha6.OutboundService/ListCampaigns");
// The demo's campaign that the directory does not know.
const QString untitledCampaign = QStringLiteral("0c0a0000-0000-4000-8000-000000000009");

ApiTestBench::Options asAlice() {
    const QByteArray credentials = QByteArrayLiteral("alice:alice-test-password").toBase64();
    return {.interceptors = {
                staticHeadersInterceptor({{QStringLiteral("authorization"),
                                           QStringLiteral("Basic ") + QString::fromLatin1(credentials)}})}};
}

class OutboundCampaignsListIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ApiTestBench::startServer(testing::ConnectTestServer::Options{.requestPathPrefix = {}, .demo = true});
    }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    OutboundCampaignsListIntegration() {
        dependencies.sessionGeneration = 1;
        dependencies.directory = directory;
        dependencies.directoryRepository = directory;
        dependencies.outboundCampaigns = repository;
    }
    ~OutboundCampaignsListIntegration() override {
        bench.wait(repository->close()).ignore();
        bench.wait(directory->close()).ignore();
    }

    std::unique_ptr<ClientSupervisorOutboundCampaignsListController> controller() {
        return std::make_unique<ClientSupervisorOutboundCampaignsListController>(
            dependencies, [this](const VexoClientFailure &f) { reported.append(f.code()); }, pageState,
            cache);
    }
    bool loaded(const ClientSupervisorOutboundCampaignsListController &list) {
        return bench.runUntil([&list] { return !list.state().loading && !list.state().refreshing; });
    }

    ApiTestBench bench{asAlice()};
    std::shared_ptr<CachedDirectoryRepository> directory = CachedDirectoryRepository::forTransport(
        bench.scheduler(), DirectoryCachePolicy(), 15s, bench.transport());
    std::shared_ptr<VexoApiSupervisorOutboundCampaignsRepository> repository =
        std::make_shared<VexoApiSupervisorOutboundCampaignsRepository>(bench.scheduler(), bench.transport(),
                                                                       15s);
    ClientSupervisorDependencies dependencies;
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{bench.scheduler()};
    QStringList reported;
};

TEST_F(OutboundCampaignsListIntegration, TheDemosCampaignsShowWithDirectoryTitlesAndTheStartedCount) {
    ASSERT_TRUE(bench.wait(directory->load(DirectoryLoadRequest())).value().isSuccess());
    auto list = controller();
    list->start().ignore();
    ASSERT_TRUE(loaded(*list));

    const auto &state = list->state();
    ASSERT_EQ(state.rows.size(), 12);
    EXPECT_EQ(state.activeCampaigns, 7);
    EXPECT_FALSE(state.failure);
    // Started campaigns first, each group by title.
    EXPECT_TRUE(state.rows.first().summary().active());
    EXPECT_FALSE(state.rows.last().summary().active());
    QStringList titles;
    for (const auto &row : state.rows) titles.append(row.title());
    EXPECT_TRUE(titles.contains(QStringLiteral("Весенняя акция")));
    EXPECT_TRUE(titles.contains(untitledCampaign));
    for (const auto &row : state.rows) EXPECT_NE(row.taskTitle(), row.summary().queueId());
    EXPECT_TRUE(reported.isEmpty()) << reported.join(", ").toStdString();

    list->setSearch(QStringLiteral("  ОПРОС "));
    ASSERT_EQ(list->state().rows.size(), 1);
    EXPECT_EQ(list->state().rows[0].title(), QStringLiteral("Опрос качества"));
    EXPECT_EQ(list->state().activeCampaigns, 7);
}

TEST_F(OutboundCampaignsListIntegration, ASecondListOfTheSameSessionShowsTheCachedRowsWhileItRefreshes) {
    auto first = controller();
    first->start().ignore();
    ASSERT_TRUE(loaded(*first));
    first->dispose();

    auto second = controller();
    second->start().ignore();
    EXPECT_EQ(second->state().rows.size(), 12);
    EXPECT_TRUE(second->state().refreshing);
    EXPECT_FALSE(second->state().loading);
    ASSERT_TRUE(loaded(*second));
    EXPECT_EQ(bench.requests(listCampaigns).size(), 2u);
}

TEST_F(OutboundCampaignsListIntegration, AnUnavailableServerKeepsTheRowsAndIsReportedOnce) {
    auto list = controller();
    list->start().ignore();
    ASSERT_TRUE(loaded(*list));
    ASSERT_EQ(list->state().rows.size(), 12);

    bench.setSteps(
        listCampaigns,
        Json::array({{{"error", {{"code", "unavailable"}, {"message", "Сервер перезапускается."}}}}}));
    list->refresh().ignore();
    list->refresh().ignore();
    ASSERT_TRUE(loaded(*list));

    EXPECT_EQ(list->state().rows.size(), 12);
    ASSERT_TRUE(list->state().failure);
    EXPECT_EQ(list->state().failure->code(), QStringLiteral("supervisor.outbound.unavailable"));
    EXPECT_EQ(reported, QStringList{QStringLiteral("supervisor.outbound.unavailable")});
}

}  // namespace
}  // namespace vexo
