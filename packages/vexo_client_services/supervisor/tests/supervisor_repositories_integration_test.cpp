// The departments, call-limits, group-number and inbound campaign repositories against the node
// Connect test server (h2c): each procedure through its steps and the server's request log, close
// cutting off a held call, the GOAWAY peer for the call-limit retry, and the services session
// handing the four out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_call_limits_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_departments_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_group_numbers_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_inbound_campaigns_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/tests/http2_peer.h"
#include "vexo_client_services/tests/test_token_source.h"
#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;
using Retry = VexoClientFailureRetryability;
using Slot = VexoClientServicesSlot;

const QString listLimits = QStringLiteral("/vexo.v1alpha6.GroupService/ListLimits");
const QString saveLimits = QStringLiteral("/vexo.v1alpha6.GroupService/SaveLimits");
const QString listGroups = QStringLiteral("/vexo.v1alpha6.GroupService/ListGroups");
const QString listAgents = QStringLiteral("/vexo.v1alpha6.GroupService/ListAgents");
const QString listDepartments = QStringLiteral("/vexo.v1alpha6.MonitorService/ListDepartments");
const QString setUserStatus = QStringLiteral("/vexo.v1alpha6.SupervisorService/SetUserStatus");
const QString listCampaigns = QStringLiteral("/vexo.v1alpha6.InboundService/ListCampaigns");
const QString inboundAgents = QStringLiteral("/vexo.v1alpha6.InboundService/ListAgents");
const QString getSettings = QStringLiteral("/vexo.v1alpha6.InboundService/GetSettings");
const QString saveSettings = QStringLiteral("/vexo.v1alpha6.InboundService/SaveSettings");

Json response(Json message) {
    return Json::array({{{"response", std::move(message)}}});
}

Json error(const char *code, const char *message) {
    return Json::array({{{"error", {{"code", code}, {"message", message}}}}});
}

Json held() {
    return Json::array({{{"hold", true}}});
}

std::string describe(const VexoClientFailure &failure) {
    return (failure.code() + QStringLiteral(" | ") + failure.message() + QStringLiteral(" | ") +
            clientEnumName(failure.retryability()))
        .toStdString();
}

class SupervisorRepositoriesIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    template <class T>
    VexoClientResult<T> result(async::Future<VexoClientResult<T>> future) {
        auto settled = bench.wait(std::move(future));
        EXPECT_TRUE(settled.hasValue());
        return settled.value();
    }
    // Closes the repository once the server holds the call (the `calls`-th of its path), and
    // answers how the call ended.
    template <class Repository, class T>
    VexoClientResult<T> closedWhileHeld(Repository &repository, const QString &path,
                                        async::Future<VexoClientResult<T>> future, std::size_t calls = 1) {
        EXPECT_TRUE(bench.runUntil([&] { return bench.requests(path).size() == calls; }));
        auto closing = repository.close();
        auto ended = result(std::move(future));
        EXPECT_TRUE(bench.wait(closing).hasValue());
        EXPECT_TRUE(bench.runUntil([&] { return bench.requests(path)[calls - 1].value("aborted", false); }));
        return ended;
    }

    ApiTestBench bench;
    VexoApiSupervisorCallLimitsRepository limits{bench.scheduler(), bench.transport(), 15s};
    VexoApiSupervisorDepartmentsRepository departments{bench.scheduler(), bench.transport(), 15s};
    VexoApiSupervisorGroupNumbersRepository groups{bench.scheduler(), bench.transport(), 15s};
    VexoApiSupervisorInboundCampaignsRepository inbound{bench.scheduler(), bench.transport(), 15s};
};

TEST_F(SupervisorRepositoriesIntegration, AnEmptyLimitsListIsAnEmptySnapshotStampedWhenItCame) {
    const DateTime before = bench.scheduler().now();
    const auto loaded = result(limits.load());
    const DateTime after = bench.scheduler().now();
    ASSERT_TRUE(loaded.isSuccess()) << describe(loaded.failure());
    EXPECT_TRUE(loaded.value().limits().isEmpty());
    EXPECT_TRUE(loaded.value().fetchedAt().isUtc());
    EXPECT_GE(loaded.value().fetchedAt(), before);
    EXPECT_LE(loaded.value().fetchedAt(), after);
}

