// The API session against the Connect test server over h2c: the Basic token on every request, the
// candidate check (profile, then the directory afresh), the bundles, and what a signed-out token
// or a refused profile does to an opening and to the session in use.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apps/vexo/session/application_api_session.h"
#include "client_application/session/client_api_session_controller.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/vexo_client_services_generation_guard.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;
using Session = std::shared_ptr<ApplicationApiSession>;

const QString getInfo = QStringLiteral("/vexo.v1alpha6.OperatorService/GetInfo");
const QStringList directoryProcedures{
    QStringLiteral("/vexo.v1alpha6.DirectoryService/ListUsers"),
    QStringLiteral("/vexo.v1alpha6.DirectoryService/ListDepartments"),
    QStringLiteral("/vexo.v1alpha6.DirectoryService/ListQueues"),
    QStringLiteral("/vexo.v1alpha6.DirectoryService/ListInbound"),
    QStringLiteral("/vexo.v1alpha6.DirectoryService/ListOutbound"),
};
// "anna:secret"
const QString basicValue = QStringLiteral("YW5uYTpzZWNyZXQ=");

// The token the sign-in holds; none once signed out.
class HeldTokenProvider : public ClientAccessTokenProvider {
public:
    async::Future<std::optional<ClientAccessToken>> token() override {
        return async::Future<std::optional<ClientAccessToken>>::completed(held);
    }
    std::optional<ClientAccessToken> held = ClientAccessToken{.value = basicValue};
};

class ApplicationApiSessionIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    void SetUp() override {
        bench.setSteps(getInfo, Json::array({{{"response", {{"userId", "u1"}, {"extension", "101"}}}}}));
        for (const QString &procedure : directoryProcedures) {
            bench.setSteps(procedure,
                           Json::array({{{"response", Json::object()}}, {{"response", Json::object()}}}));
        }
    }

    ClientRuntimeConfiguration configuration() const {
        return ClientRuntimeConfiguration({.apiUri = QUrl(bench.baseUrl()),
                                           .sipUri = QUrl(QStringLiteral("wss://sip.example.test")),
                                           .domain = QStringLiteral("example.test"),
                                           .directoryCacheTtl = 42s,
                                           .recovery = {.presenceRecoveryMaxAttempts = 2,
                                                        .initialDelay = 10ms,
                                                        .maxDelay = 20ms,
                                                        .jitterRatio = 0}});
    }

    async::Future<Session> open(qint64 generation, std::optional<OperatorProfile> profile = std::nullopt) {
        return ApplicationApiSession::open(
            bench.scheduler(), tokens, std::move(profile), configuration(), generation,
            [this](qint64 tagged, const PresenceRecoveryEvent &event) {
                recoveries.push_back(QStringLiteral("%1 %2").arg(tagged).arg(clientEnumName(event.type())));
            },
            [this](const PresenceRecoveryEvent &event) { exhausted.push_back(event.attempt()); });
    }

    Session opened(async::Future<Session> future) {
        auto done = bench.wait(std::move(future));
        EXPECT_TRUE(done.hasValue()) << (done.hasError()
                                             ? async::errorText(done.error().exception).toStdString()
                                             : "");
        return done.hasValue() ? done.value() : nullptr;
    }

    void closeAll(const Session &session) {
        if (session) {
            ASSERT_TRUE(bench.wait(session->close()).hasValue());
        }
    }

    ApiTestBench bench;
    std::shared_ptr<HeldTokenProvider> held = std::make_shared<HeldTokenProvider>();
    std::shared_ptr<SingleFlightClientAccessTokenProvider> tokens =
        std::make_shared<SingleFlightClientAccessTokenProvider>(held);
    QStringList recoveries;
    std::vector<int> exhausted;
};

