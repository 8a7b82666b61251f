// The host as the program runs it: calling registered at a real Kamailio over ws, the server session
// at the Connect test server. Once the status repository of the first session is attached, SIP
// recovery reconciles the operator's status after the registration the calling session confirmed.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "apps/vexo/calling_session/application_calling_session_controller.h"
#include "apps/vexo/calling_session/application_operator_sip_recovery_coordinator.h"
#include "apps/vexo/host/application_authenticated_client_host.h"
#include "platform/async/qt_scheduler.h"
#include "testing/kamailio/kamailio_test.h"
#include "testing/support/event_loop_wait.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/testing/fake_incoming_call_ringer.h"
#include "vexo_calling/contracts/testing/fake_peer_rtc_media_engine.h"
#include "vexo_calling/runtime/isolate_calling_runtime.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_notifications/center/vexo_notification_center.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using testing::ApiTestBench;
using testing::KamailioServer;
using Json = ApiTestBench::Json;

const QString getStatus = u"/vexo.v1alpha6.OperatorService/GetStatus"_s;
const QStringList directoryProcedures{
    u"/vexo.v1alpha6.DirectoryService/ListUsers"_s,    u"/vexo.v1alpha6.DirectoryService/ListDepartments"_s,
    u"/vexo.v1alpha6.DirectoryService/ListQueues"_s,   u"/vexo.v1alpha6.DirectoryService/ListInbound"_s,
    u"/vexo.v1alpha6.DirectoryService/ListOutbound"_s,
};

bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound = 20s) {
    return vexo::testing::runUntil(condition, bound);
}

class HeldTokenProvider : public ClientAccessTokenProvider {
public:
    async::Future<std::optional<ClientAccessToken>> token() override {
        return async::Future<std::optional<ClientAccessToken>>::completed(
            ClientAccessToken{.value = u"YWxpY2U6c2VjcmV0"_s});
    }
};

class HostAtKamailioTest : public testing::KamailioTest {
protected:
    static void SetUpTestSuite() {
        KamailioTest::SetUpTestSuite();
        ApiTestBench::startServer();
    }
    static void TearDownTestSuite() {
        ApiTestBench::stopServer();
        KamailioTest::TearDownTestSuite();
    }

    void SetUp() override {
        KamailioTest::SetUp();
        for (const QString &procedure : directoryProcedures)
            bench.setSteps(procedure, Json::array({{{"response", Json::object()}}}));
        bench.setSteps(getStatus,
                       Json::array({{{"response", {{"status", 1}}}}, {{"response", {{"status", 1}}}}}));
    }

    ~HostAtKamailioTest() override {
        host.reset();
        if (calling) {
            auto closed = calling->close();
            EXPECT_TRUE(runUntil([&] { return closed.isCompleted(); }, 30s)) << "calling close";
        }
    }

    static ApplicationCallingSessionParts parts() {
        return {
            .createRuntime = [] { return std::make_shared<IsolateCallingRuntime>(); },
            .createClient =
                [](VexoCallingAudioSignalsConfiguration,
                   RuntimeCallingClient::DiagnosticCallback onDiagnostic, CallingRuntime &runtime) {
                    return ApplicationCallingClientParts{
                        .client = RuntimeCallingClient::create(
                            [](const RtcMediaEngineConfiguration &) {
                                return std::make_unique<FakePeerRtcMediaEngine>();
                            },
                            std::move(onDiagnostic), std::make_unique<FakeIncomingCallRinger>(), runtime),
                        .updateAudioSignals =
                            [](VexoCallingAudioSignalsConfiguration) {
                                return async::Future<void>::completed();
                            },
                        .attachController = {},
                    };
                },
        };
    }

    ClientRuntimeConfiguration configuration() {
        return ClientRuntimeConfiguration(
            {.apiUri = QUrl(bench.baseUrl()),
             .sipUri = QUrl(kamailio().wsUri()),
             .domain = KamailioServer::domain(),
             .recovery = {.initialDelay = 100ms, .maxDelay = 100ms, .jitterRatio = 0}});
    }

