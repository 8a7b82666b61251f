// The queue-waits watch against the node Connect test server (h2c), its recovery scaled to
// milliseconds: the request's canonical ids, counts arriving, a break that zeroes them and the
// retry after it, and close aborting the stream; the services session handing the monitor out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "vexo_client_services/monitoring/vexo_api_queue_waits_monitor.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/tests/test_token_source.h"
#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString watchQueueWaits = QStringLiteral("/vexo.v1alpha6.MonitorService/WatchQueueWaits");

Json waits(const char *queueId, int count) {
    return {{"message", {{"queueId", queueId}, {"count", count}}}};
}

class QueueWaitsMonitorIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    void TearDown() override { EXPECT_TRUE(bench.wait(monitor.close()).hasValue()); }

    ApiTestBench bench;
    VexoApiQueueWaitsMonitor monitor{
        bench.scheduler(), bench.transport(),
        VexoQueueWaitsRecoveryPolicy({.initialDelay = 20ms, .maxDelay = 200ms, .stablePeriod = 300ms})};
};

TEST_F(QueueWaitsMonitorIntegration, TheRequestCarriesTheCanonicalIdsAndCountsArrive) {
    bench.setSteps(watchQueueWaits,
                   Json::array({{{"stream", {waits(" Q1 ", 3), waits("q2", 1)}}, {"end", "hold"}}}));
    auto lease = monitor.openLease();
    lease->updateSelection(QueueWaitsSelection({QStringLiteral("q2"), QStringLiteral(" Q1 ")})).ignore();
    // Two messages: the second may arrive a turn after the first.
    ASSERT_TRUE(bench.runUntil([&] {
        return lease->waitingCount(QStringLiteral("q1")) == 3 &&
               lease->waitingCount(QStringLiteral("Q2")) == 1;
    }));
    EXPECT_TRUE(lease->snapshot().live());
    const Json logged = bench.requests(watchQueueWaits);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["fields"]["queueIds"], Json({"q1", "q2"}));
}

TEST_F(QueueWaitsMonitorIntegration, AnErrorAfterTwoCountsZeroesThemAndARetryFollows) {
    bench.setSteps(
        watchQueueWaits,
        Json::array({{{"stream", {waits("q1", 2), waits("q2", 5)}},
                      {"end", {{"error", {{"code", "unavailable"}, {"message", "Monitor restarting."}}}}}},
                     {{"stream", Json::array()}, {"end", "hold"}}}));
    auto lease = monitor.openLease();
    std::vector<QueueWaitsSnapshot> seen;
    auto subscription =
        lease->snapshots().listen([&seen](const QueueWaitsSnapshot &s) { seen.push_back(s); });
    lease->updateSelection(QueueWaitsSelection({QStringLiteral("q1"), QStringLiteral("q2")})).ignore();
    ASSERT_TRUE(bench.runUntil(
        [&] { return bench.requests(watchQueueWaits).size() == 2u && lease->snapshot().live(); }));

    std::vector<int> changed;
    std::optional<QueueWaitsSnapshot> broken;
    for (const QueueWaitsSnapshot &s : seen) {
        if (s.changedCount()) changed.push_back(*s.changedCount());
        if (s.failure() && !broken) broken = s;
    }
    EXPECT_EQ(changed, (std::vector<int>{2, 5}));
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->failure()->code(), "monitor.queue_waits_unavailable");
    EXPECT_EQ(broken->failure()->message(), "Monitor restarting.");
    EXPECT_EQ(broken->failure()->retryability(), VexoClientFailureRetryability::safe);
    EXPECT_TRUE(broken->connecting());
    EXPECT_EQ(lease->waitingCount(QStringLiteral("q1")), 0);
    EXPECT_EQ(lease->waitingCount(QStringLiteral("q2")), 0);
    EXPECT_EQ(lease->snapshot().recoveryAttempt(), 1);
}

TEST_F(QueueWaitsMonitorIntegration, ClosingTheMonitorAbortsTheStream) {
    bench.setSteps(watchQueueWaits, Json::array({{{"stream", Json::array()}, {"end", "hold"}}}));
    auto lease = monitor.openLease();
    lease->updateSelection(QueueWaitsSelection({QStringLiteral("q1")})).ignore();
    ASSERT_TRUE(bench.runUntil([&] { return bench.requests(watchQueueWaits).size() == 1u; }));
    EXPECT_TRUE(bench.wait(monitor.close()).hasValue());
    EXPECT_TRUE(bench.runUntil([&] { return bench.requests(watchQueueWaits)[0].value("aborted", false); }));
    EXPECT_EQ(bench.requests(watchQueueWaits).size(), 1u);
}

TEST_F(QueueWaitsMonitorIntegration, TheSessionHandsOutTheMonitorAndClosesIt) {
    auto opened = bench.wait(VexoClientServicesSession::open(
        bench.scheduler(), std::make_shared<testing::TestTokenSource>(),
        VexoApiSessionOptions(QUrl(bench.baseUrl()), VexoSessionGeneration(1)),
        [](std::shared_ptr<VexoClientServicesSession>) { return async::Future<void>::completed(); }));
    ASSERT_TRUE(opened.hasValue());
    const auto session = opened.value();
    const auto watch = session->queueWaitsMonitor();
    EXPECT_EQ(session->queueWaitsMonitor(), watch);
    EXPECT_NE(std::dynamic_pointer_cast<VexoApiQueueWaitsMonitor>(watch), nullptr);
    auto lease = watch->openLease();
    EXPECT_TRUE(bench.wait(session->close()).hasValue());
    EXPECT_THROW(watch->openLease(), StateError);
}

}  // namespace
}  // namespace vexo
