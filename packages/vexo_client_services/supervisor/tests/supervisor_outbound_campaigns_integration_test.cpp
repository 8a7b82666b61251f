// The outbound campaigns repository against the node Connect test server (h2c): each procedure
// through its scenario and the server's request log, close cutting off a held call, and the
// services session handing the repository out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_outbound_campaigns_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/tests/test_token_source.h"
#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;
using Retry = VexoClientFailureRetryability;
using Policy = SupervisorOutboundCustomerConflictPolicy;
using Time = SupervisorOutboundTimeOfDay;

QString path(const char *procedure) {
    return QStringLiteral("/vexo.v1alpha6.OutboundService/") + procedure;
}

const QString listCampaigns = path("ListCampaigns");
const QString listAgents = path("ListAgents");
const QString listCustomers = path("ListCustomers");
const QString addCustomers = path("AddCustomers");
const QString removeCustomers = path("RemoveCustomers");
const QString setActivity = path("SetActivity");
const QString getSettings = path("GetSettings");
const QString saveSettings = path("SaveSettings");
const QString getScheduler = path("GetScheduler");
const QString saveScheduler = path("SaveScheduler");
const QString archive = path("Archive");

Json response(Json message) {
    return Json::array({{{"response", std::move(message)}}});
}

Json entry(const char *key, Json value) {
    return {{"key", key}, {"value", std::move(value)}};
}

class OutboundIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    template <class T>
    VexoClientResult<T> settled(async::Future<VexoClientResult<T>> future) {
        auto done = bench.wait(std::move(future));
        EXPECT_TRUE(done.hasValue());
        return done.value();
    }

    template <class T>
    static void expectUnexpected(const VexoClientResult<T> &result, const char *operation) {
        ASSERT_TRUE(result.isFailure());
        EXPECT_EQ(result.failure().code(), "supervisor.outbound.unexpected");
        EXPECT_EQ(result.failure().operation(), operation);
        EXPECT_EQ(result.failure().source(), "supervisor_outbound_campaigns");
        EXPECT_EQ(result.failure().retryability(), Retry::never);
    }

    static QStringList customerIds(const SupervisorOutboundCustomersSnapshot &snapshot) {
        QStringList ids;
        for (const auto &customer : snapshot.customers()) ids.append(customer.customerId());
        return ids;
    }

    ApiTestBench bench;
    VexoApiSupervisorOutboundCampaignsRepository repository{bench.scheduler(), bench.transport(), 15s};
};

TEST_F(OutboundIntegration, ListCampaignsIsSortedByLowerCasedIdAndAnEmptyGroupNumberIsUnexpected) {
    bench.setSteps(
        listCampaigns,
        response({{"outbound",
                   {entry("b", {{"queueId", " q2 "}, {"agentsNoCalls", 4}, {"customersCompleted", 7}}),
                    entry("A", {{"queueId", "q1"}, {"active", true}, {"callsLost", 9}})}}}));
    const auto campaigns = settled(repository.loadCampaigns());
    ASSERT_TRUE(campaigns.isSuccess()) << campaigns.failure().toString().toStdString();
    const auto &list = campaigns.value().campaigns();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].outboundId(), "A");
    EXPECT_TRUE(list[0].active());
    EXPECT_EQ(list[1].queueId(), "q2");
    EXPECT_EQ(list[1].agentsNoCalls(), 4);
    EXPECT_EQ(list[1].customersCompleted(), 7);
    EXPECT_TRUE(campaigns.value().campaignsById().contains("a"));

    bench.setSteps(listCampaigns, response({{"outbound", {entry("c1", {{"queueId", "  "}})}}}));
    expectUnexpected(settled(repository.loadCampaigns()), "supervisor.outbound.list_campaigns");
}

