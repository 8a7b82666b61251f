// The operator repositories against the node Connect test server (h2c): each procedure through
// its steps and the server's request log, and the services session handing them out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "vexo_client_services/operator/vexo_api_operator_profile_repository.h"
#include "vexo_client_services/operator/vexo_api_operator_queues_repository.h"
#include "vexo_client_services/operator/vexo_api_operator_status_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/tests/test_token_source.h"
#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;
using Retry = VexoClientFailureRetryability;
using Slot = VexoClientServicesSlot;

const QString getInfo = QStringLiteral("/vexo.v1alpha6.OperatorService/GetInfo");
const QString getStatus = QStringLiteral("/vexo.v1alpha6.OperatorService/GetStatus");
const QString setStatus = QStringLiteral("/vexo.v1alpha6.OperatorService/SetStatus");
const QString listQueues = QStringLiteral("/vexo.v1alpha6.OperatorService/ListQueues");
const QString setQueueActivity = QStringLiteral("/vexo.v1alpha6.OperatorService/SetQueueActivity");

Json response(Json message) {
    return Json::array({{{"response", std::move(message)}}});
}

Json error(const char *code, const char *message) {
    return Json::array({{{"error", {{"code", code}, {"message", message}}}}});
}

class OperatorRepositoriesIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    template <class T>
    VexoClientResult<T> result(async::Future<VexoClientResult<T>> future) {
        auto settled = bench.wait(std::move(future));
        EXPECT_TRUE(settled.hasValue());
        return settled.value();
    }

    ApiTestBench bench;
    VexoApiOperatorProfileRepository profiles{bench.scheduler(), bench.transport(), 15s};
    VexoApiOperatorStatusRepository status{bench.scheduler(), bench.transport(), 15s};
    VexoApiOperatorQueuesRepository queues{bench.scheduler(), bench.transport(), 15s};
};

TEST_F(OperatorRepositoriesIntegration, GetStatusReadsUnknownNumbersAbsentTimesAndBlankComments) {
    struct Case {
        const char *name;
        Json message;
        OperatorStatusSnapshot expected;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"status 0", Json::object(), OperatorStatusSnapshot({})},
             {"status 9", {{"status", 9}, {"comment", "   "}}, OperatorStatusSnapshot({})},
             {"on break since a time",
              {{"status", 3}, {"changed", "2024-05-01T09:00:00.000005Z"}, {"comment", " Lunch "}},
              OperatorStatusSnapshot({.status = OperatorWorkStatus::onBreak,
              .since = DateTime::utc(2024, 5, 1, 9, 0, 0, 0, 5),
              .comment = QStringLiteral("Lunch")})},
         }) {
        SCOPED_TRACE(c.name);
        bench.setSteps(getStatus, response(c.message));
        const auto read = result(status.loadStatus());
        ASSERT_TRUE(read.isSuccess()) << read.failure().toString().toStdString();
        EXPECT_EQ(read.value(), c.expected) << read.value().toString().toStdString();
    }
}

TEST_F(OperatorRepositoriesIntegration, SetStatusSendsTheStatusTheTrimmedCommentAndNoMeta) {
    ASSERT_TRUE(result(status.setManualStatus(OperatorManualStatus::onBreak, QStringLiteral("  Lunch  ")))
                    .isSuccess());
    ASSERT_TRUE(result(status.setManualStatus(OperatorManualStatus::available)).isSuccess());
    const Json logged = bench.requests(setStatus);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0]["fields"], Json({{"status", 3}, {"comment", "Lunch"}, {"meta", Json::object()}}));
    EXPECT_EQ(logged[1]["fields"], Json({{"status", 1}, {"comment", ""}, {"meta", Json::object()}}));
}

TEST_F(OperatorRepositoriesIntegration, SetPostProcessingSendsStatusTwoWithOnlyTheNonEmptyMeta) {
    ASSERT_TRUE(result(status.setPostProcessing(
                           OperatorPostProcessingContext(QString(), QStringLiteral("79001234567"))))
                    .isSuccess());
    const Json logged = bench.requests(setStatus);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["fields"],
              Json({{"status", 2}, {"comment", ""}, {"meta", {{"postProcessingPhone", "79001234567"}}}}));
}

TEST_F(OperatorRepositoriesIntegration, SetStatusRefusedForASessionNotReadyIsRetryableAfterReconnect) {
    bench.setSteps(setStatus, error("failed_precondition", "Operator session is not ready."));
    const auto write = result(status.setManualStatus(OperatorManualStatus::notDisturb));
    ASSERT_TRUE(write.isFailure());
    EXPECT_EQ(write.failure().code(), "operator.session_not_ready");
    EXPECT_EQ(write.failure().message(), "Operator session is not ready.");
    EXPECT_EQ(write.failure().operation(), "operator.set_manual_status");
    EXPECT_EQ(write.failure().retryability(), Retry::afterReconnect);
    EXPECT_EQ(write.failure().details().find("causeType")->asString(), "ConnectException");
}

