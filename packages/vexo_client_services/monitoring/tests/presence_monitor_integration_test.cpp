// The presence watch against the node Connect test server (h2c): the request, headers and
// updates, close aborting the stream, and recovery on a policy scaled to milliseconds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "vexo_client_services/monitoring/vexo_api_presence_gateway.h"
#include "vexo_client_services/monitoring/vexo_managed_presence_monitor.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString watchPresences = QStringLiteral("/vexo.v1alpha6.MonitorService/WatchPresences");

class PresenceMonitorIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    PresenceMonitorIntegration() {
        events = monitor.recoveryEvents().listen(
            [this](const PresenceRecoveryEvent &event) {
                log.append(clientEnumName(event.type()) + QStringLiteral(" %1").arg(event.attempt()));
            },
            nullptr, [this] { log.append(QStringLiteral("done")); });
    }

    ApiTestBench bench;
    VexoManagedPresenceMonitor monitor{
        std::make_shared<VexoApiPresenceGateway>(bench.transport()),
        bench.scheduler(),
        {.policy = PresenceRecoveryPolicy({.initialDelay = 10ms, .maxDelay = 200ms, .jitterRatio = 0.0})}};
    async::StreamSubscription events;
    QStringList log;
};

TEST_F(PresenceMonitorIntegration, AHeldStreamIsLiveAtItsHeadersAppliesUpdatesAndIsAbortedByClose) {
    bench.setSteps(
        watchPresences,
        Json::array({{{"stream",
                       Json::array({{{"pauseMs", 200}}, {{"message", {{"userId", "u1"}, {"presence", 4}}}}})},
                      {"end", "hold"}}}));
    auto lease = monitor.openLease();
    std::vector<PresenceSnapshot> published;
    auto snapshots =
        lease->snapshots().listen([&published](const PresenceSnapshot &s) { published.push_back(s); });
    lease->updateSelection(PresenceWatchSelection({.userIds = {" U1 ", "U2"}, .queueIds = {"Q-One"}}))
        .ignore();
    ASSERT_TRUE(bench.runUntil([&] { return lease->snapshot().live(); }));
    EXPECT_EQ(lease->snapshot().userPresence("u1"), VexoPresenceValue::unspecified);
    ASSERT_TRUE(bench.runUntil([&] { return lease->snapshot().changedUserId().has_value(); }));
    EXPECT_EQ(lease->snapshot().changedUserId(), QStringLiteral("u1"));
    EXPECT_EQ(lease->snapshot().userPresence("U1"), VexoPresenceValue::away);

    const Json request = bench.requests(watchPresences).at(0);
    EXPECT_EQ(request["request"]["userIds"], Json::array({"u1", "u2"}));
    EXPECT_EQ(request["request"]["queueIds"], Json::array({"Q-One"}));

    EXPECT_TRUE(bench.wait(monitor.close()).hasValue());
    ASSERT_TRUE(bench.runUntil([&] { return bench.requests(watchPresences).at(0)["aborted"] == true; }));
    EXPECT_EQ(log, (QStringList{"done"}));
}

TEST_F(PresenceMonitorIntegration, UnauthenticatedOnEveryAttemptEndsInExhaustedAfterFiveAttempts) {
    Json refusal = {{"stream", Json::array()},
                    {"end", {{"error", {{"code", "unauthenticated"}, {"message", "No."}}}}},
                    {"repeat", true}};
    bench.setSteps(watchPresences, Json::array({refusal}));
    auto lease = monitor.openLease();
    lease->updateSelection(PresenceWatchSelection({.userIds = {"u1"}})).ignore();
    ASSERT_TRUE(bench.runUntil([&] { return !log.isEmpty() && log.last().startsWith("exhausted"); }));
    EXPECT_EQ(log, (QStringList{"started 0", "attempt 1", "attempt 2", "attempt 3", "attempt 4", "attempt 5",
                                "exhausted 5"}));
    EXPECT_EQ(bench.requests(watchPresences).size(), 6u);
    EXPECT_TRUE(bench.wait(monitor.close()).hasValue());
}

}  // namespace
}  // namespace vexo
