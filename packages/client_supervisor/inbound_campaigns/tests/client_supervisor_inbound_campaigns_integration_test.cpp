// The inbound campaign list over the real inbound campaigns repository, cached directory and
// queue-waits watch (its recovery scaled to milliseconds), against the demo call centre of the
// node Connect test server, signed in as alice.
#include <gtest/gtest.h>

#include <QByteArray>

#include "client_supervisor/inbound_campaigns/client_supervisor_inbound_campaigns_list.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/monitoring/vexo_api_queue_waits_monitor.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_inbound_campaigns_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/vexo_client_interceptors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString watchQueueWaits = QStringLiteral("/vexo.v1alpha6.MonitorService/WatchQueueWaits");

ApiTestBench::Options asAlice() {
    const QByteArray credentials = QByteArrayLiteral("alice:alice-test-password").toBase64();
    return {.interceptors = {
                staticHeadersInterceptor({{QStringLiteral("authorization"),
                                           QStringLiteral("Basic ") + QString::fromLatin1(credentials)}})}};
}

class InboundCampaignsListIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ApiTestBench::startServer(testing::ConnectTestServer::Options{.requestPathPrefix = {}, .demo = true});
    }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    InboundCampaignsListIntegration() {
        dependencies.sessionGeneration = 1;
        dependencies.directory = directory;
        dependencies.directoryRepository = directory;
        dependencies.inboundCampaigns = repository;
        dependencies.queueWaits = monitor;
    }
    ~InboundCampaignsListIntegration() override {
        bench.wait(monitor->close()).ignore();
        bench.wait(repository->close()).ignore();
        bench.wait(directory->close()).ignore();
    }

    std::unique_ptr<ClientSupervisorInboundCampaignsListController> controller() {
        return std::make_unique<ClientSupervisorInboundCampaignsListController>(
            dependencies, [this](const VexoClientFailure &f) { reported.append(f.code()); }, pageState,
            cache);
    }
    bool loaded(const ClientSupervisorInboundCampaignsListController &list) {
        return bench.runUntil([&list] { return !list.state().loading && !list.state().refreshing; });
    }
    static const ClientSupervisorInboundCampaignRow *titled(
        const ClientSupervisorInboundCampaignsListState &state, const QString &title) {
        for (const auto &row : state.rows) {
            if (row.titleText() == title) return &row;
        }
        return nullptr;
    }

    ApiTestBench bench{asAlice()};
    std::shared_ptr<CachedDirectoryRepository> directory = CachedDirectoryRepository::forTransport(
        bench.scheduler(), DirectoryCachePolicy(), 15s, bench.transport());
    std::shared_ptr<VexoApiSupervisorInboundCampaignsRepository> repository =
        std::make_shared<VexoApiSupervisorInboundCampaignsRepository>(bench.scheduler(), bench.transport(),
                                                                      15s);
    std::shared_ptr<VexoApiQueueWaitsMonitor> monitor = std::make_shared<VexoApiQueueWaitsMonitor>(
        bench.scheduler(), bench.transport(),
        VexoQueueWaitsRecoveryPolicy(
            {.maxAttempts = 4, .initialDelay = 10ms, .maxDelay = 40ms, .stablePeriod = 3s}));
    ClientSupervisorDependencies dependencies;
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{bench.scheduler()};
    QStringList reported;
};

TEST_F(InboundCampaignsListIntegration, TheDemosWaitingCallsReachBothCampaignsOfASharedQueue) {
    ASSERT_TRUE(bench.wait(directory->load(DirectoryLoadRequest())).value().isSuccess());
    auto list = controller();
    list->start().ignore();
    ASSERT_TRUE(loaded(*list));
    ASSERT_EQ(list->state().rows.size(), 8);

    const auto *hot = titled(list->state(), QStringLiteral("Горячая линия"));
    const auto *vip = titled(list->state(), QStringLiteral("Горячая линия: VIP"));
    const auto *callback = titled(list->state(), QStringLiteral("Обратный звонок"));
    ASSERT_TRUE(hot && vip && callback);
    ASSERT_TRUE(hot->waitingCalls());
    EXPECT_EQ(hot->waitingCalls(), vip->waitingCalls());
    EXPECT_EQ(callback->queueText(), QStringLiteral("Не указан"));
    EXPECT_FALSE(callback->waitingCalls());
    EXPECT_TRUE(titled(list->state(), QStringLiteral("Старая акция (архив)")));

    // The demo's second queue starts with two waiting calls.
    const auto shared = hot->waitingCalls();
    ASSERT_TRUE(bench.runUntil([&] { return shared->value() > 0 && !list->state().queueWaitsConnecting; }));
    const Json logged = bench.requests(watchQueueWaits);
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back()["fields"]["queueIds"].size(), 6u) << "every campaign's queue but the blank one";
    EXPECT_TRUE(reported.isEmpty()) << reported.join(", ").toStdString();
}

TEST_F(InboundCampaignsListIntegration,
       AWatchThatKeepsFailingBringsTheExhaustedStateAndARestartOpensAFreshStream) {
    Json failures = Json::array();
    for (int i = 0; i < 8; ++i)
        failures.push_back({{"error", {{"code", "unavailable"}, {"message", "Монитор перезапускается."}}}});
    bench.setSteps(watchQueueWaits, failures);
    auto list = controller();
    list->start().ignore();
    ASSERT_TRUE(loaded(*list));
    ASSERT_TRUE(bench.runUntil([&] { return list->state().queueWaitsRecoveryExhausted; }));
    EXPECT_EQ(bench.requests(watchQueueWaits).size(), 5u) << "the first stream and four retries";
    EXPECT_EQ(reported, QStringList{QStringLiteral("monitor.queue_waits_unavailable")});

    bench.setSteps(watchQueueWaits,
                   Json::array({{{"stream", Json::array({{{"message", {{"queueId", "x"}, {"count", 1}}}}})},
                                 {"end", "hold"}}}));
    list->restartQueueWaits();
    EXPECT_FALSE(list->state().queueWaitsRecoveryExhausted);
    EXPECT_TRUE(list->state().queueWaitsConnecting);
    ASSERT_TRUE(bench.runUntil([&] { return bench.requests(watchQueueWaits).size() == 6u; }));
    ASSERT_TRUE(bench.runUntil([&] { return !list->state().queueWaitsConnecting; }));
    EXPECT_FALSE(list->state().queueWaitsFailure);
}

}  // namespace
}  // namespace vexo
