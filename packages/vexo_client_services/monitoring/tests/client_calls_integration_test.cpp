// The client calls watch and the active-calls repository against the node Connect test server
// (h2c), with the recovery policy scaled to milliseconds: the request, the events, liveness,
// recovery with its stream epoch, a malformed call, close, and the active-calls sort.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "vexo_client_services/monitoring/vexo_api_client_calls_gateway.h"
#include "vexo_client_services/monitoring/vexo_api_monitor_calls_repository.h"
#include "vexo_client_services/monitoring/vexo_managed_client_calls_monitor.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/tests/test_token_source.h"
#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString watchCalls = QStringLiteral("/vexo.v1alpha6.MonitorService/WatchCalls");
const QString listCalls = QStringLiteral("/vexo.v1alpha6.MonitorService/ListUserActiveCalls");

// A few text fields of an event, to compare whole sequences.
QString lineOf(const ClientCallsMonitorEvent &event) {
    return std::visit(
        [](const auto &e) -> QString {
            using E = std::decay_t<decltype(e)>;
            QString line = QStringLiteral("e%1 %2 ").arg(e.streamEpoch).arg(e.userId);
            if constexpr (std::is_same_v<E, ClientCallsMonitorPresenceEvent>) {
                return line + QStringLiteral("presence ") + clientEnumName(e.presence);
            } else if constexpr (std::is_same_v<E, ClientCallsMonitorEndedCallEvent>) {
                return line + QStringLiteral("ended ") + e.callId;
            } else {
                return line + QStringLiteral("active ") + e.call.callId();
            }
        },
        event);
}

class ClientCallsIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    std::shared_ptr<ClientCallsMonitorLease> watch(const QStringList &userIds) {
        auto lease = monitor.openLease();
        events = lease->events().listen([this](const ClientCallsMonitorEvent &e) { received.push_back(e); },
                                        nullptr, [this] { eventsDone = true; });
        snapshots = lease->snapshots().listen(nullptr, nullptr, [this] { snapshotsDone = true; });
        lease->updateSelection(ClientCallsWatchSelection(userIds)).ignore();
        return lease;
    }
    QStringList lines() const {
        QStringList out;
        for (const auto &event : received) out.append(lineOf(event));
        return out;
    }

    ApiTestBench bench;
    VexoManagedClientCallsMonitor monitor{
        std::make_shared<VexoApiClientCallsGateway>(bench.transport()), bench.scheduler(),
        VexoClientCallsRecoveryPolicy(
            {.initialDelay = 10ms, .maxDelay = 200ms, .stablePeriod = 300ms, .headersDeadline = 1s})};
    async::StreamSubscription events;
    async::StreamSubscription snapshots;
    std::vector<ClientCallsMonitorEvent> received;
    bool eventsDone = false;
    bool snapshotsDone = false;
};

