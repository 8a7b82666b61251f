// Services sessions against the Connect test server below "/api", over h2c and TLS (trusting the
// fixture's CA through the test seam).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslCertificate>

#include "platform/async/qt_scheduler.h"
#include "testing/connect-server/connect_test_server.h"
#include "testing/support/event_loop_wait.h"
#include "vexo_client_contracts/monitoring/presence_monitor.h"
#include "vexo_client_contracts/operator/operator_profile_repository.h"
#include "vexo_client_services/tests/http2_peer.h"
#include "vexo_client_services/tests/test_profile_resource.h"
#include "vexo_client_services/tests/test_token_source.h"
#include "vexo_client_services/vexo_client_services_session_test_seam.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using vexo::testing::ConnectTestServer;
using vexo::testing::TestProfileResource;
using Json = ConnectTestServer::Json;
using Slot = VexoClientServicesSlot;
using Session = std::shared_ptr<VexoClientServicesSession>;

const char getInfo[] = "/vexo.v1alpha6.OperatorService/GetInfo";

template <class Condition>
bool runUntil(Condition condition, std::chrono::milliseconds bound = 20s) {
    return vexo::testing::runUntil(condition, bound);
}

struct Transport {
    const char *name;
    bool tls;
};

class SessionIntegration : public ::testing::TestWithParam<Transport> {
protected:
    static void SetUpTestSuite() {
        server_ =
            new ConnectTestServer(ConnectTestServer::Options{.requestPathPrefix = QStringLiteral("/api")});
        server_->start();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        server_->setScenario(Json::object());
        server_->takeRequestLog();
    }

    QUrl endpoint(const char *path = "/api/") const {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(GetParam().tls ? "https" : "http")
                        .arg(GetParam().tls ? server_->tlsPort() : server_->h2cPort())
                        .arg(QLatin1String(path)));
    }

    async::Future<Session> open(VexoClientServicesSession::Validate validate, const char *path = "/api/") {
        VexoClientServicesSession::Factories factories;
        factories[static_cast<std::size_t>(Slot::operatorProfileRepository)] =
            TestProfileResource::factory("profile", journal_);
        factories[static_cast<std::size_t>(Slot::presenceMonitor)] =
            TestProfileResource::factory("presence", journal_);
        return openWith(std::move(validate), factories, path);
    }

    // With the session's own repositories and monitors in every slot no factory is given for.
    async::Future<Session> openWith(VexoClientServicesSession::Validate validate,
                                    VexoClientServicesSession::Factories factories,
                                    const char *path = "/api/") {
        api::ConnectTransportOptions transport;
        transport.http2.extraCaCertificates = QSslCertificate::fromPath(server_->caFile());
        return VexoClientServicesSessionTestSeam::open(
            scheduler_, tokens_, VexoApiSessionOptions(endpoint(path), VexoSessionGeneration(1)),
            std::move(validate), factories, transport);
    }

    static async::Future<void> validateWithProfile(Session session) {
        return testing::loadProfileOrThrow(std::move(session), Slot::operatorProfileRepository);
    }

    async::QtScheduler scheduler_;
    std::shared_ptr<testing::TestTokenSource> tokens_ = std::make_shared<testing::TestTokenSource>();
    std::shared_ptr<std::vector<std::string>> journal_ = std::make_shared<std::vector<std::string>>();
    static inline ConnectTestServer *server_ = nullptr;
};

TEST_P(SessionIntegration, ASessionValidatesWithGetInfoCarryingOneBasicAuthorization) {
    server_->addSteps(getInfo, Json::array({{{"response", {{"userId", " u1 "}, {"name", "Анна"}}}}}));
    auto opened = open(validateWithProfile);
    ASSERT_TRUE(runUntil([&] { return opened.isCompleted(); }));
    ASSERT_TRUE(opened.hasValue()) << async::errorText(opened.error().exception).toStdString();
    const Json log = server_->requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["procedure"], getInfo);
    EXPECT_EQ(log[0]["headers"]["authorization"], "Basic YW5uYTpzZWNyZXQ=");
    // The server answers only below "/api": the log names the procedure it routed there.

    Session session = opened.value();
    session->resource(Slot::presenceMonitor);
    auto closed = session->close();
    ASSERT_TRUE(runUntil([&] { return closed.isCompleted(); }));
    EXPECT_TRUE(closed.hasValue());
    EXPECT_EQ(*journal_, (std::vector<std::string>{"close presence", "close profile"}));
}

TEST_P(SessionIntegration, AnEndpointWithoutThePrefixReachesNoProcedure) {
    auto opened = open(validateWithProfile, "/");
    ASSERT_TRUE(runUntil([&] { return opened.isCompleted(); }));
    ASSERT_TRUE(opened.hasError());
    EXPECT_THAT(async::errorText(opened.error().exception).toStdString(),
                ::testing::StartsWith("VexoClientFailure(operator, operator.load_profile, operator."));
    EXPECT_TRUE(server_->requestLog().empty());
}

TEST_P(SessionIntegration, AFailingTokenSourceIsUnauthenticatedAndNothingReachesTheServer) {
    tokens_->failWith("authentication.token_unavailable",
                      "No access token is available for the API session.");
    auto opened = open(validateWithProfile);
    ASSERT_TRUE(runUntil([&] { return opened.isCompleted(); }));
    ASSERT_TRUE(opened.hasError());
    try {
        std::rethrow_exception(opened.error().exception);
    } catch (const VexoClientFailure &failure) {
        EXPECT_EQ(failure.code(), "operator.unauthenticated");
        EXPECT_EQ(failure.message(), "No access token is available for the API session.");
    }
    EXPECT_EQ(*journal_, (std::vector<std::string>{"close profile"}));
    EXPECT_TRUE(server_->requestLog().empty());
}