TEST_F(ApplicationApiSessionIntegration, OpensWithTheProfileAndAFreshDirectoryUnderTheBasicToken) {
    const Session session = opened(open(4));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->generation(), 4);
    EXPECT_EQ(session->profile().userId(), QStringLiteral("u1"));

    const Json profileRequests = bench.requests(getInfo);
    ASSERT_EQ(profileRequests.size(), 1u);
    EXPECT_EQ(profileRequests[0]["headers"]["authorization"], "Basic " + basicValue.toStdString());
    for (const QString &procedure : directoryProcedures) {
        SCOPED_TRACE(procedure.toStdString());
        const Json requests = bench.requests(procedure);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0]["headers"]["authorization"], "Basic " + basicValue.toStdString());
        EXPECT_GT(requests[0]["seq"].get<int>(), profileRequests[0]["seq"].get<int>());
    }

    const auto directory =
        std::dynamic_pointer_cast<CachedDirectoryRepository>(session->services()->directoryRepository());
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->policy(), DirectoryCachePolicy::uniform(42s));
    closeAll(session);
}

TEST_F(ApplicationApiSessionIntegration, AKnownProfileIsNotAskedForAgain) {
    const Session session = opened(open(1, OperatorProfile({.userId = QStringLiteral("u7")})));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->profile().userId(), QStringLiteral("u7"));
    EXPECT_TRUE(bench.requests(getInfo).empty());
    EXPECT_EQ(bench.requests(directoryProcedures[0]).size(), 1u);
    closeAll(session);
}

TEST_F(ApplicationApiSessionIntegration, TheBundlesAreBuiltOnceAndRefusedOnceClosed) {
    const Session session = opened(open(2));
    ASSERT_TRUE(session);
    const ClientOperatorDependencies *operatorSide = &session->operatorDependencies();
    EXPECT_EQ(&session->operatorDependencies(), operatorSide);
    EXPECT_EQ(operatorSide->directory, operatorSide->directoryAlias);
    EXPECT_EQ(operatorSide->directory, session->services()->directoryRepository());
    EXPECT_EQ(operatorSide->presenceMonitor, session->services()->presenceMonitor());

    const ClientSupervisorDependencies &supervisorSide = session->supervisorDependencies();
    EXPECT_EQ(&session->supervisorDependencies(), &supervisorSide);
    EXPECT_EQ(supervisorSide.sessionGeneration, 2);
    EXPECT_EQ(supervisorSide.directory, operatorSide->directory);
    EXPECT_EQ(supervisorSide.directoryRepository, operatorSide->directory);
    // The session's own instances, made on first use; the bundle owns none of them.
    const auto services = session->services();
    EXPECT_EQ(supervisorSide.tasks, services->supervisorTasksRepository());
    EXPECT_EQ(supervisorSide.outboundCampaigns, services->supervisorOutboundCampaignsRepository());
    EXPECT_EQ(supervisorSide.inboundCampaigns, services->supervisorInboundCampaignsRepository());
    EXPECT_EQ(supervisorSide.groupNumbers, services->supervisorGroupNumbersRepository());
    EXPECT_EQ(supervisorSide.queueWaits, services->queueWaitsMonitor());
    EXPECT_EQ(supervisorSide.departments, services->supervisorDepartmentsRepository());
    EXPECT_EQ(supervisorSide.clientCalls, services->clientCallsMonitor());
    EXPECT_EQ(supervisorSide.callLimits, services->supervisorCallLimitsRepository());
    EXPECT_EQ(supervisorSide.statusHistory, services->supervisorStatusHistoryRepository());
    // A recording is named at once, without a request.
    const auto recording = supervisorSide.recordingResolver(QStringLiteral("17"));
    ASSERT_TRUE(recording.isCompleted());
    EXPECT_TRUE(recording.value().isSuccess());
    const auto refused = supervisorSide.recordingResolver(QStringLiteral("017"));
    ASSERT_TRUE(refused.isCompleted());
    EXPECT_TRUE(refused.value().isFailure());
    const auto first = supervisorSide.callHistoryServiceFactory();
    const auto second = supervisorSide.callHistoryServiceFactory();
    EXPECT_TRUE(first && second && first != second);
    ASSERT_TRUE(bench.wait(first->close()).hasValue());
    ASSERT_TRUE(bench.wait(second->close()).hasValue());

    closeAll(session);
    EXPECT_THROW(session->operatorDependencies(), VexoClientServicesGenerationException);
    EXPECT_THROW(session->supervisorDependencies(), VexoClientServicesGenerationException);
}