    void signIntoCalling(const QString &user) {
        calling = std::make_shared<ApplicationCallingSessionController>(
            ApplicationCallingSessionControllerOptions{.debugMode = false,
                                                       .displayVersion = u"2.0.0"_s,
                                                       .agentId = u"agent-7"_s,
                                                       .settingsPath = {},
                                                       .parts = parts()});
        auto started = calling->startApplicationScope({}, configuration(), {}, center, {},
                                                      [] { return async::Future<void>::completed(); });
        ASSERT_TRUE(runUntil([&] { return started.isCompleted(); })) << "application scope";
        auto activated = calling->activate({}, configuration(),
                                           {.login = user, .password = KamailioServer::user(user).password},
                                           {}, center, OperatorProfile({.userId = u"user-"_s + user}));
        ASSERT_TRUE(runUntil([&] { return activated.isCompleted(); }, 30s)) << "activation";
        ASSERT_TRUE(activated.hasValue());
        revisions = calling->snapshot().session->confirmations().listen(
            [this](const ApplicationSipRegistrationConfirmed &c) { confirmed.push_back(c.revision); });
        ASSERT_TRUE(runUntil([&] { return !confirmed.empty(); })) << "registration";
    }

    void makeHost(const QString &user) {
        AuthenticatedClientHostInputs inputs{
            .session = {.principal = {u"user-"_s + user, user},
                        .providerId = u"vexo-basic"_s,
                        .authenticatedAt = DateTime::utc(2026, 1, 1, 9, 0, 0),
                        .idleTimeout = 3600s},
            .accessPolicy = {true, false, false},
            .grantedAccessPolicy = {true, false, false},
            .callingSessionController = calling,
            .route = ClientApplicationRoute(u"operator"_s, u"contacts"_s),
            .notificationCenter = &center};
        host = std::make_unique<ApplicationAuthenticatedClientHost>(
            std::move(inputs),
            ApplicationAuthenticatedClientHost::Options{
                .clock = bench.scheduler(),
                .profile = OperatorProfile({.userId = u"user-"_s + user, .extension = u"101"_s}),
                .signOut = [] { return async::Future<void>::completed(); },
                .configurationResolution =
                    ClientConfigurationResolution{.configuration = configuration(),
                                                  .appliedSnapshot = ClientAppliedConfigurationSnapshot(
                                                      ClientConfigurationSource::defaultRemote(), 2, 3,
                                                      DateTime::utc(2026, 1, 1, 8, 0, 0), {})},
                .accessTokenProvider = std::make_shared<SingleFlightClientAccessTokenProvider>(
                    std::make_shared<HeldTokenProvider>())});
    }

    ApiTestBench bench;
    VexoNotificationCenter center{bench.scheduler()};
    std::shared_ptr<ApplicationCallingSessionController> calling;
    async::StreamSubscription revisions;
    std::vector<qint64> confirmed;
    std::unique_ptr<ApplicationAuthenticatedClientHost> host;
};

TEST_F(HostAtKamailioTest, TheConfirmedRegistrationIsReconciledOnceTheStatusRepositoryIsThere) {
    signIntoCalling(u"alice"_s);
    makeHost(u"alice"_s);
    ASSERT_TRUE(runUntil([&] { return host->sessionStarted().isCompleted(); })) << "server session";
    ASSERT_TRUE(host->apiSession());
    ASSERT_TRUE(host->sipRecovery());
    EXPECT_FALSE(host->sipRecovery()->isPaused());

    ASSERT_TRUE(runUntil([&] { return !bench.requests(getStatus).empty(); }))
        << "the status is read back after the registration";
    const Json reads = bench.requests(getStatus);
    const Json users = bench.requests(directoryProcedures[0]);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_GT(reads[0]["seq"].get<int>(), users[0]["seq"].get<int>()) << "not before the session is open";
    QStringList codes;
    for (const auto &notification : center.snapshot().notifications())
        codes << notification.code() + u": "_s + notification.message();
    EXPECT_TRUE(codes.isEmpty()) << codes.join(u"\n"_s).toStdString();
}

}  // namespace
}  // namespace vexo