TEST_P(SessionIntegration, AFailingValidationLeavesNothingOpen) {
    server_->addSteps(
        getInfo,
        Json::array({{{"error", {{"code", "permission_denied"}, {"message", "Not an operator."}}}}}));
    Session seen;
    auto opened = open([&](Session session) {
        seen = session;
        session->resource(Slot::presenceMonitor);
        return validateWithProfile(session);
    });
    ASSERT_TRUE(runUntil([&] { return opened.isCompleted(); }));
    ASSERT_TRUE(opened.hasError());
    EXPECT_EQ(
        async::errorText(opened.error().exception),
        "VexoClientFailure(operator, operator.load_profile, operator.permission_denied): Not an operator.");
    EXPECT_EQ(*journal_, (std::vector<std::string>{"close profile", "close presence"}));
    EXPECT_FALSE(seen->isOpen());
    EXPECT_TRUE(seen->resources().empty());
}

async::Future<void> noteWhenDone(async::Future<VexoClientResult<OperatorProfile>> load,
                                 std::shared_ptr<std::vector<std::string>> journal) {
    const VexoClientResult<OperatorProfile> result = co_await std::move(load);
    journal->push_back(result.isSuccess() ? "profile loaded" : "profile load ended");
}

async::Future<void> validateWithDefaultProfile(Session session) {
    auto profiles = session->resourceAs<OperatorProfileRepository>(Slot::operatorProfileRepository);
    const VexoClientResult<OperatorProfile> profile = co_await profiles->loadProfile();
    profile.orThrow();
}

// The defaults' own edge case: the profile (the validation's) was served first and the presence
// monitor after it, so the monitor closes first: its held stream is aborted and its events end
// while the profile repository is still open and holding a request of its own.
TEST_P(SessionIntegration, ADefaultSessionOfTheProfileAndThePresenceMonitorClosesTheMonitorFirst) {
    const char watchPresences[] = "/vexo.v1alpha6.MonitorService/WatchPresences";
    server_->addSteps(getInfo, Json::array({{{"response", {{"userId", "u1"}}}}, {{"hold", true}}}));
    server_->addSteps(watchPresences, Json::array({{{"stream", Json::array()}, {"end", "hold"}}}));
    auto opened = openWith(validateWithDefaultProfile, {});
    ASSERT_TRUE(runUntil([&] { return opened.isCompleted(); }));
    ASSERT_TRUE(opened.hasValue()) << async::errorText(opened.error().exception).toStdString();
    Session session = opened.value();
    auto profiles = session->resourceAs<OperatorProfileRepository>(Slot::operatorProfileRepository);
    auto monitor = session->resourceAs<ObservablePresenceMonitor>(Slot::presenceMonitor);
    EXPECT_EQ(session->resources().size(), 2u);

    auto events = monitor->recoveryEvents().listen([](const PresenceRecoveryEvent &) {}, nullptr,
                                                   [this] { journal_->push_back("presence closed"); });
    auto lease = monitor->openLease();
    lease->updateSelection(PresenceWatchSelection({.userIds = {"u1"}})).ignore();
    ASSERT_TRUE(runUntil([&] { return lease->snapshot().live(); }));
    noteWhenDone(profiles->loadProfile(), journal_).ignore();
    ASSERT_TRUE(runUntil([&] { return server_->requestLog().size() == 3; }));

    auto closed = session->close();
    ASSERT_TRUE(runUntil([&] { return closed.isCompleted() && journal_->size() == 2; }));
    EXPECT_TRUE(closed.hasValue());
    EXPECT_EQ(*journal_, (std::vector<std::string>{"presence closed", "profile load ended"}));
    ASSERT_TRUE(runUntil([&] {
        const Json log = server_->requestLog();
        return log[1]["aborted"] == true && log[2]["aborted"] == true;
    }));
    EXPECT_EQ(server_->requestLog()[1]["procedure"], watchPresences);
}

INSTANTIATE_TEST_SUITE_P(OverH2cAndTls, SessionIntegration,
                         ::testing::Values(Transport{"h2c", false}, Transport{"tls", true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

// Released by the session, the HTTP/2 client closes its idle connection at once, not after 75 s.
TEST(SessionRelease, ClosingTheSessionClosesItsIdleConnectionAtOnce) {
    async::QtScheduler scheduler;
    testing::Http2Peer peer({QStringLiteral("--mode"), QStringLiteral("echo")});
    VexoClientServicesSession::Factories factories;
    factories[static_cast<std::size_t>(Slot::operatorProfileRepository)] =
        TestProfileResource::factory("profile");
    auto opened = VexoClientServicesSessionTestSeam::open(
        scheduler, std::make_shared<testing::TestTokenSource>(),
        VexoApiSessionOptions(QUrl(peer.baseUrl()), VexoSessionGeneration(1)),
        [](Session session) {
            // The echo peer's answer is no Connect response; the call only has to use the connection.
            return session->resourceAs<TestProfileResource>(Slot::operatorProfileRepository)
                ->load()
                .then([](const VexoClientResult<OperatorProfile> &) {});
        },
        factories);
    ASSERT_TRUE(runUntil([&] { return opened.isCompleted(); }));
    ASSERT_TRUE(opened.hasValue());
    ASSERT_EQ(peer.count(QStringLiteral("stream")), 1);
    EXPECT_EQ(peer.count(QStringLiteral("session-close")), 0);
    QElapsedTimer clock;
    clock.start();
    auto closed = opened.value()->close();
    ASSERT_TRUE(runUntil([&] { return peer.count(QStringLiteral("session-close")) == 1; }, 10s));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(peer.count(QStringLiteral("goaway")), 1);
    EXPECT_TRUE(closed.hasValue());
}

}  // namespace
}  // namespace vexo