TEST_F(ApplicationApiSessionIntegration, ARefusedProfileClosesTheCandidateAndKeepsTheCurrentSession) {
    ClientApiSessionController<ApplicationApiSession> controller;
    const auto factory = [this](qint64 generation) { return open(generation); };
    const Session first = opened(controller.replaceSession(factory));
    ASSERT_TRUE(first);

    bench.setSteps(
        getInfo,
        Json::array({{{"error", {{"code", "permission_denied"}, {"message", "Not an operator."}}}}}));
    auto refused = bench.wait(controller.replaceSession(factory));
    ASSERT_TRUE(refused.hasError());
    try {
        std::rethrow_exception(refused.error().exception);
    } catch (const VexoClientFailure &failure) {
        EXPECT_EQ(failure.source(), QStringLiteral("operator"));
        EXPECT_EQ(failure.message(), QStringLiteral("Not an operator."));
    }
    // The check stopped at the profile: no directory was asked for the candidate.
    EXPECT_EQ(bench.requests(directoryProcedures[0]).size(), 1u);
    EXPECT_EQ(controller.snapshot().session, first);
    EXPECT_FALSE(controller.snapshot().opening);
    EXPECT_EQ(controller.generation(), 2);
    EXPECT_NO_THROW(first->operatorDependencies());

    ASSERT_TRUE(bench.wait(controller.close()).hasValue());
    EXPECT_FALSE(first->services()->isOpen());
}

TEST_F(ApplicationApiSessionIntegration, PresenceRecoveryFollowsTheConfigurationAndReachesTheHandlersTagged) {
    bench.setSteps(QStringLiteral("/vexo.v1alpha6.MonitorService/WatchPresences"),
                   Json::array({{{"stream", Json::array()},
                                 {"end", {{"error", {{"code", "unavailable"}, {"message", "Restarting."}}}}},
                                 {"repeat", true}}}));
    const Session session = opened(open(5));
    ASSERT_TRUE(session);
    auto lease = session->operatorDependencies().presenceMonitor->openLease();
    lease->updateSelection(PresenceWatchSelection({.userIds = {QStringLiteral("u1")}})).ignore();
    ASSERT_TRUE(bench.runUntil([&] { return !exhausted.empty(); }));
    EXPECT_EQ(recoveries, (QStringList{"5 started", "5 attempt", "5 attempt", "5 exhausted"}));
    EXPECT_EQ(exhausted, std::vector<int>{2});
    EXPECT_EQ(bench.requests(QStringLiteral("/vexo.v1alpha6.MonitorService/WatchPresences")).size(), 3u);

    // Closed, the session tells nobody of its monitor's end.
    closeAll(session);
    EXPECT_EQ(recoveries.size(), 4);
}

TEST_F(ApplicationApiSessionIntegration, OnceSignedOutTheNextRequestIsUnauthenticated) {
    const Session session = opened(open(3));
    ASSERT_TRUE(session);
    held->held.reset();

    auto load = bench.wait(session->operatorDependencies().directory->load(
        DirectoryLoadRequest({.refreshPolicy = VexoClientRefreshPolicy::forceRefresh})));
    ASSERT_TRUE(load.hasValue());
    ASSERT_TRUE(load.value().isFailure());
    const auto &failure = load.value().failure();
    EXPECT_EQ(failure.code(), QStringLiteral("directory.unauthenticated"));
    EXPECT_EQ(failure.message(), QStringLiteral("No access token is available for the API session."));
    for (const QString &procedure : directoryProcedures) EXPECT_EQ(bench.requests(procedure).size(), 1u);
    closeAll(session);
}

}  // namespace
}  // namespace vexo
