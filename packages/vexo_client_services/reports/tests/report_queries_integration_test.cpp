// The report queries against the node Connect test server (h2c): the LogCalls2 and LogStatuses
// requests as the server receives them, a record covering every choice and unknown numbers,
// capped streams, failures over the wire, and aborts by the subscription and by close.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/reports/tests/report_test_rig.h"
#include "vexo_client_services/reports/vexo_api_call_history_v2_repository.h"
#include "vexo_client_services/reports/vexo_api_supervisor_call_history_repository.h"
#include "vexo_client_services/reports/vexo_api_supervisor_status_history_repository.h"
#include "vexo_client_services/reports/vexo_call_history_v2_service.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/tests/test_token_source.h"
#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {
namespace {

using namespace reports_test;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;
using Log = ResultLog<CallHistoryV2Chunk>;

Json callsMessage(int count, int firstId) {
    Json calls = Json::array();
    for (int i = 0; i < count; ++i) calls.push_back({{"id", std::to_string(firstId + i)}});
    return {{"message", {{"calls", calls}}}};
}

class ReportQueriesIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    ~ReportQueriesIntegration() override {
        bench.wait(calls->close()).ignore();
        bench.wait(statuses->close()).ignore();
    }

    CallHistoryV2Filter callFilter() const {
        return CallHistoryV2Filter(
            {.from = DateTime::utc(2026, 3, 1, 8), .to = DateTime::utc(2026, 3, 2, 8)});
    }
    SupervisorStatusHistoryFilter statusFilter(QStringList ids = {"u1"}) const {
        return SupervisorStatusHistoryFilter(DateTime::utc(2026, 3, 1), DateTime::utc(2026, 3, 2), ids);
    }
    bool aborted(const QString &path) {
        return bench.runUntil([&] {
            const Json log = bench.requests(path);
            return !log.empty() && log.at(0)["aborted"] == true;
        });
    }

    ApiTestBench bench;
    std::shared_ptr<VexoApiCallHistoryV2Repository> calls = std::make_shared<VexoApiCallHistoryV2Repository>(
        bench.scheduler(), bench.transport(), QUrl(bench.baseUrl()), 120s);
    std::shared_ptr<VexoApiSupervisorStatusHistoryRepository> statuses =
        std::make_shared<VexoApiSupervisorStatusHistoryRepository>(bench.scheduler(), bench.transport(),
                                                                   120s);
};

TEST_F(ReportQueriesIntegration, TheLogCalls2RequestCarriesTheWholeFilter) {
    const QString inbound = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    const QString outbound = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    const CallHistoryV2Filter filter(
        {.from = DateTime::local(2026, 3, 1, 8),
         .to = DateTime::local(2026, 3, 2, 8),
         .inboundIds = {inbound},
         .outboundIds = {outbound},
         .queueIds = {QStringLiteral("q2"), QStringLiteral("q1")},
         .phone = QStringLiteral("9001234567"),
         .timeRange = CallHistoryV2TimeRange(9 * 60 + 30, 1440),
         .callType = CallHistoryV2CallType::transferred,
         .userIds = {QStringLiteral("u1")},
         .hangups = {CallHistoryV2Hangup::transferred, CallHistoryV2Hangup::canceled,
                     CallHistoryV2Hangup::rejected, CallHistoryV2Hangup::system}});
    Log log;
    auto query = calls->open(filter);
    log.listenTo(query->results());
    ASSERT_TRUE(bench.runUntil([&] { return log.done; }));
    EXPECT_EQ(log.events, QStringList{"done"});
    const Json request = bench.requests(logCalls2Path).at(0)["fields"];
    // Local times go out in UTC.
    EXPECT_EQ(request["startTime"],
              DateTime::local(2026, 3, 1, 8).toUtc().toQDateTime().toString(Qt::ISODate).toStdString());
    EXPECT_EQ(request["timeRange"]["startTime"], Json({{"hours", 9}, {"minutes", 30}}));
    EXPECT_EQ(request["timeRange"]["endTime"], Json({{"hours", 24}, {"minutes", 0}}));
    EXPECT_EQ(request["inboundIds"], Json::array({inbound.toStdString()}));
    EXPECT_EQ(request["outboundIds"], Json::array({outbound.toStdString()}));
    EXPECT_EQ(request["queueIds"], Json::array({"q2", "q1"}));
    EXPECT_EQ(request["ivrIds"], Json::array());
    EXPECT_EQ(request["phone"], "9001234567");
    EXPECT_EQ(request["userIds"], Json::array({"u1"}));
    EXPECT_EQ(request["callType"], 4);
    EXPECT_EQ(request["hangups"], Json::array({3, 4, 5, 6}));
    EXPECT_EQ(request["limit"], 5000);
}

