// The host's server sessions against the Connect test server over h2c: the first opens with the
// sign-in's profile and a fresh directory, the status repository works on it under the Basic token,
// another configuration source opens the second generation, a reopening the server refuses leaves
// the first one working, and a first opening it refuses is one notice.
#include <gtest/gtest.h>

#include "apps/vexo/host/application_authenticated_client_host.h"
#include "apps/vexo/session/testing/fake_calling_session_controller.h"
#include "client_application/settings_storage/stored_client_settings_repository.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/testing/scripted_calling_controller_events.h"
#include "vexo_client_contracts/monitoring/presence_monitor.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_notifications/center/vexo_notification_center.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString listUsers = u"/vexo.v1alpha6.DirectoryService/ListUsers"_s;
const QStringList directoryProcedures{
    listUsers,
    u"/vexo.v1alpha6.DirectoryService/ListDepartments"_s,
    u"/vexo.v1alpha6.DirectoryService/ListQueues"_s,
    u"/vexo.v1alpha6.DirectoryService/ListInbound"_s,
    u"/vexo.v1alpha6.DirectoryService/ListOutbound"_s,
};
const QString setStatus = u"/vexo.v1alpha6.OperatorService/SetStatus"_s;
const QString getInfo = u"/vexo.v1alpha6.OperatorService/GetInfo"_s;
// "anna:secret"
const QString basicValue = u"YW5uYTpzZWNyZXQ="_s;

class HeldTokenProvider : public ClientAccessTokenProvider {
public:
    async::Future<std::optional<ClientAccessToken>> token() override {
        return async::Future<std::optional<ClientAccessToken>>::completed(
            ClientAccessToken{.value = basicValue});
    }
};

// Every configuration read names the bench's server.
class BenchLoader final : public ClientConfigurationDocumentLoader {
public:
    explicit BenchLoader(QString api) : api_(std::move(api)) {}
    async::Future<QString> loadRemote(QUrl) override { return load(); }
    async::Future<QString> loadLocal(QString) override { return load(); }

private:
    async::Future<QString> load() {
        return async::Future<QString>::completed(
            uR"({"schemaVersion": 2, "revision": 4, "server": {"api": "%1", "sip": "wss://sip.example.test",
                "domain": "d.test"}})"_s.arg(api_));
    }
    QString api_;
};

class MemoryStorage final : public ClientSettingsStorage {
public:
    async::Future<std::optional<QString>> read() override {
        return async::Future<std::optional<QString>>::completed(std::nullopt);
    }
    async::Future<void> write(QString) override { return async::Future<void>::completed(); }
    QString path() const override { return u"/settings.json"_s; }
};

class ApplicationAuthenticatedClientHostApiIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    void SetUp() override {
        for (const QString &procedure : directoryProcedures)
            bench.setSteps(procedure,
                           Json::array({{{"response", Json::object()}}, {{"response", Json::object()}}}));
        bench.setSteps(setStatus,
                       Json::array({{{"response", Json::object()}}, {{"response", Json::object()}}}));
        bench.wait(settings.load()).ignore();
    }

    ClientConfigurationResolution resolution() const {
        const auto configuration = ClientRuntimeConfiguration({.apiUri = QUrl(bench.baseUrl()),
                                                               .sipUri = QUrl(u"wss://sip.example.test"_s),
                                                               .domain = u"d.test"_s,
                                                               .recovery = {.presenceRecoveryMaxAttempts = 2,
                                                                            .initialDelay = 10ms,
                                                                            .maxDelay = 20ms,
                                                                            .jitterRatio = 0}});
        return {
            .configuration = configuration,
            .appliedSnapshot = ClientAppliedConfigurationSnapshot(
                ClientConfigurationSource::defaultRemote(), 2, 3, DateTime::utc(2026, 1, 1, 8, 0, 0), {})};
    }

    std::unique_ptr<ApplicationAuthenticatedClientHost> makeHost() {
        AuthenticatedClientHostInputs inputs{
            .session = {.principal = {u"u1"_s, u"anna"_s},
                        .providerId = u"vexo-basic"_s,
                        .authenticatedAt = DateTime::utc(2026, 1, 1, 9, 0, 0),
                        .idleTimeout = 3600s},
            .accessPolicy = {true, false, false},
            .grantedAccessPolicy = {true, false, false},
            .callingSessionController = calling,
            .route = ClientApplicationRoute(u"operator"_s, u"contacts"_s),
            .configurationResolver = &resolver,
            .settingsRepository = &settings,
            .notificationCenter = &center};
        return std::make_unique<ApplicationAuthenticatedClientHost>(
            std::move(inputs), ApplicationAuthenticatedClientHost::Options{
                                   .clock = bench.scheduler(),
                                   .profile = OperatorProfile({.userId = u"u1"_s, .extension = u"101"_s}),
                                   .signOut =
                                       [this] {
                                           ++signOuts;
                                           return async::Future<void>::completed();
                                       },
                                   .configurationResolution = resolution(),
                                   .accessTokenProvider = tokens});
    }

    QStringList codes() const {
        QStringList found;
        for (const auto &notification : center.snapshot().notifications()) found.prepend(notification.code());
        return found;
    }
    int signOuts = 0;
    int setStatusRequests() const { return static_cast<int>(bench.requests(setStatus).size()); }

    ApiTestBench bench;
    std::shared_ptr<SingleFlightClientAccessTokenProvider> tokens =
        std::make_shared<SingleFlightClientAccessTokenProvider>(std::make_shared<HeldTokenProvider>());
    VexoNotificationCenter center{bench.scheduler()};
    std::shared_ptr<testing::FakeCallingSessionController> calling =
        std::make_shared<testing::FakeCallingSessionController>(
            testing::FakeCallingSessionController::Creation{});
    BenchLoader loader{bench.baseUrl()};
    DefaultClientConfigurationResolver resolver{loader};
    StoredClientSettingsRepository settings{std::make_shared<MemoryStorage>(), [](const ClientFailure &) {},
                                            [] { return u"agent-1"_s; }};
};

TEST_F(ApplicationAuthenticatedClientHostApiIntegration, SignInOpensTheFirstSessionAndStatusesGoToIt) {
    auto host = makeHost();
    bench.wait(host->sessionStarted()).ignore();
    ASSERT_TRUE(host->apiSession());
    EXPECT_EQ(host->apiSession()->generation(), 1);
    EXPECT_EQ(bench.requests(getInfo).size(), 0u) << "the sign-in's profile is known";
    for (const QString &procedure : directoryProcedures) {
        SCOPED_TRACE(procedure.toStdString());
        ASSERT_EQ(bench.requests(procedure).size(), 1u);
        EXPECT_EQ(bench.requests(procedure)[0]["headers"]["authorization"],
                  "Basic " + basicValue.toStdString());
    }

    auto selected = host->operatorStatus().selectManualStatus(OperatorManualStatus::onBreak, u"Обед"_s);
    bench.wait(std::move(selected)).ignore();
    EXPECT_EQ(setStatusRequests(), 1);
    EXPECT_TRUE(center.snapshot().notifications().empty());

    host->dispose();
    bench.runUntil([&] { return !host->apiSession() || !host->apiSession()->services()->isOpen(); }, 5s);
}

TEST_F(ApplicationAuthenticatedClientHostApiIntegration,
       AReopeningTheServerRefusesKeepsTheFirstSessionWorking) {
    auto host = makeHost();
    bench.wait(host->sessionStarted()).ignore();
    ASSERT_TRUE(host->apiSession());
    const auto first = host->apiSession();

    bench.setSteps(listUsers, Json::array({{{"error", {{"code", "unavailable"}, {"message", "down"}}}}}));
    const ClientSettings current = settings.settings().value();
    auto applied = host->applySettings(current.copyWith(
        {.network =
             current.network().copyWith({.source = ClientLocalFileConfigurationSource(u"/cfg/b.json"_s)})}));
    bench.wait(applied).ignore();
    ASSERT_TRUE(applied.hasError()) << "the settings dialog reports it";
    EXPECT_EQ(host->apiSession(), first);
    EXPECT_TRUE(first->services()->isOpen());

    auto selected = host->operatorStatus().selectManualStatus(OperatorManualStatus::onBreak, u"Обед"_s);
    bench.wait(std::move(selected)).ignore();
    EXPECT_EQ(setStatusRequests(), 1) << "the first session's status repository is attached again";
    host.reset();
}