TEST_F(OutboundIntegration, ListAgentsReadsUnknownStatusesAndAbsentDurationsAndNeedsAGroupNumber) {
    bench.setSteps(listAgents, response({{"queueId", "q1"},
                                         {"active", true},
                                         {"agents",
                                          {entry("u2", {{"status", 9}, {"callsShort", 3}}),
                                           entry("U1", {{"status", 4}, {"durationTotal", "90.000001s"}})}}}));
    const auto agents = settled(repository.loadAgents(" c1 "));
    ASSERT_TRUE(agents.isSuccess()) << agents.failure().toString().toStdString();
    EXPECT_EQ(bench.requests(listAgents)[0]["fields"], Json({{"outboundId", "c1"}}));
    EXPECT_EQ(agents.value().outboundId(), "c1");
    EXPECT_EQ(agents.value().queueId(), "q1");
    EXPECT_TRUE(agents.value().active());
    ASSERT_EQ(agents.value().agents().size(), 2);
    const SupervisorCampaignAgent &first = agents.value().agents()[0];
    EXPECT_EQ(first.userId(), "U1");
    EXPECT_EQ(first.status(), SupervisorAgentStatus::notInTask);
    EXPECT_EQ(first.durationTotal(), std::optional<Duration>(90'000'001us));
    EXPECT_EQ(first.durationP90(), std::nullopt);
    const SupervisorCampaignAgent &second = agents.value().agents()[1];
    EXPECT_EQ(second.status(), SupervisorAgentStatus::unspecified);
    EXPECT_EQ(second.callsShort(), 3);
    EXPECT_EQ(second.durationTotal(), std::nullopt);
    EXPECT_EQ(second.waitingMedian(), std::nullopt);

    bench.setSteps(listAgents, response({{"queueId", ""}, {"agents", Json::array()}}));
    expectUnexpected(settled(repository.loadAgents("c1")), "supervisor.outbound.list_agents");
}

TEST_F(OutboundIntegration, ListCustomersKeepsTheServersOrderAndRefusesIdsEqualOnlyAfterTrimming) {
    bench.setSteps(
        listCustomers,
        response({{"customers",
                   {entry("z", {{"phone", "100"}, {"status", 1}, {"created", "2024-05-01T09:00:00Z"}}),
                    entry("C1", {{"status", 9}, {"phones", {"1", "2"}}}), entry("c1", Json::object()),
                    entry("a", {{"changed", "2024-05-02T10:00:00.000005Z"}, {"attempts", 3}})}}}));
    const auto customers = settled(repository.loadCustomers("c1"));
    ASSERT_TRUE(customers.isSuccess()) << customers.failure().toString().toStdString();
    EXPECT_EQ(customerIds(customers.value()), (QStringList{"z", "C1", "c1", "a"}));
    const auto &list = customers.value().customers();
    EXPECT_EQ(list[0].status(), SupervisorOutboundCustomerStatus::waiting);
    EXPECT_EQ(list[0].createdAt(), DateTime::utc(2024, 5, 1, 9));
    EXPECT_EQ(list[0].changedAt(), std::nullopt);
    EXPECT_EQ(list[1].status(), SupervisorOutboundCustomerStatus::unspecified);
    EXPECT_EQ(list[1].phones(), (QStringList{"1", "2"}));
    EXPECT_EQ(list[2].createdAt(), std::nullopt);
    EXPECT_EQ(list[3].changedAt(), DateTime::utc(2024, 5, 2, 10, 0, 0, 0, 5));

    bench.setSteps(listCustomers,
                   response({{"customers", {entry(" c1", Json::object()), entry("c1", Json::object())}}}));
    expectUnexpected(settled(repository.loadCustomers("c1")), "supervisor.outbound.list_customers");
}