TEST_F(SupervisorRepositoriesIntegration, LimitsOfCaseTwinsFailTheLoadAsUnexpected) {
    bench.setSteps(listLimits, response({{"agents",
                                          {{"u1", {{"limitCalls", 1}, {"groupCalls", 0}}},
                                           {"U1", {{"limitCalls", 2}, {"groupCalls", 0}}}}}}));
    const auto loaded = result(limits.load());
    ASSERT_TRUE(loaded.isFailure());
    EXPECT_EQ(loaded.failure().code(), "supervisor.call_limits.unexpected");
    EXPECT_EQ(loaded.failure().retryability(), Retry::never);
}

TEST_F(SupervisorRepositoriesIntegration, ASaveSendsTrimmedIdsInTheirCaseAbsentAsZeroAndNothingWhenRefused) {
    const auto refused = result(limits.save({{"u1", 1}, {"a", 1}, {"U1", 1}}));
    EXPECT_EQ(refused.failure().code(), "supervisor.call_limits.invalid_user_id");
    EXPECT_EQ(result(limits.save({{"u1", 1}, {"U1", -1}})).failure().code(),
              "supervisor.call_limits.duplicate_user_id");
    EXPECT_EQ(result(limits.save({{"u1", 2147483648}})).failure().code(),
              "supervisor.call_limits.invalid_limit");
    EXPECT_TRUE(bench.requests(saveLimits).empty());

    ASSERT_TRUE(result(limits.save({{" User_1 ", 4}, {"u2", std::nullopt}})).isSuccess());
    ASSERT_TRUE(result(limits.save({})).isSuccess());
    const Json logged = bench.requests(saveLimits);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0]["fields"],
              Json({{"agents", {{"User_1", {{"limitCalls", 4}}}, {"u2", {{"limitCalls", 0}}}}}}));
    EXPECT_EQ(logged[1]["fields"], Json({{"agents", Json::object()}}));
}

TEST_F(SupervisorRepositoriesIntegration, UnavailableIsSafeForReadsAndNeverForMutations) {
    bench.setSteps(listLimits, error("unavailable", "limits down"));
    bench.setSteps(saveLimits, error("unavailable", "limits down"));
    bench.setSteps(listDepartments, error("unavailable", "monitor down"));
    bench.setSteps(setUserStatus, error("unavailable", "supervisor down"));
    EXPECT_EQ(describe(result(limits.load()).failure()),
              "supervisor.call_limits.unavailable | limits down | safe");
    EXPECT_EQ(describe(result(limits.save({{"u1", 1}})).failure()),
              "supervisor.call_limits.unavailable | limits down | never");
    EXPECT_EQ(describe(result(departments.loadDepartments()).failure()),
              "supervisor.departments.unavailable | monitor down | safe");
    EXPECT_EQ(describe(result(departments.setUserStatus(
                                  SupervisorUserStatusCommand::create("u1", SupervisorUserStatus::onBreak)))
                           .failure()),
              "supervisor.departments.unavailable | supervisor down | never");
    EXPECT_EQ(bench.requests(saveLimits).size(), 1u);
    EXPECT_EQ(bench.requests(setUserStatus).size(), 1u);
}

TEST_F(SupervisorRepositoriesIntegration, ACloseDuringAHeldSaveOrStatusChangeAnswersClosed) {
    bench.setSteps(saveLimits, held());
    const auto saved = closedWhileHeld(limits, saveLimits, limits.save({{"u1", 1}}));
    EXPECT_EQ(describe(saved.failure()),
              "supervisor.call_limits.closed | Supervisor call-limit repository is closed. | never");

    bench.setSteps(setUserStatus, held());
    const auto set = closedWhileHeld(
        departments, setUserStatus,
        departments.setUserStatus(SupervisorUserStatusCommand::create("u1", SupervisorUserStatus::blocked)));
    EXPECT_EQ(describe(set.failure()),
              "supervisor.departments.closed | Supervisor departments repository is closed. | never");
}

TEST_F(SupervisorRepositoriesIntegration, DepartmentsAreTrimmedWithoutBlanksOrLaterCaseTwins) {
    Json listed = {{"departmentIds", {" d1 ", "", "D1", "d2"}}};
    bench.setSteps(listDepartments, Json::array({{{"response", listed}}, {{"response", Json::object()}}}));
    const auto ids = result(departments.loadDepartments());
    ASSERT_TRUE(ids.isSuccess()) << describe(ids.failure());
    EXPECT_EQ(ids.value(), QStringList({"d1", "d2"}));
    const auto empty = result(departments.loadDepartments());
    ASSERT_TRUE(empty.isSuccess());
    EXPECT_TRUE(empty.value().isEmpty());
}