TEST_F(OperatorRepositoriesIntegration, PermissionDeniedIsRetryableAfterReconnectOnTheStatusProceduresOnly) {
    const Json denied = error("permission_denied", "Not an operator.");
    bench.setSteps(getStatus, denied);
    bench.setSteps(getInfo, denied);
    bench.setSteps(listQueues, Json::array({denied[0], denied[0]}));
    EXPECT_EQ(result(status.loadStatus()).failure().retryability(), Retry::afterReconnect);
    EXPECT_EQ(result(status.loadQueuePostProcessing()).failure().retryability(), Retry::afterReconnect);
    const auto info = result(profiles.loadProfile());
    EXPECT_EQ(info.failure().code(), "operator.permission_denied");
    EXPECT_EQ(info.failure().retryability(), Retry::never);
    EXPECT_EQ(result(queues.load()).failure().retryability(), Retry::never);
}

TEST_F(OperatorRepositoriesIntegration, ListQueuesGivesTheSortedSnapshotAndThePolicyOfTheTimedQueues) {
    const Json listed = response(
        {{"queues", {{" b ", {{"managed", true}, {"postProcessing", "30s"}}}, {"A", {{"active", true}}}}}});
    bench.setSteps(listQueues, Json::array({listed[0], listed[0]}));
    const auto snapshot = result(queues.load());
    ASSERT_TRUE(snapshot.isSuccess()) << snapshot.failure().toString().toStdString();
    ASSERT_EQ(snapshot.value().assignments().size(), 2);
    EXPECT_EQ(snapshot.value().assignments()[0].queueId(), "A");
    EXPECT_EQ(snapshot.value().assignments()[1].queueId(), "b");
    EXPECT_TRUE(snapshot.value().byId("a"));
    EXPECT_TRUE(snapshot.value().byId("b"));
    const auto policy = result(status.loadQueuePostProcessing());
    ASSERT_TRUE(policy.isSuccess());
    EXPECT_EQ(policy.value().durations(), (QList<OperatorQueuePostProcessingPolicy::Entry>{{"b", 30s}}));

    bench.setSteps(listQueues, response({{"queues", {{"   ", Json::object()}}}}));
    const auto blank = result(queues.load());
    ASSERT_TRUE(blank.isFailure());
    EXPECT_EQ(blank.failure().code(), "operator.unexpected");
    EXPECT_EQ(blank.failure().message(), "Invalid argument(s) (queueId): Must not be empty.");
}

TEST_F(OperatorRepositoriesIntegration, SetQueueActivitySendsTheIdAsStoredAndNothingForAQueueAlreadySo) {
    bench.setSteps(
        listQueues,
        response(
            {{"queues", {{"Sales", {{"managed", true}}}, {"Help", {{"managed", true}, {"active", true}}}}}}));
    ASSERT_TRUE(result(queues.load()).isSuccess());
    const auto changed = result(queues.setQueueActive(QStringLiteral(" sales "), true));
    ASSERT_TRUE(changed.isSuccess()) << changed.failure().toString().toStdString();
    EXPECT_TRUE(changed.value().active());
    const auto unchanged = result(queues.setQueueActive(QStringLiteral("HELP"), true));
    ASSERT_TRUE(unchanged.isSuccess());
    const Json logged = bench.requests(setQueueActivity);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["fields"], Json({{"queueId", "Sales"}, {"active", true}}));
}

TEST_F(OperatorRepositoriesIntegration, ASessionHandsOutEachRepositoryOnceAndClosesThemAll) {
    auto opened = bench.wait(VexoClientServicesSession::open(
        bench.scheduler(), std::make_shared<testing::TestTokenSource>(),
        VexoApiSessionOptions(QUrl(bench.baseUrl()), VexoSessionGeneration(1)),
        [](std::shared_ptr<VexoClientServicesSession>) { return async::Future<void>::completed(); }));
    ASSERT_TRUE(opened.hasValue());
    const auto session = opened.value();
    const auto queuesRepository =
        session->resourceAs<VexoApiOperatorQueuesRepository>(Slot::operatorQueuesRepository);
    const auto profile = session->resourceAs<OperatorProfileRepository>(Slot::operatorProfileRepository);
    const auto statusRepository =
        session->resourceAs<VexoApiOperatorStatusRepository>(Slot::operatorStatusRepository);
    EXPECT_EQ(session->resourceAs<OperatorQueuesRepository>(Slot::operatorQueuesRepository),
              queuesRepository);
    EXPECT_EQ(session->resourceAs<OperatorProfileRepository>(Slot::operatorProfileRepository), profile);
    EXPECT_EQ(session->resources(),
              (std::vector<std::shared_ptr<ClosableResource>>{queuesRepository, profile, statusRepository}));

    bench.setSteps(getInfo, response({{"userId", " u1 "}}));
    const auto loaded = result(profile->loadProfile());
    ASSERT_TRUE(loaded.isSuccess());
    EXPECT_EQ(loaded.value().userId(), "u1");
    EXPECT_EQ(bench.requests(getInfo)[0]["headers"]["authorization"], "Basic YW5uYTpzZWNyZXQ=");

    bool streamDone = false;
    auto subscription = queuesRepository->snapshots().listen([](const OperatorQueuesSnapshot &) {}, nullptr,
                                                             [&streamDone] { streamDone = true; });
    auto closed = bench.wait(session->close());
    EXPECT_TRUE(closed.hasValue());
    EXPECT_TRUE(queuesRepository->isClosed());
    EXPECT_TRUE(statusRepository->isClosed());
    EXPECT_TRUE(streamDone);
    EXPECT_EQ(result(profile->loadProfile()).failure().code(), "operator.closed");
}

}  // namespace
}  // namespace vexo