TEST_F(ClientCallsIntegration, TheStreamAsksLowerCasedIdsGoesLiveAtItsHeadersAndMapsEveryEvent) {
    const Json messages = Json::array({
        {{"message", {{"userId", "U1"}, {"presence", 3}}}},
        {{"message",
          {{"userId", "u1"},
           {"activeCall",
            {{"callId", " c1 "},
             {"phone", "+100"},
             {"inbound", true},
             {"queueId", "q1"},
             {"inboundId", "in1"},
             {"customerId", "k1"},
             {"created", "2024-01-02T03:04:05.000006Z"},
             {"answered", "2024-01-02T03:04:10Z"}}}}}},
        {{"message",
          {{"userId", "u2"}, {"activeCall", {{"callId", "c2"}, {"userId", "u7"}, {"outboundId", "out1"}}}}}},
        {{"message", {{"userId", "u9"}, {"presence", 2}}}},
        {{"message", {{"userId", "u2"}, {"endedCallId", "  "}}}},
        {{"message", {{"userId", "u2"}, {"endedCallId", "c2"}}}},
    });
    bench.setSteps(watchCalls, Json::array({{{"stream", Json::array({{{"pauseMs", 1300}}})}, {"end", "hold"}},
                                            {{"stream", messages}, {"end", "hold"}}}));
    // The first stream holds without events past the scaled headers deadline: its headers keep it live.
    auto lease = watch({" U1 ", "u2", "u1"});
    ASSERT_TRUE(bench.runUntil([&] { return lease->snapshot().live(); }));
    EXPECT_EQ(bench.requests(watchCalls).at(0)["request"]["userIds"], Json::array({"u1", "u2"}));
    bench.runUntil([] { return false; }, 1400ms);
    EXPECT_TRUE(lease->snapshot().live());
    EXPECT_FALSE(lease->snapshot().failure().has_value());
    EXPECT_EQ(bench.requests(watchCalls).size(), 1u);

    lease->updateSelection(ClientCallsWatchSelection({"u1", "U2", "u3"})).ignore();
    ASSERT_TRUE(bench.runUntil([&] { return received.size() >= 4; }));
    bench.runUntil([] { return false; }, 100ms);
    EXPECT_EQ(bench.requests(watchCalls).at(1)["request"]["userIds"], Json::array({"u1", "u2", "u3"}));
    EXPECT_EQ(lines(),
              (QStringList{"e2 U1 presence busy", "e2 u1 active c1", "e2 u2 active c2", "e2 u2 ended c2"}));
    const ClientMonitoredCall &first = std::get<ClientCallsMonitorActiveCallEvent>(received.at(1)).call;
    EXPECT_EQ(first.callId(), QStringLiteral("c1"));
    EXPECT_TRUE(first.inbound());
    EXPECT_EQ(first.party(), ClientMonitoredParty::phone("+100"));
    EXPECT_EQ(first.queueId(), QStringLiteral("q1"));
    EXPECT_EQ(first.campaign(), ClientMonitoredCampaign::inbound("in1"));
    EXPECT_EQ(first.customerId(), QStringLiteral("k1"));
    EXPECT_EQ(first.createdAt(), DateTime::fromMicrosecondsSinceEpoch(1'704'164'645'000'006, true));
    EXPECT_EQ(first.answeredAt(), DateTime::fromMicrosecondsSinceEpoch(1'704'164'650'000'000, true));
    const ClientMonitoredCall &second = std::get<ClientCallsMonitorActiveCallEvent>(received.at(2)).call;
    EXPECT_FALSE(second.inbound());
    EXPECT_EQ(second.party(), ClientMonitoredParty::user("u7"));
    EXPECT_EQ(second.campaign(), ClientMonitoredCampaign::outbound("out1"));
    EXPECT_EQ(second.queueId(), std::nullopt);
    EXPECT_EQ(second.createdAt(), std::nullopt);

    // Closing the monitor aborts the held stream and ends both of the lease's streams.
    EXPECT_TRUE(bench.wait(monitor.close()).hasValue());
    ASSERT_TRUE(bench.runUntil([&] { return bench.requests(watchCalls).at(1)["aborted"] == true; }));
    EXPECT_TRUE(eventsDone);
    EXPECT_TRUE(snapshotsDone);
}

TEST_F(ClientCallsIntegration, UnavailableAfterTwoEventsIsRetriedOnANewStreamEpoch) {
    const Json twoThenDown = {
        {"stream", Json::array({{{"message", {{"userId", "u1"}, {"presence", 3}}}},
                                {{"message", {{"userId", "u1"}, {"endedCallId", "c0"}}}}})},
        {"end", {{"error", {{"code", "unavailable"}, {"message", "Going down."}}}}}};
    const Json thenOne = {{"stream", Json::array({{{"message", {{"userId", "u1"}, {"presence", 4}}}}})},
                          {"end", "hold"}};
    bench.setSteps(watchCalls, Json::array({twoThenDown, thenOne}));
    auto lease = watch({"u1"});
    ASSERT_TRUE(bench.runUntil([&] { return received.size() >= 3; }));
    EXPECT_EQ(lines(), (QStringList{"e1 u1 presence busy", "e1 u1 ended c0", "e2 u1 presence away"}));
    EXPECT_EQ(bench.requests(watchCalls).size(), 2u);
    EXPECT_EQ(lease->snapshot().streamEpoch(), 2);
    EXPECT_TRUE(lease->snapshot().live());
    EXPECT_TRUE(bench.wait(monitor.close()).hasValue());
}

TEST_F(ClientCallsIntegration, AnActiveCallWithoutIdStopsTheWatchWithoutRetry) {
    bench.setSteps(
        watchCalls,
        Json::array(
            {{{"stream", Json::array({{{"message", {{"userId", "u1"}, {"activeCall", {{"callId", ""}}}}}}})},
              {"end", "hold"},
              {"repeat", true}}}));
    auto lease = watch({"u1"});
    ASSERT_TRUE(bench.runUntil([&] { return lease->snapshot().failure().has_value(); }));
    EXPECT_EQ(lease->snapshot().failure()->code(), QStringLiteral("monitor.calls_unexpected"));
    EXPECT_FALSE(lease->snapshot().connecting());
    EXPECT_TRUE(lease->snapshot().interrupted());
    bench.runUntil([] { return false; }, 300ms);
    EXPECT_EQ(bench.requests(watchCalls).size(), 1u);
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(bench.wait(monitor.close()).hasValue());
}

TEST_F(ClientCallsIntegration, ActiveCallsComeSortedByCreatedTimeWithoutTimeLastAndTiesByCallId) {
    VexoApiMonitorCallsRepository repository(bench.scheduler(), bench.transport(), 15s);
    auto blank = bench.wait(repository.listUserActiveCalls(QStringLiteral("   ")));
    ASSERT_TRUE(blank.value().isFailure());
    EXPECT_EQ(blank.value().failure().code(), QStringLiteral("monitor.invalid_user_id"));
    EXPECT_TRUE(bench.requests(listCalls).empty());

    const Json calls = Json::array({
        {{"callId", "c-none-b"}},
        {{"callId", "c-late"}, {"created", "2024-01-02T03:00:02Z"}},
        {{"callId", "c-tie-b"}, {"created", "2024-01-02T03:00:01Z"}},
        {{"callId", "c-none-a"}},
        {{"callId", "c-tie-a"}, {"created", "2024-01-02T03:00:01Z"}},
        {{"callId", "c-early"}, {"created", "2024-01-02T03:00:00.5Z"}},
    });
    bench.setSteps(listCalls, Json::array({{{"response", {{"calls", calls}}}}}));
    auto listed = bench.wait(repository.listUserActiveCalls(QStringLiteral(" U1 ")));
    ASSERT_TRUE(listed.value().isSuccess());
    QStringList order;
    for (const ClientMonitoredCall &call : listed.value().value()) order.append(call.callId());
    EXPECT_EQ(order, (QStringList{"c-early", "c-tie-a", "c-tie-b", "c-late", "c-none-a", "c-none-b"}));
    EXPECT_EQ(bench.requests(listCalls).at(0)["request"]["userId"], "U1");
    EXPECT_TRUE(bench.wait(repository.close()).hasValue());
}

TEST_F(ClientCallsIntegration, ASessionHandsOutTheCallsMonitorAndTheActiveCallsRepositoryAndClosesThem) {
    auto opened = bench.wait(VexoClientServicesSession::open(
        bench.scheduler(), std::make_shared<testing::TestTokenSource>(),
        VexoApiSessionOptions(QUrl(bench.baseUrl()), VexoSessionGeneration(1)),
        [](std::shared_ptr<VexoClientServicesSession>) { return async::Future<void>::completed(); }));
    ASSERT_TRUE(opened.hasValue());
    const auto session = opened.value();
    const auto repository =
        session->resourceAs<VexoApiMonitorCallsRepository>(VexoClientServicesSlot::monitorCallsRepository);
    const auto calls =
        session->resourceAs<VexoManagedClientCallsMonitor>(VexoClientServicesSlot::clientCallsMonitor);
    EXPECT_EQ(session->monitorCallsRepository(), repository);
    EXPECT_EQ(session->clientCallsMonitor(), calls);

    bench.setSteps(listCalls, Json::array({{{"response", {{"calls", Json::array({{{"callId", "c1"}}})}}}}}));
    auto listed = bench.wait(repository->listUserActiveCalls(QStringLiteral("u1")));
    ASSERT_TRUE(listed.value().isSuccess());
    EXPECT_EQ(listed.value().value().size(), 1);

    bench.setSteps(watchCalls, Json::array({{{"stream", Json::array()}, {"end", "hold"}}}));
    auto lease = calls->openLease();
    lease->updateSelection(ClientCallsWatchSelection({"u1"})).ignore();
    ASSERT_TRUE(bench.runUntil([&] { return lease->snapshot().live(); }));
    EXPECT_TRUE(bench.wait(session->close()).hasValue());
    ASSERT_TRUE(bench.runUntil([&] { return bench.requests(watchCalls).at(0)["aborted"] == true; }));
    EXPECT_THROW(calls->openLease(), StateError);
    auto after = bench.wait(repository->listUserActiveCalls(QStringLiteral("u1")));
    EXPECT_EQ(after.value().failure().code(), QStringLiteral("monitor.closed"));
}

}  // namespace
}  // namespace vexo
