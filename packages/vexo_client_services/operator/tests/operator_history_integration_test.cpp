// The statistics and call-history repositories against the node Connect test server (h2c): the
// requests as the server's log shows them and the answers as the repositories read them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "vexo_client_services/operator/vexo_api_call_recording_access_token_provider.h"
#include "vexo_client_services/operator/vexo_api_operator_call_history_repository.h"
#include "vexo_client_services/operator/vexo_api_operator_favorites_repository.h"
#include "vexo_client_services/operator/vexo_api_operator_statistics_repository.h"
#include "vexo_client_services/operator/vexo_api_password_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/tests/test_token_source.h"
#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;
using Retry = VexoClientFailureRetryability;

const QString listStats = QStringLiteral("/vexo.v1alpha6.OperatorService/ListStats");
const QString listCalls = QStringLiteral("/vexo.v1alpha6.OperatorService/ListCalls");

Json response(Json message) {
    return Json::array({{{"response", std::move(message)}}});
}

DateTime instantOf(const Json &text) {
    return DateTime::parse(QString::fromStdString(text.get<std::string>()));
}

class OperatorHistoryIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    template <class T>
    VexoClientResult<T> result(async::Future<VexoClientResult<T>> future) {
        auto settled = bench.wait(std::move(future));
        EXPECT_TRUE(settled.hasValue());
        return settled.value();
    }

    OperatorCallHistoryChunk chunkOf(Json calls) {
        bench.setSteps(listCalls, response({{"calls", std::move(calls)}}));
        const auto read = result(history.load(day()));
        EXPECT_TRUE(read.isSuccess()) << read.failure().toString().toStdString();
        return read.isSuccess() ? read.value() : OperatorCallHistoryChunk();
    }
    static OperatorCallHistoryFilter day(OperatorCallHistoryFilterFields fields = {}) {
        fields.startedAt = DateTime::utc(2024, 5, 1);
        fields.endedAt = DateTime::utc(2024, 5, 2);
        return OperatorCallHistoryFilter(std::move(fields));
    }

    ApiTestBench bench;
    VexoApiOperatorStatisticsRepository statistics{bench.scheduler(), bench.transport(), 15s};
    VexoApiOperatorCallHistoryRepository history{bench.scheduler(), bench.transport(),
                                                 QUrl(bench.baseUrl() + QStringLiteral("/api/"))};
};

TEST_F(OperatorHistoryIntegration, ListStatsAsksInUtcAndReadsTheMapsManualStatusesAndAnUnknownStatus) {
    bench.setSteps(
        listStats,
        response({{"queues", {{" q1 ", {{"callSuccessful", 2}, {"callTotal", 3}, {"talkTotal", "90s"}}}}},
                  {"inbound", {{"c1", {{"lastCall", "2024-05-01T10:00:00Z"}}}}},
                  {"outbound", {{"o1", {{"callTotal", 1}}}}},
                  {"manual", {{"callTotal", 5}, {"talkAvg", "1.5s"}}},
                  {"statuses", {{"blockedCount", 2}, {"onBreakSumDuration", "600s"}}},
                  {"currentStatus", 42},
                  {"changed", "2024-05-01T09:00:00Z"}}));
    const DateTime start = DateTime::local(2024, 5, 1);
    const DateTime end = DateTime::local(2024, 5, 8);
    const auto read = result(statistics.load({.start = start, .end = end}));
    ASSERT_TRUE(read.isSuccess()) << read.failure().toString().toStdString();

    const Json logged = bench.requests(listStats);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(instantOf(logged[0]["fields"]["startTime"]), start.toUtc());
    EXPECT_EQ(instantOf(logged[0]["fields"]["endTime"]), end.toUtc());

    const OperatorStatisticsSnapshot &snapshot = read.value();
    EXPECT_EQ(snapshot.queues().keys(), (QStringList{" q1 "}));
    EXPECT_EQ(snapshot.queues().value(QStringLiteral(" q1 ")),
              (OperatorCallAggregate{.callSuccessful = 2, .callTotal = 3, .talkTotal = 90s}));
    // Read through the entry itself: GCC at -O2 takes value()'s default-constructed fallback for a
    // read of an unset optional and refuses the build.
    const auto inbound = snapshot.inbound().constFind(QStringLiteral("c1"));
    ASSERT_NE(inbound, snapshot.inbound().constEnd());
    ASSERT_TRUE(inbound->lastCall.has_value());
    EXPECT_EQ(*inbound->lastCall, DateTime::utc(2024, 5, 1, 10));
    EXPECT_TRUE(inbound->lastCall->isUtc());
    EXPECT_EQ(snapshot.outbound().value(QStringLiteral("o1")).callTotal, 1);
    EXPECT_EQ(snapshot.manual(), (OperatorCallAggregate{.callTotal = 5, .talkAvg = 1500ms}));
    EXPECT_EQ(snapshot.statuses(), (OperatorStatusAggregate{.blockedCount = 2, .onBreakSumDuration = 600s}));
    EXPECT_EQ(snapshot.currentStatus(), OperatorWorkStatus::unknown);
    EXPECT_EQ(snapshot.currentStatusSince(), DateTime::utc(2024, 5, 1, 9));
}

