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

TEST_F(PresenceMonitorIntegration, UpdateSelectionAbortsTheOldStreamAndOpensTheNewOne) {
    const Json held = {{"stream", Json::array()}, {"end", "hold"}, {"repeat", true}};
    bench.setSteps(watchPresences, Json::array({held}));
    auto lease = monitor.openLease();
    lease->updateSelection(PresenceWatchSelection({.userIds = {"u1"}})).ignore();
    ASSERT_TRUE(bench.runUntil([&] { return lease->snapshot().live(); }));

    EXPECT_TRUE(
        bench.wait(lease->updateSelection(PresenceWatchSelection({.userIds = {"u2"}, .queueIds = {"q1"}})))
            .hasValue());
    ASSERT_TRUE(bench.runUntil([&] {
        const Json requests = bench.requests(watchPresences);
        return requests.size() == 2 && requests[0]["aborted"] == true && lease->snapshot().live();
    }));
    const Json requests = bench.requests(watchPresences);
    EXPECT_EQ(requests[0]["request"]["userIds"], Json::array({"u1"}));
    EXPECT_EQ(requests[1]["request"]["userIds"], Json::array({"u2"}));
    EXPECT_EQ(requests[1]["request"]["queueIds"], Json::array({"q1"}));
    EXPECT_EQ(requests[1]["aborted"], false);
    EXPECT_EQ(lease->snapshot().selection(), PresenceWatchSelection({.userIds = {"u2"}, .queueIds = {"q1"}}));
    // A replaced selection is no failure: nothing to recover from.
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
    EXPECT_TRUE(bench.wait(monitor.close()).hasValue());
}

TEST_F(PresenceMonitorIntegration, UnavailableThreeTimesThenAHeldStreamRecoversAtTheFirstUpdate) {
    const Json unavailable = {{"stream", Json::array()},
                              {"end", {{"error", {{"code", "unavailable"}, {"message", "Restarting."}}}}}};
    // Every stream has its headers at once, the refused ones too, and the update comes well after
    // the held stream's: only the update ends the recovery.
    const Json held = {
        {"stream", Json::array({{{"pauseMs", 300}}, {{"message", {{"userId", "u1"}, {"presence", 2}}}}})},
        {"end", "hold"}};
    bench.setSteps(watchPresences, Json::array({unavailable, unavailable, unavailable, held}));
    auto lease = monitor.openLease();
    auto snapshots = lease->snapshots().listen([this](const PresenceSnapshot &s) {
        if (s.changedUserId())
            log.append(QStringLiteral("update ") + *s.changedUserId());
        else if (s.live())
            log.append(QStringLiteral("live"));
    });
    lease->updateSelection(PresenceWatchSelection({.userIds = {"u1"}})).ignore();
    ASSERT_TRUE(bench.runUntil([&] { return log.contains(QStringLiteral("update u1")); }));
    EXPECT_EQ(log, (QStringList{"live", "started 0", "attempt 1", "live", "attempt 2", "live", "attempt 3",
                                "live", "recovered 3", "update u1"}));
    EXPECT_EQ(lease->snapshot().userPresence("u1"), VexoPresenceValue::available);
    EXPECT_EQ(bench.requests(watchPresences).size(), 4u);
    EXPECT_TRUE(bench.wait(monitor.close()).hasValue());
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