TEST_F(ReportQueriesIntegration, ARecordCoveringEveryChoiceMapsFromTheWire) {
    bench.setSteps(
        logCalls2Path,
        Json::array(
            {{{"stream",
               Json::array(
                   {{{"message",
                      {{"calls",
                        Json::array({{{"id", "42"},
                                      {"gateway", 7},
                                      {"userId", "u1"},
                                      {"otherExternal", "+7900"},
                                      {"queue", {{"queueId", "q1"}, {"isGroup", true}, {"status", 3}}},
                                      {"inboundId", "in-1"},
                                      {"ivr", {{"menuId", "m"}}},
                                      {"hangup", 12},
                                      {"created", "2026-03-01T08:00:00Z"},
                                      {"transferred", "2026-03-01T08:00:05Z"},
                                      {"holdDuration", "1.5s"},
                                      {"hasRecord", true},
                                      {"callId", "c42"},
                                      {"parentCallId", "c41"}}})}}}}})},
              {"end", "ok"}}}));
    std::optional<CallHistoryV2Record> record;
    auto query = calls->open(callFilter());
    bool done = false;
    auto subscription = query->results().listen(
        [&](const VexoClientResult<CallHistoryV2Chunk> &result) {
            if (result.isSuccess() && !result.value().records.isEmpty())
                record = result.value().records.at(0);
        },
        nullptr, [&] { done = true; });
    ASSERT_TRUE(bench.runUntil([&] { return done; }));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->id(), "42");
    EXPECT_EQ(record->gateway(), CallHistoryV2Gateway::unknown);
    EXPECT_EQ(record->localParty(), (CallHistoryV2Party{CallHistoryV2PartyKind::user, "u1"}));
    EXPECT_EQ(record->peerParty(), (CallHistoryV2Party{CallHistoryV2PartyKind::external, "+7900"}));
    EXPECT_EQ(record->queue(), (CallHistoryV2Queue{"q1", CallHistoryV2QueueStatus::short_}));
    EXPECT_EQ(record->campaign(), (CallHistoryV2Campaign{CallHistoryV2CampaignKind::inbound, "in-1"}));
    EXPECT_EQ(record->ivr(), (CallHistoryV2Ivr{"m", "", ""}));
    EXPECT_EQ(record->hangup(), CallHistoryV2Hangup::unknown);
    EXPECT_EQ(record->createdAt(), std::optional(DateTime::utc(2026, 3, 1, 8)));
    EXPECT_EQ(record->transferredAt(), std::optional(DateTime::utc(2026, 3, 1, 8, 0, 5)));
    EXPECT_FALSE(record->answeredAt());
    EXPECT_EQ(record->holdDuration(), std::optional<Duration>(1500ms));
    EXPECT_TRUE(record->hasRecord());
    EXPECT_EQ(record->parentCallId(), "c41");
}

TEST_F(ReportQueriesIntegration, ThreeThousandAndThreeThousandOverTheWireLoad5000) {
    bench.setSteps(logCalls2Path,
                   Json::array({{{"stream", Json::array({callsMessage(3000, 1), callsMessage(3000, 3001)})},
                                 {"end", "hold"}}}));
    VexoCallHistoryV2Service service(calls, 5000, [this] { return bench.scheduler().now(); });
    std::vector<int> progress;
    auto loaded = bench.wait(service.load(callFilter(), [&](const CallHistoryV2Chunk &chunk) {
        progress.push_back(static_cast<int>(chunk.records.size()));
    }));
    ASSERT_TRUE(loaded.hasValue());
    ASSERT_TRUE(loaded.value().isSuccess());
    EXPECT_EQ(loaded.value().value().records().size(), 5000);
    EXPECT_TRUE(loaded.value().value().reachedClientLimit());
    EXPECT_TRUE(loaded.value().value().reachedResponseLimit());
    EXPECT_EQ(progress, (std::vector<int>{3000, 2000}));
    // The held stream is let go once the cap is reached.
    EXPECT_TRUE(aborted(logCalls2Path));
}

TEST_F(ReportQueriesIntegration, AServerErrorAfterOneChunkFailsTheQuerySafely) {
    bench.setSteps(logCalls2Path,
                   Json::array({{{"stream", Json::array({callsMessage(2, 1)})},
                                 {"end", {{"error", {{"code", "unavailable"}, {"message", "gone"}}}}}}}));
    Log log;
    auto query = calls->open(callFilter());
    log.listenTo(query->results());
    ASSERT_TRUE(bench.runUntil([&] { return log.done; }));
    EXPECT_EQ(log.events, (QStringList{"chunk 2", "failure call_history_v2.unavailable", "done"}));
    EXPECT_EQ(log.failures.at(0).message(), "The call history request failed.");
    EXPECT_EQ(log.failures.at(0).retryability(), VexoClientFailureRetryability::safe);
}