TEST_F(OperatorHistoryIntegration, ListCallsSendsTheFilterWithTheDailyWindowInMinutesOnly) {
    ASSERT_TRUE(
        result(history.load(day({.dailyStart = OperatorHistoryTimeOfDay{9, 15, 40},
                                 .dailyEnd = OperatorHistoryTimeOfDay{18, 0, 59},
                                 .type = OperatorCallType::incoming,
                                 .outcomes = {OperatorCallOutcome::rejected, OperatorCallOutcome::hangupByMe},
                                 .queueIds = {" q1 ", ""},
                                 .phone = " 79001234567 "})))
            .isSuccess());
    ASSERT_TRUE(result(history.load(day())).isSuccess());
    const Json logged = bench.requests(listCalls);
    ASSERT_EQ(logged.size(), 2u);
    const Json &first = logged[0]["fields"];
    EXPECT_EQ(first["callType"], 2);
    EXPECT_EQ(first["statuses"], Json::array({1, 5}));
    EXPECT_EQ(first["queueIds"], Json::array({"q1"}));
    EXPECT_EQ(first["inboundIds"], Json::array());
    EXPECT_EQ(first["phoneNumber"], "79001234567");
    ASSERT_TRUE(first.contains("dayTimeFilter")) << first.dump();
    EXPECT_EQ(first["dayTimeFilter"]["from"],
              Json({{"hours", 9}, {"minutes", 15}, {"seconds", 0}, {"nanos", 0}}));
    EXPECT_EQ(first["dayTimeFilter"]["to"],
              Json({{"hours", 18}, {"minutes", 0}, {"seconds", 0}, {"nanos", 0}}));
    EXPECT_EQ(instantOf(first["interval"]["startTime"]), DateTime::utc(2024, 5, 1));
    const Json &second = logged[1]["fields"];
    EXPECT_EQ(second["callType"], 0);
    EXPECT_EQ(second["statuses"], Json::array());
    EXPECT_EQ(second["phoneNumber"], "");
    EXPECT_FALSE(second.contains("dayTimeFilter")) << second.dump();
}

TEST_F(OperatorHistoryIntegration, ListCallsKeepsTheLaterRecordOfACallAndSortsDescending) {
    const OperatorCallHistoryChunk chunk = chunkOf(Json::array({
        {{"callId", "3"}},
        {{"callId", "7"}, {"queueId", " q1 "}},
        {{"callId", "9"}},
        {{"callId", "7"}, {"queueId", "q2"}},
        {{"callId", "5"}},
    }));
    std::vector<qint64> ids;
    for (const OperatorCallRecord &record : chunk.records()) ids.push_back(record.callId());
    EXPECT_EQ(ids, (std::vector<qint64>{9, 7, 5, 3}));
    EXPECT_EQ(chunk.records()[1].queueId(), QStringLiteral("q2"));
}

TEST_F(OperatorHistoryIntegration, ListCallsReadsDurationsPartiesAndCampaignsFromWhatWasSent) {
    const OperatorCallHistoryChunk chunk = chunkOf(Json::array({
        {{"callId", "4"}, {"duration", "0s"}, {"userId", " u1 "}, {"outboundId", " o1 "}, {"status", 2}},
        {{"callId", "3"}, {"phone", "   "}, {"inboundId", "c1"}, {"status", 9}, {"waiting", "5s"}},
        {{"callId", "2"},
         {"phone", " 79001234567 "},
         {"duration", "61s"},
         {"created", "2024-05-01T08:00:00Z"},
         {"hasRecord", true},
         {"inbound", true},
         {"external", true}},
    }));
    ASSERT_EQ(chunk.records().size(), 3);
    const OperatorCallRecord &zero = chunk.records()[0];
    EXPECT_TRUE(zero.hasDuration());
    EXPECT_EQ(zero.duration(), Duration::zero());
    EXPECT_EQ(zero.userId(), QStringLiteral("u1"));
    EXPECT_EQ(zero.phone(), std::nullopt);
    EXPECT_EQ(zero.campaignKind(), OperatorCampaignKind::outbound);
    EXPECT_EQ(zero.campaignId(), QStringLiteral("o1"));
    EXPECT_EQ(zero.outcome(), OperatorCallOutcome::hangupByOther);

    const OperatorCallRecord &blank = chunk.records()[1];
    EXPECT_FALSE(blank.hasDuration());
    EXPECT_EQ(blank.userId(), std::nullopt);
    EXPECT_EQ(blank.phone(), std::nullopt);
    EXPECT_EQ(blank.campaignKind(), OperatorCampaignKind::inbound);
    EXPECT_EQ(blank.outcome(), OperatorCallOutcome::unknown);
    EXPECT_EQ(blank.waiting(), 5s);
    EXPECT_EQ(blank.queueId(), std::nullopt);

    const OperatorCallRecord &full = chunk.records()[2];
    EXPECT_EQ(full.phone(), QStringLiteral("79001234567"));
    EXPECT_EQ(full.duration(), 61s);
    EXPECT_EQ(full.createdAt(), DateTime::utc(2024, 5, 1, 8));
    EXPECT_TRUE(full.hasRecord() && full.inbound() && full.external());
    EXPECT_EQ(full.campaignKind(), std::nullopt);
}