TEST_F(ApplicationAuthenticatedClientHostApiIntegration, AnotherSourceOpensGenerationTwoAndStatusesGoToIt) {
    auto host = makeHost();
    bench.wait(host->sessionStarted()).ignore();
    ASSERT_TRUE(host->apiSession());
    const auto first = host->apiSession();

    const ClientSettings current = settings.settings().value();
    auto applied = host->applySettings(current.copyWith(
        {.network =
             current.network().copyWith({.source = ClientLocalFileConfigurationSource(u"/cfg/b.json"_s)})}));
    bench.wait(applied).ignore();
    ASSERT_TRUE(applied.hasValue()) << async::errorText(applied.error().exception).toStdString();
    ASSERT_TRUE(host->apiSession());
    EXPECT_EQ(host->apiSession()->generation(), 2);
    EXPECT_NE(host->apiSession(), first);
    for (const QString &procedure : directoryProcedures) {
        SCOPED_TRACE(procedure.toStdString());
        EXPECT_EQ(bench.requests(procedure).size(), 2u) << "a fresh directory for the new session";
    }
    EXPECT_TRUE(bench.runUntil([&] { return !first->services()->isOpen(); }, 5s))
        << "the first one is closed";

    auto selected = host->operatorStatus().selectManualStatus(OperatorManualStatus::onBreak, u"Обед"_s);
    bench.wait(std::move(selected)).ignore();
    EXPECT_EQ(setStatusRequests(), 1);
    EXPECT_TRUE(codes().isEmpty()) << codes().join(u' ').toStdString();
    host.reset();
}

TEST_F(ApplicationAuthenticatedClientHostApiIntegration,
       AFirstOpeningTheServerRefusesIsOneNoticeAndNoSession) {
    bench.setSteps(listUsers, Json::array({{{"error", {{"code", "unavailable"}, {"message", "down"}}}}}));
    auto host = makeHost();
    bench.wait(host->sessionStarted()).ignore();
    EXPECT_FALSE(host->apiSession());
    EXPECT_EQ(codes(), QStringList{u"session.initialize_failed"_s});
    EXPECT_EQ(signOuts, 0) << "the signed-in user stays; the pages say there is no server session";
    host.reset();
}

TEST_F(ApplicationAuthenticatedClientHostApiIntegration,
       AnExhaustedPresenceIsToldAndEndsTheSessionAfterTheCall) {
    const QString watch = u"/vexo.v1alpha6.MonitorService/WatchPresences"_s;
    bench.setSteps(watch,
                   Json::array({{{"stream", Json::array()},
                                 {"end", {{"error", {{"code", "unavailable"}, {"message", "Restarting."}}}}},
                                 {"repeat", true}}}));
    calling->startApplicationScope({}, resolution().configuration, {}, center, {}, {}).ignore();
    bench.runUntil([&] { return calling->session() != nullptr; }, 5s);
    auto &events = calling->fakeSession()->events;
    events.show({testing::call(u"c1"_s, CallDirection::incoming, CallState::active)});
    auto host = makeHost();
    bench.wait(host->sessionStarted()).ignore();
    ASSERT_TRUE(host->apiSession());

    auto lease = host->apiSession()->operatorDependencies().presenceMonitor->openLease();
    lease->updateSelection(PresenceWatchSelection({.userIds = {u"u2"_s}})).ignore();
    ASSERT_TRUE(bench.runUntil([&] { return codes().contains(u"monitor.presence_recovery_exhausted"_s); }));
    EXPECT_EQ(codes(), (QStringList{u"monitor.presence_recovery_started"_s,
                                    u"monitor.presence_recovery_exhausted"_s}));
    bench.runUntil([] { return false; }, 100ms);
    EXPECT_EQ(signOuts, 0) << "not during the call";

    events.show({});
    bench.runUntil([&] { return signOuts > 0; }, 5s);
    EXPECT_EQ(signOuts, 1) << "calling's session has no logout action: the host signs out itself";
    lease.reset();
    host.reset();
}

}  // namespace
}  // namespace vexo