TEST_F(SupervisorRepositoriesIntegration, AStatusChangeSendsItsNumberNeverClearsCallsAndRefusesAShortId) {
    EXPECT_EQ(result(departments.setUserStatus(
                         SupervisorUserStatusCommand::create("a", SupervisorUserStatus::offline)))
                  .failure()
                  .code(),
              "supervisor.departments.invalid_user_id");
    EXPECT_TRUE(bench.requests(setUserStatus).empty());
    ASSERT_TRUE(result(departments.setUserStatus(
                           SupervisorUserStatusCommand::create(" u1 ", SupervisorUserStatus::offline)))
                    .isSuccess());
    const Json logged = bench.requests(setUserStatus);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["fields"], Json({{"userId", "u1"},
                                         {"status", 6},
                                         {"comment", ""},
                                         {"meta", Json::object()},
                                         {"isClearCalls", false}}));
}

TEST_F(SupervisorRepositoriesIntegration, GroupNumberAgentsTakeTheRequestedIdOrFailForAnotherQueue) {
    Json withoutId = {{"agents", {{"u2", Json::object()}, {"u1", Json::object()}}}, {"active", true}};
    Json otherQueue = {{"queueId", "Q1"}};
    bench.setSteps(listAgents, Json::array({{{"response", withoutId}}, {{"response", otherQueue}}}));
    const auto agents = result(groups.loadAgents(QStringLiteral("  q1 ")));
    ASSERT_TRUE(agents.isSuccess()) << describe(agents.failure());
    EXPECT_EQ(agents.value().queueId(), "q1");
    EXPECT_TRUE(agents.value().active());
    ASSERT_EQ(agents.value().agents().size(), 2);
    EXPECT_EQ(agents.value().agents()[0].userId(), "u1");

    const auto mismatch = result(groups.loadAgents(QStringLiteral("q1")));
    ASSERT_TRUE(mismatch.isFailure());
    EXPECT_EQ(mismatch.failure().code(), "supervisor.group_numbers.queue_identity_mismatch");
    EXPECT_EQ(mismatch.failure().details(),
              value::ValueMap({{QStringLiteral("requested_queue_id"), QStringLiteral("q1")},
                               {QStringLiteral("actual_queue_id"), QStringLiteral("Q1")}}));
    const Json logged = bench.requests(listAgents);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0]["fields"], Json({{"queueId", "q1"}}));
}

TEST_F(SupervisorRepositoriesIntegration, GroupNumbersAreFoundByAnyCaseAndCaseTwinsFailTheList) {
    Json q1Counters = {
        {"agentsTotal", 10}, {"agentsActive", 3}, {"agentsPaused", 2}, {"callsAcceptedTransfer", 7}};
    Json sorted = {{"queues", {{"q2", Json::object()}, {"q1", q1Counters}}}};
    Json twins = {{"queues", {{"Q1", Json::object()}, {"q1", Json::object()}}}};
    bench.setSteps(listGroups, Json::array({{{"response", sorted}}, {{"response", twins}}}));
    const auto listed = result(groups.loadGroupNumbers());
    ASSERT_TRUE(listed.isSuccess()) << describe(listed.failure());
    const auto q1 = listed.value().byQueueId(QStringLiteral(" Q1 "));
    ASSERT_TRUE(q1.has_value());
    EXPECT_EQ(q1->agentsAbsent(), 5);
    EXPECT_EQ(q1->callsTransferred(), 7);
    EXPECT_EQ(result(groups.loadGroupNumbers()).failure().code(), "supervisor.group_numbers.unexpected");
}

TEST_F(SupervisorRepositoriesIntegration, ExhaustedGroupNumbersAreNeverRetryableAndCloseCancelsALoad) {
    bench.setSteps(listGroups, error("resource_exhausted", "busy"));
    EXPECT_EQ(describe(result(groups.loadGroupNumbers()).failure()),
              "supervisor.group_numbers.resource_exhausted | busy | never");
    bench.setSteps(listAgents, held());
    const auto cut = closedWhileHeld(groups, listAgents, groups.loadAgents(QStringLiteral("q1")));
    EXPECT_EQ(describe(cut.failure()),
              "supervisor.group_numbers.canceled | Supervisor group-number repository closed. | never");
}