TEST_F(OutboundIntegration, AddCustomersSendsTheCustomersInOrderWithTheirPolicyAndOnlyTheTimesGiven) {
    ASSERT_TRUE(
        settled(repository.addCustomers(SupervisorOutboundAddCustomersRequest("c1", {}, Policy::replace)))
            .isSuccess());
    EXPECT_TRUE(bench.requests(addCustomers).empty());

    const DateTime created = DateTime::utc(2024, 5, 1, 9, 0, 0, 250);
    const QList<SupervisorOutboundCustomerAdd> customers{
        SupervisorOutboundCustomerAdd(
            {.customerId = "k2", .phone = "200", .name = " Анна ", .createdAt = created}),
        SupervisorOutboundCustomerAdd(
            {.customerId = "k1", .phone = "100", .startedAt = created.toLocal(), .otherPhones = {" 101 "}}),
    };
    for (const Policy policy : {Policy::replace, Policy::ignore, Policy::clear}) {
        ASSERT_TRUE(
            settled(repository.addCustomers(SupervisorOutboundAddCustomersRequest("c1", customers, policy)))
                .isSuccess());
    }
    const Json logged = bench.requests(addCustomers);
    ASSERT_EQ(logged.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(logged[i]["fields"]["onConflict"], int(i) + 1);
    EXPECT_EQ(logged[0]["fields"]["outboundId"], "c1");
    EXPECT_EQ(logged[0]["fields"]["customers"], Json::array({{{"customerId", "k2"},
                                                              {"phone", "200"},
                                                              {"name", " Анна "},
                                                              {"comment", ""},
                                                              {"created", "2024-05-01T09:00:00.250Z"},
                                                              {"otherPhones", Json::array()}},
                                                             {{"customerId", "k1"},
                                                              {"phone", "100"},
                                                              {"name", ""},
                                                              {"comment", ""},
                                                              {"started", "2024-05-01T09:00:00.250Z"},
                                                              {"otherPhones", {"101"}}}}));
}

TEST_F(OutboundIntegration, RemoveCustomersAndArchiveAreSentAsGivenAndABlankArchiveIdMakesNoCall) {
    ASSERT_TRUE(settled(repository.removeCustomers(
                            SupervisorOutboundRemoveCustomersRequest(" c1 ", {" b", "A", "a"})))
                    .isSuccess());
    EXPECT_EQ(bench.requests(removeCustomers)[0]["fields"],
              Json({{"outboundId", "c1"}, {"customerIds", {"b", "A", "a"}}}));
    ASSERT_TRUE(settled(repository.archive("  c9 ")).isSuccess());
    const auto blank = settled(repository.archive("   "));
    ASSERT_TRUE(blank.isFailure());
    EXPECT_EQ(blank.failure().code(), "supervisor.outbound.invalid_outbound_id");
    const Json archived = bench.requests(archive);
    ASSERT_EQ(archived.size(), 1u);
    EXPECT_EQ(archived[0]["fields"], Json({{"outboundId", "c9"}}));
}

Json wireSettings(const char *delay) {
    return {{"title", " Опрос "},
            {"queueId", "q1"},
            {"maxAttempts", 3},
            {"delay", delay},
            {"maxConcurrent", 20},
            {"concurrentCoefficient", 1.25},
            {"meta", {{"b", "2"}, {"a", "1"}}},
            {"gateway", "gw"}};
}

TEST_F(OutboundIntegration, GetSettingsRefusesADelayUnderAMinuteAndReadsOneOfAMinute) {
    bench.setSteps(getSettings, response({{"settings", wireSettings("30s")}}));
    expectUnexpected(settled(repository.loadSettings("c1")), "supervisor.outbound.get_settings");

    bench.setSteps(getSettings, response({{"settings", wireSettings("60s")}}));
    const auto loaded = settled(repository.loadSettings(" c1"));
    ASSERT_TRUE(loaded.isSuccess()) << loaded.failure().toString().toStdString();
    EXPECT_EQ(loaded.value().outboundId(), "c1");
    ASSERT_TRUE(loaded.value().settings());
    EXPECT_EQ(*loaded.value().settings(), SupervisorOutboundSettings({.title = "Опрос",
                                                                      .queueId = "q1",
                                                                      .maxAttempts = 3,
                                                                      .retryDelay = 60s,
                                                                      .maxConcurrent = 20,
                                                                      .concurrentCoefficient = 1.25,
                                                                      .meta = {{"a", "1"}, {"b", "2"}},
                                                                      .gateway = "gw"}));

    bench.setSteps(getSettings, response(Json::object()));
    const auto none = settled(repository.loadSettings("c1"));
    ASSERT_TRUE(none.isSuccess());
    EXPECT_FALSE(none.value().settings());
}

TEST_F(OutboundIntegration, SaveSettingsSendsDurationsOnlyWhenGivenAndUnavailableIsSafe) {
    SupervisorOutboundSettingsFields fields{
        .title = "T", .queueId = "q", .maxConcurrent = 2, .concurrentCoefficient = 1.5};
    ASSERT_TRUE(settled(repository.saveSettings(
                            SupervisorOutboundSaveSettingsRequest("c1", SupervisorOutboundSettings(fields))))
                    .isSuccess());
    fields.retryDelay = 61s;
    fields.minimumTalkDuration = 1500ms;
    ASSERT_TRUE(settled(repository.saveSettings(
                            SupervisorOutboundSaveSettingsRequest("c1", SupervisorOutboundSettings(fields))))
                    .isSuccess());
    const Json logged = bench.requests(saveSettings);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_FALSE(logged[0]["fields"]["settings"].contains("delay"));
    EXPECT_FALSE(logged[0]["fields"]["settings"].contains("talkMin"));
    EXPECT_EQ(logged[0]["fields"]["settings"]["concurrentCoefficient"], 1.5);
    EXPECT_EQ(logged[1]["fields"]["settings"]["delay"], "61s");
    EXPECT_EQ(logged[1]["fields"]["settings"]["talkMin"], "1.500s");

    bench.setSteps(saveSettings,
                   Json::array({{{"error", {{"code", "unavailable"}, {"message", "Restarting."}}}}}));
    const auto refused = settled(repository.saveSettings(
        SupervisorOutboundSaveSettingsRequest("c1", SupervisorOutboundSettings(fields))));
    ASSERT_TRUE(refused.isFailure());
    EXPECT_EQ(refused.failure().code(), "supervisor.outbound.unavailable");
    EXPECT_EQ(refused.failure().message(), "Restarting.");
    EXPECT_EQ(refused.failure().operation(), "supervisor.outbound.save_settings");
    EXPECT_EQ(refused.failure().retryability(), Retry::safe);
}

Json wireTask(Json days, Json range) {
    return {{"days", std::move(days)}, {"range", std::move(range)}};
}

TEST_F(OutboundIntegration, GetSchedulerMapsAFullScheduleAndRefusesATaskWithoutARangeAsAWhole) {
    const Json range = {{"startTime", {{"hours", 22}}}, {"endTime", {{"hours", 24}}}};
    bench.setSteps(
        getScheduler,
        response({{"scheduler",
                   {{"startDate", {{"year", 2024}, {"month", 2}, {"day", 29}}},
                    {"endDate", {{"year", 2024}, {"month", 3}, {"day", 1}}},
                    {"tasks",
                     {wireTask({{"mon", true}, {"holiday", true}}, range),
                      wireTask({{"sun", true}}, {{"startTime", {{"hours", 8}, {"minutes", 30}}},
                                                 {"endTime", {{"hours", 9}, {"minutes", 5}}}})}}}}}));
    const auto loaded = settled(repository.loadScheduler("c1"));
    ASSERT_TRUE(loaded.isSuccess()) << loaded.failure().toString().toStdString();
    ASSERT_TRUE(loaded.value().scheduler());
    EXPECT_EQ(
        *loaded.value().scheduler(),
        SupervisorOutboundScheduler(
            SupervisorOutboundDate(2024, 2, 29), SupervisorOutboundDate(2024, 3, 1),
            {SupervisorOutboundScheduleInterval(Time(22, 0), Time(24, 0), {.monday = true, .holiday = true}),
             SupervisorOutboundScheduleInterval(Time(8, 30), Time(9, 5), {.sunday = true})}));

    bench.setSteps(
        getScheduler,
        response(
            {{"scheduler", {{"tasks", {wireTask({{"mon", true}}, range), {{"days", {{"tue", true}}}}}}}}}));
    const auto incomplete = settled(repository.loadScheduler("c1"));
    expectUnexpected(incomplete, "supervisor.outbound.get_scheduler");
    EXPECT_THAT(incomplete.failure().message().toStdString(),
                ::testing::HasSubstr("Outbound schedule task is incomplete."));
}

TEST_F(OutboundIntegration, SaveSchedulerSendsTheDatesGivenAndOneTaskPerWindowInOrder) {
    const SupervisorOutboundScheduler schedule(
        std::nullopt, SupervisorOutboundDate(2025, 1, 31),
        {SupervisorOutboundScheduleInterval(Time(9, 0), Time(12, 15), {.friday = true}),
         SupervisorOutboundScheduleInterval(Time(7, 5), Time(8, 0), {.holiday = true})});
    ASSERT_TRUE(settled(repository.saveScheduler(SupervisorOutboundSaveSchedulerRequest(" c1 ", schedule)))
                    .isSuccess());
    const Json logged = bench.requests(saveScheduler);
    ASSERT_EQ(logged.size(), 1u);
    const Json &sent = logged[0]["request"];
    EXPECT_EQ(sent["outboundId"], "c1");
    EXPECT_FALSE(sent["scheduler"].contains("startDate"));
    EXPECT_EQ(sent["scheduler"]["endDate"], Json({{"year", 2025}, {"month", 1}, {"day", 31}}));
    EXPECT_EQ(sent["scheduler"]["tasks"],
              Json::array({wireTask({{"fri", true}}, {{"startTime", {{"hours", 9}}},
                                                      {"endTime", {{"hours", 12}, {"minutes", 15}}}}),
                           wireTask({{"holiday", true}}, {{"startTime", {{"hours", 7}, {"minutes", 5}}},
                                                          {"endTime", {{"hours", 8}}}})}));
}

TEST_F(OutboundIntegration, SetActivityReportsTheStateTheServerAnswers) {
    bench.setSteps(setActivity, response({{"active", false}}));
    const auto activity = settled(repository.setActivity(SupervisorOutboundSetActivityRequest(" c1 ", true)));
    ASSERT_TRUE(activity.isSuccess());
    EXPECT_EQ(activity.value(), (SupervisorOutboundActivity{.outboundId = "c1", .active = false}));
    EXPECT_EQ(bench.requests(setActivity)[0]["fields"], Json({{"outboundId", "c1"}, {"active", true}}));
}

TEST_F(OutboundIntegration, CloseWhileAddCustomersIsHeldAnswersCanceledWithTheCloseReasonAndAbortsTheCall) {
    bench.setSteps(addCustomers, Json::array({{{"hold", true}}}));
    auto added = repository.addCustomers(SupervisorOutboundAddCustomersRequest(
        "c1", {SupervisorOutboundCustomerAdd({.customerId = "k1", .phone = "100"})}, Policy::ignore));
    ASSERT_TRUE(bench.runUntil([&] { return bench.requests(addCustomers).size() == 1; }));
    auto closing = repository.close();
    const auto result = settled(std::move(added));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure().code(), "supervisor.outbound.canceled");
    EXPECT_EQ(result.failure().message(), "Supervisor outbound campaigns repository closed.");
    EXPECT_TRUE(bench.wait(closing).hasValue());
    EXPECT_TRUE(bench.runUntil([&] { return bench.requests(addCustomers)[0].value("aborted", false); }));
}