TEST_F(ReportQueriesIntegration, ACancelledSubscriptionAndARepositoryCloseAbortTheirCalls) {
    bench.setSteps(logCalls2Path, Json::array({{{"hold", true}}}));
    Log log;
    auto query = calls->open(callFilter());
    log.listenTo(query->results());
    ASSERT_TRUE(bench.runUntil([&] { return bench.requests(logCalls2Path).size() == 1; }));
    log.subscription.cancel().ignore();
    EXPECT_TRUE(aborted(logCalls2Path));

    bench.setSteps(logStatusesPath, Json::array({{{"hold", true}}}));
    ResultLog<SupervisorStatusHistoryChunk> held;
    auto statusQuery = statuses->open(statusFilter());
    held.listenTo(statusQuery->results());
    ASSERT_TRUE(bench.runUntil([&] { return bench.requests(logStatusesPath).size() == 1; }));
    // The close completes while the server still holds the stream: our cancellation does not wait
    // for the server to let go.
    auto closed = bench.wait(statuses->close());
    EXPECT_TRUE(closed.hasValue());
    EXPECT_EQ(held.events, QStringList{"done"});
    EXPECT_TRUE(aborted(logStatusesPath));
}

TEST_F(ReportQueriesIntegration, TheLogStatusesRequestAndItsFailures) {
    const SupervisorStatusHistoryFilter filter(
        DateTime::utc(2026, 3, 1), DateTime::utc(2026, 3, 2), {"u2", " U1 "},
        {OperatorWorkStatus::notDisturb, OperatorWorkStatus::available});
    bench.setSteps(
        logStatusesPath,
        Json::array({{{"stream", Json::array({{{"message",
                                                {{"statuses", Json::array({{{"userId", "U1"},
                                                                            {"status", 3},
                                                                            {"comment", " lunch "},
                                                                            {"duration", "60s"}}})}}}}})},
                      {"end", {{"error", {{"code", "internal"}, {"message", ""}}}}}}}));
    ResultLog<SupervisorStatusHistoryChunk> log;
    auto query = statuses->open(filter);
    log.listenTo(query->results());
    ASSERT_TRUE(bench.runUntil([&] { return log.done; }));
    EXPECT_EQ(log.events, (QStringList{"chunk 1", "failure supervisor.status_history.internal", "done"}));
    // A status error without a message: the failure takes the error's text.
    EXPECT_FALSE(log.failures.at(0).message().isEmpty());
    EXPECT_EQ(log.failures.at(0).message(), log.failures.at(0).causeText());

    const Json request = bench.requests(logStatusesPath).at(0)["fields"];
    EXPECT_EQ(request["startTime"], "2026-03-01T00:00:00Z");
    EXPECT_EQ(request["endTime"], "2026-03-02T00:00:00Z");
    EXPECT_EQ(request["userIds"], Json::array({"u2", "U1"}));
    EXPECT_EQ(request["statuses"], Json::array({4, 1}));
    EXPECT_EQ(request["limit"], 5000);
}

TEST_F(ReportQueriesIntegration, TheSessionHandsOutTheThreeReportRepositories) {
    using Slot = VexoClientServicesSlot;
    auto opened = bench.wait(VexoClientServicesSession::open(
        bench.scheduler(), std::make_shared<testing::TestTokenSource>(),
        VexoApiSessionOptions(QUrl(bench.baseUrl()), VexoSessionGeneration(1)),
        [](std::shared_ptr<VexoClientServicesSession>) { return async::Future<void>::completed(); }));
    ASSERT_TRUE(opened.hasValue());
    const auto session = opened.value();
    const auto history = session->resourceAs<VexoApiCallHistoryV2Repository>(Slot::callHistoryV2Repository);
    const auto statusHistory = session->resourceAs<VexoApiSupervisorStatusHistoryRepository>(
        Slot::supervisorStatusHistoryRepository);
    const auto older =
        session->resourceAs<VexoApiSupervisorCallHistoryRepository>(Slot::supervisorCallHistoryRepository);
    EXPECT_EQ(session->callHistoryV2Repository(), history);
    EXPECT_EQ(history->requestTimeout(), 120s);
    EXPECT_EQ(history->endpoint(), QUrl(bench.baseUrl()));
    EXPECT_EQ(statusHistory->requestTimeout(), 120s);

    // A search through the session's transport reaches the server.
    Log log;
    auto query = history->open(callFilter());
    log.listenTo(query->results());
    ASSERT_TRUE(bench.runUntil([&] { return log.done; }));
    EXPECT_EQ(bench.requests(logCalls2Path).size(), 1u);

    EXPECT_TRUE(bench.wait(session->close()).hasValue());
    EXPECT_TRUE(history->isClosed());
    EXPECT_TRUE(statusHistory->isClosed());
    EXPECT_TRUE(older->isClosed());
}

}  // namespace
}  // namespace vexo