TEST_F(SupervisorRepositoriesIntegration, InboundCampaignsAreSortedAndKeyedLowerCasedAndCaseTwinsFail) {
    Json sorted = {{"inbound", {{"b1", {{"queueId", "q1"}}}, {"A1", Json::object()}}}};
    Json twins = {{"inbound", {{"c1", Json::object()}, {"C1", Json::object()}}}};
    bench.setSteps(listCampaigns, Json::array({{{"response", sorted}}, {{"response", twins}}}));
    const auto listed = result(inbound.loadCampaigns());
    ASSERT_TRUE(listed.isSuccess()) << describe(listed.failure());
    ASSERT_EQ(listed.value().campaigns().size(), 2);
    EXPECT_EQ(listed.value().campaigns()[0].inboundId(), "A1");
    EXPECT_EQ(listed.value().campaigns()[0].queueId(), "");
    EXPECT_EQ(listed.value().campaignsById().keys(), QStringList({"a1", "b1"}));
    EXPECT_EQ(result(inbound.loadCampaigns()).failure().code(), "supervisor.inbound.unexpected");
}

TEST_F(SupervisorRepositoriesIntegration, InboundSettingsAbsentBlankOrWholeAndABlankIdSendsNothing) {
    EXPECT_EQ(result(inbound.loadAgents(QStringLiteral("  "))).failure().code(),
              "supervisor.inbound.invalid_inbound_id");
    EXPECT_TRUE(bench.requests(inboundAgents).empty());
    Json blank = {{"settings", {{"title", " "}, {"queueId", "q1"}}}};
    Json complete = {{"settings", {{"title", "T"}, {"queueId", "q1"}, {"meta", {{"k", "v"}}}}}};
    bench.setSteps(
        getSettings,
        Json::array({{{"response", Json::object()}}, {{"response", blank}}, {{"response", complete}}}));
    const auto absent = result(inbound.loadSettings(QStringLiteral(" c1 ")));
    ASSERT_TRUE(absent.isSuccess()) << describe(absent.failure());
    EXPECT_FALSE(absent.value().settings().has_value());
    EXPECT_EQ(result(inbound.loadSettings(QStringLiteral("c1"))).failure().code(),
              "supervisor.inbound.unexpected");
    const auto whole = result(inbound.loadSettings(QStringLiteral("c1")));
    ASSERT_TRUE(whole.isSuccess());
    ASSERT_TRUE(whole.value().settings().has_value());
    EXPECT_EQ(whole.value().settings()->meta().value(QStringLiteral("k")), "v");
    EXPECT_EQ(bench.requests(getSettings)[0]["fields"], Json({{"inboundId", "c1"}}));
}

TEST_F(SupervisorRepositoriesIntegration, AnInboundSaveIsLoggedWithItsMetaAndCloseCancelsAHeldOne) {
    QMap<QString, QString> meta;
    meta.insert(QStringLiteral("region"), QStringLiteral("north"));
    const SupervisorInboundSettings settings(
        {.title = "T", .description = "d", .queueId = "q1", .slug = "s", .meta = meta});
    ASSERT_TRUE(
        result(inbound.saveSettings(SupervisorInboundSaveSettingsRequest("c1", settings))).isSuccess());
    const Json logged = bench.requests(saveSettings);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["fields"], Json({{"inboundId", "c1"},
                                         {"settings",
                                          {{"title", "T"},
                                           {"description", "d"},
                                           {"queueId", "q1"},
                                           {"slug", "s"},
                                           {"meta", {{"region", "north"}}}}}}));

    bench.setSteps(saveSettings, held());
    const auto cut = closedWhileHeld(
        inbound, saveSettings, inbound.saveSettings(SupervisorInboundSaveSettingsRequest("c1", settings)), 2);
    EXPECT_EQ(describe(cut.failure()),
              "supervisor.inbound.canceled | Supervisor inbound campaigns repository closed. | never");
}

