// One outbound campaign's detail over the real outbound campaigns repository and cached directory,
// against the demo call centre of the node Connect test server, signed in as alice. The demo keeps
// its lists for the whole suite: each test works on a campaign of its own.
#include <gtest/gtest.h>

#include <QByteArray>

#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaign_detail.h"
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

const QString outboundService = QStringLiteral("/vexo.v1alpha6.OutboundService/");

QString campaignId(int n) {
    return QStringLiteral("0c0a0000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

ApiTestBench::Options asAlice() {
    const QByteArray credentials = QByteArrayLiteral("alice:alice-test-password").toBase64();
    return {.interceptors = {
                staticHeadersInterceptor({{QStringLiteral("authorization"),
                                           QStringLiteral("Basic ") + QString::fromLatin1(credentials)}})}};
}

class OutboundCampaignDetailIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ApiTestBench::startServer(testing::ConnectTestServer::Options{.requestPathPrefix = {}, .demo = true});
    }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    OutboundCampaignDetailIntegration() {
        dependencies.sessionGeneration = 1;
        dependencies.directory = directory;
        dependencies.directoryRepository = directory;
        dependencies.outboundCampaigns = repository;
    }
    ~OutboundCampaignDetailIntegration() override {
        bench.wait(repository->close()).ignore();
        bench.wait(directory->close()).ignore();
    }

    std::unique_ptr<ClientSupervisorOutboundCampaignDetailController> controller(int n) {
        return std::make_unique<ClientSupervisorOutboundCampaignDetailController>(
            campaignId(n), dependencies, [this](const VexoClientFailure &f) { reported.append(f.code()); },
            pageState, cache);
    }
    // The procedures the server was asked for, by name, in arrival order.
    QStringList procedures() const {
        QStringList out;
        for (const Json &entry : ApiTestBench::server().requestLog()) {
            const QString path = QString::fromStdString(entry.value("procedure", std::string()));
            if (path.startsWith(outboundService)) out.append(path.mid(outboundService.size()));
        }
        return out;
    }
    QStringList customerIds(const ClientSupervisorOutboundCampaignDetailController &detail) const {
        QStringList ids;
        for (const auto &row : detail.state().customerRows) ids.append(row.customer().customerId());
        ids.sort();
        return ids;
    }
    const ClientSupervisorOutboundCustomerRow *row(
        const ClientSupervisorOutboundCampaignDetailController &detail, const QString &id) const {
        for (const auto &row : detail.state().customerRows)
            if (row.customer().customerId() == id) return &row;
        return nullptr;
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

TEST_F(OutboundCampaignDetailIntegration, StartLoadsTheAgentsAndTheSummary) {
    ASSERT_TRUE(bench.wait(directory->load(DirectoryLoadRequest())).value().isSuccess());
    auto detail = controller(1);
    ASSERT_TRUE(bench.wait(detail->start()).isCompleted());
    const auto &state = detail->state();
    EXPECT_EQ(state.title, QStringLiteral("Весенняя акция"));
    EXPECT_EQ(state.campaignAvailability, ClientSupervisorOutboundCampaignAvailability::available);
    EXPECT_FALSE(state.agentRows.isEmpty());
    EXPECT_FALSE(state.queueId.isEmpty());
    EXPECT_NE(state.queueTitle, state.queueId) << "the queue's directory title";
    EXPECT_TRUE(state.taskLinkEnabled);
    EXPECT_TRUE(state.hasCampaignSummary);
    EXPECT_EQ(state.customersTotal, 300);
    EXPECT_EQ(state.active, std::optional(true));
    EXPECT_FALSE(state.agentsLoading);
    EXPECT_TRUE(reported.isEmpty()) << reported.join(", ").toStdString();

    ASSERT_TRUE(bench.wait(detail->selectTab(ClientSupervisorOutboundDetailTab::customers)).isCompleted());
    EXPECT_EQ(detail->state().customerRows.size(), 300);
}

TEST_F(OutboundCampaignDetailIntegration, SwitchingOnIsFollowedByTheAgentsAndTheListShowsIt) {
    auto detail = controller(3);
    ASSERT_TRUE(bench.wait(detail->start()).isCompleted());
    EXPECT_EQ(detail->state().active, std::optional(false));
    ApiTestBench::server().takeRequestLog();

    auto switched = bench.wait(detail->setActivity(true));
    ASSERT_TRUE(switched.isCompleted());
    EXPECT_TRUE(switched.value());
    ASSERT_TRUE(
        bench.runUntil([&] { return procedures().size() >= 2 && !detail->state().agentsRefreshing; }));
    EXPECT_EQ(procedures(), (QStringList{"SetActivity", "ListAgents"}));
    EXPECT_EQ(detail->state().active, std::optional(true));

    ASSERT_TRUE(bench.wait(detail->refresh()).isCompleted());
    const auto campaigns = bench.wait(repository->loadCampaigns()).value();
    ASSERT_TRUE(campaigns.isSuccess());
    const auto listed = campaigns.value().campaignsById().constFind(campaignId(3).toLower());
    ASSERT_NE(listed, campaigns.value().campaignsById().constEnd());
    EXPECT_TRUE(listed->active());
}

TEST_F(OutboundCampaignDetailIntegration, ImportsKeepOrReplaceExistingCustomersAndRemovalRemoves) {
    auto detail = controller(2);
    ASSERT_TRUE(bench.wait(detail->start()).isCompleted());
    ASSERT_TRUE(bench.wait(detail->selectTab(ClientSupervisorOutboundDetailTab::customers)).isCompleted());
    const QStringList before = customerIds(*detail);
    ASSERT_FALSE(before.isEmpty());
    const QString existing = before.first();

    const auto add = [&](const QString &name) {
        return QList{
            SupervisorOutboundCustomerAdd({.customerId = existing, .phone = "+79990000001", .name = name}),
            SupervisorOutboundCustomerAdd({.customerId = "new-1", .phone = "+79990000002"})};
    };
    const auto settled = [&] {
        return bench.runUntil([&] {
            return !detail->state().customersMutating && !detail->state().customersLoading &&
                   !detail->state().customersRefreshing && row(*detail, "new-1") != nullptr;
        });
    };
    ASSERT_TRUE(bench
                    .wait(detail->importCustomers(SupervisorOutboundCustomerConflictPolicy::ignore,
                                                  add(QStringLiteral("Новое имя"))))
                    .value());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(row(*detail, existing));
    EXPECT_NE(row(*detail, existing)->name(), QStringLiteral("Новое имя"));

    ASSERT_TRUE(bench
                    .wait(detail->importCustomers(SupervisorOutboundCustomerConflictPolicy::replace,
                                                  add(QStringLiteral("Новое имя"))))
                    .value());
    ASSERT_TRUE(bench.runUntil([&] {
        return !detail->state().customersRefreshing && row(*detail, existing) &&
               row(*detail, existing)->name() == QStringLiteral("Новое имя");
    }));
    EXPECT_EQ(detail->state().customerRows.size(), before.size() + 1);

    ASSERT_TRUE(bench.wait(detail->removeCustomers({existing, "new-1"})).value());
    ASSERT_TRUE(
        bench.runUntil([&] { return !detail->state().customersRefreshing && !row(*detail, "new-1"); }));
    EXPECT_EQ(customerIds(*detail).size(), before.size() - 1);
    EXPECT_FALSE(row(*detail, existing));
    EXPECT_TRUE(reported.isEmpty()) << reported.join(", ").toStdString();
}

}  // namespace
}  // namespace vexo