TEST_F(OperatorHistoryIntegration, ANegativeCallIdFailsTheLoadAsUnexpected) {
    bench.setSteps(listCalls, response({{"calls", Json::array({{{"callId", "1"}}, {{"callId", "-2"}}})}}));
    const auto read = result(history.load(day()));
    ASSERT_TRUE(read.isFailure());
    EXPECT_EQ(read.failure().code(), "operator.unexpected");
    EXPECT_EQ(read.failure().operation(), "operator.call_history.list");
    EXPECT_EQ(read.failure().retryability(), Retry::never);
    EXPECT_THAT(read.failure().message().toStdString(), ::testing::HasSubstr("callId"));
}

TEST_F(OperatorHistoryIntegration, ARecordingOfAnEndpointWithAnApiPathIsUnderTheOriginsRecords) {
    const auto recording = history.recordingFor(42);
    ASSERT_TRUE(recording.isSuccess());
    EXPECT_EQ(recording.value().url.toString(), bench.baseUrl() + QStringLiteral("/records/42"));
    EXPECT_EQ(recording.value().url.path(), "/records/42");
}

TEST_F(OperatorHistoryIntegration, ASessionHandsOutTheAccountServicesOnceAndClosesThem) {
    auto opened = bench.wait(VexoClientServicesSession::open(
        bench.scheduler(), std::make_shared<testing::TestTokenSource>(),
        VexoApiSessionOptions(QUrl(bench.baseUrl() + QStringLiteral("/api/")), VexoSessionGeneration(1)),
        [](std::shared_ptr<VexoClientServicesSession>) { return async::Future<void>::completed(); }));
    ASSERT_TRUE(opened.hasValue());
    const auto session = opened.value();
    const auto calls = session->operatorCallHistoryRepository();
    const auto stats = session->operatorStatisticsRepository();
    EXPECT_EQ(session->operatorCallHistoryRepository(), calls);
    EXPECT_NE(std::dynamic_pointer_cast<VexoApiOperatorCallHistoryRepository>(calls), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<VexoApiOperatorStatisticsRepository>(stats), nullptr);
    const auto favorites = session->operatorFavoritesRepository();
    EXPECT_NE(std::dynamic_pointer_cast<VexoApiOperatorFavoritesRepository>(favorites), nullptr);
    const auto passwords = session->passwordRepository();
    EXPECT_NE(std::dynamic_pointer_cast<VexoApiPasswordRepository>(passwords), nullptr);
    EXPECT_EQ(session->passwordRepository(), passwords);
    const auto tokens = session->callRecordingAccessTokenProvider();
    EXPECT_NE(std::dynamic_pointer_cast<VexoApiCallRecordingAccessTokenProvider>(tokens), nullptr);
    EXPECT_EQ(calls->recordingFor(7).value().url.toString(), bench.baseUrl() + QStringLiteral("/records/7"));

    // The call history has no deadline of its own: a held call ends only when the session closes.
    bench.setSteps(listCalls, Json::array({{{"hold", true}}}));
    auto held = calls->load(day());
    auto closed = bench.wait(session->close());
    EXPECT_TRUE(closed.hasValue());
    EXPECT_EQ(result(std::move(held)).failure().code(), "operator.call_history_closed");
    EXPECT_EQ(result(stats->load({.start = DateTime::utc(2024, 5, 1), .end = DateTime::utc(2024, 5, 2)}))
                  .failure()
                  .code(),
              "operator.statistics_closed");
    EXPECT_EQ(result(favorites->load(VexoClientRefreshPolicy::cacheOnly)).failure().code(),
              "operator.favorites_closed");
    EXPECT_EQ(
        result(passwords->changePassword(QStringLiteral("old-password"), QStringLiteral("new-password")))
            .failure()
            .code(),
        "password.closed");
    EXPECT_EQ(result(tokens->accessToken()).failure().code(), "recordings.token_provider_closed");
}

}  // namespace
}  // namespace vexo