// Opens a stream on the same connection just before each call, so that every call goes second on
// its connection, the one the GOAWAY peer refuses.
class FillerFirstTransport : public api::ConnectCallTransport {
public:
    explicit FillerFirstTransport(std::shared_ptr<api::ConnectTransport> inner) : inner_(std::move(inner)) {}
    async::Future<QByteArray> unary(QString procedure, QByteArray message,
                                    api::ConnectCallOptions options) override {
        inner_->unary(QStringLiteral("/filler"), QByteArray()).ignore();
        return inner_->unary(std::move(procedure), std::move(message), std::move(options));
    }
    async::Stream<QByteArray> serverStream(QString procedure, QByteArray message,
                                           api::ConnectCallOptions options) override {
        return inner_->serverStream(std::move(procedure), std::move(message), std::move(options));
    }

private:
    std::shared_ptr<api::ConnectTransport> inner_;
};

TEST_F(SupervisorRepositoriesIntegration, AStreamRefusedByGoawayIsReadOnceMoreButNeverSavedTwice) {
    struct Case {
        const char *name;
        bool save;
        int sessions;
        int streams;
    };
    for (const Case &c :
         std::initializer_list<Case>{{"ListLimits", false, 2, 4}, {"SaveLimits", true, 1, 2}}) {
        SCOPED_TRACE(c.name);
        testing::Http2Peer peer({QStringLiteral("--mode"), QStringLiteral("goaway-second")});
        auto transport = std::make_shared<FillerFirstTransport>(
            api::createVexoApiTransport(bench.scheduler(), QUrl(peer.baseUrl()), {}));
        VexoApiSupervisorCallLimitsRepository repository(bench.scheduler(), transport, 15s);
        const VexoClientFailure failure =
            c.save ? result(repository.save({{"u1", 1}})).failure() : result(repository.load()).failure();
        EXPECT_EQ(failure.code(), "supervisor.call_limits.unknown");
        EXPECT_EQ(failure.retryability(), c.save ? Retry::never : Retry::afterReconnect);
        EXPECT_EQ(peer.count(QStringLiteral("session")), c.sessions);
        EXPECT_EQ(peer.count(QStringLiteral("stream")), c.streams);
    }
}

TEST_F(SupervisorRepositoriesIntegration, TheSessionHandsOutTheFourRepositoriesAndClosesThem) {
    auto opened = bench.wait(VexoClientServicesSession::open(
        bench.scheduler(), std::make_shared<testing::TestTokenSource>(),
        VexoApiSessionOptions(QUrl(bench.baseUrl()), VexoSessionGeneration(1)),
        [](std::shared_ptr<VexoClientServicesSession>) { return async::Future<void>::completed(); }));
    ASSERT_TRUE(opened.hasValue());
    const auto session = opened.value();
    const auto callLimits =
        session->resourceAs<VexoApiSupervisorCallLimitsRepository>(Slot::supervisorCallLimitsRepository);
    const auto departmentsRepository =
        session->resourceAs<VexoApiSupervisorDepartmentsRepository>(Slot::supervisorDepartmentsRepository);
    const auto groupNumbers =
        session->resourceAs<VexoApiSupervisorGroupNumbersRepository>(Slot::supervisorGroupNumbersRepository);
    const auto campaigns = session->resourceAs<VexoApiSupervisorInboundCampaignsRepository>(
        Slot::supervisorInboundCampaignsRepository);
    EXPECT_EQ(session->resourceAs<SupervisorCallLimitsRepository>(Slot::supervisorCallLimitsRepository),
              callLimits);
    EXPECT_EQ(session->supervisorDepartmentsRepository(), departmentsRepository);
    EXPECT_EQ(session->supervisorGroupNumbersRepository(), groupNumbers);
    EXPECT_EQ(session->supervisorInboundCampaignsRepository(), campaigns);

    bench.setSteps(listDepartments, response({{"departmentIds", {"d1"}}}));
    ASSERT_TRUE(result(departmentsRepository->loadDepartments()).isSuccess());
    EXPECT_EQ(bench.requests(listDepartments)[0]["headers"]["authorization"], "Basic YW5uYTpzZWNyZXQ=");

    EXPECT_TRUE(bench.wait(session->close()).hasValue());
    EXPECT_TRUE(callLimits->isClosed());
    EXPECT_TRUE(departmentsRepository->isClosed());
    EXPECT_TRUE(groupNumbers->isClosed());
    EXPECT_TRUE(campaigns->isClosed());
}

}  // namespace
}  // namespace vexo