TEST_F(OutboundIntegration, TheSessionHandsOutTheOutboundRepositoryAndClosesIt) {
    auto opened = bench.wait(VexoClientServicesSession::open(
        bench.scheduler(), std::make_shared<testing::TestTokenSource>(),
        VexoApiSessionOptions(QUrl(bench.baseUrl()), VexoSessionGeneration(1)),
        [](std::shared_ptr<VexoClientServicesSession>) { return async::Future<void>::completed(); }));
    ASSERT_TRUE(opened.hasValue());
    const auto session = opened.value();
    const std::shared_ptr<SupervisorOutboundCampaignsRepository> outbound =
        session->supervisorOutboundCampaignsRepository();
    ASSERT_NE(outbound, nullptr);
    EXPECT_EQ(outbound, session->supervisorOutboundCampaignsRepository());
    EXPECT_EQ(VexoClientServicesSession::timeoutOf(
                  VexoClientServicesSlot::supervisorOutboundCampaignsRepository, session->options()),
              15s);
    bench.setSteps(setActivity, response({{"active", true}}));
    const auto activity = settled(outbound->setActivity(SupervisorOutboundSetActivityRequest("c1", true)));
    ASSERT_TRUE(activity.isSuccess()) << activity.failure().toString().toStdString();
    EXPECT_TRUE(activity.value().active);
    EXPECT_TRUE(bench.wait(session->close()).hasValue());
    EXPECT_EQ(settled(outbound->loadCampaigns()).failure().code(), "supervisor.outbound.closed");
}

}  // namespace
}  // namespace vexo
