#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaign_detail.h"

#include <gtest/gtest.h>

#include <deque>

#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaigns_list.h"
#include "client_supervisor/session/client_supervisor_page_keys.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using CustomerSort = ClientSupervisorOutboundCustomerSort;
using AgentSort = ClientSupervisorOutboundAgentSort;
using Tab = ClientSupervisorOutboundDetailTab;
using Availability = ClientSupervisorOutboundCampaignAvailability;
using Status = SupervisorOutboundCustomerStatus;

SupervisorOutboundCustomer customer(SupervisorOutboundCustomerFields fields) {
    return SupervisorOutboundCustomer(std::move(fields));
}

SupervisorOutboundCustomersSnapshot customersOf(QList<SupervisorOutboundCustomer> customers,
                                                QString id = "c-1") {
    return SupervisorOutboundCustomersSnapshot(std::move(id), std::move(customers),
                                               DateTime::fromMicrosecondsSinceEpoch(1, true));
}

QStringList idsOf(const QList<ClientSupervisorOutboundCustomerRow> &rows) {
    QStringList ids;
    for (const auto &row : rows) ids.append(row.customer().customerId());
    return ids;
}

QStringList userIdsOf(const QList<ClientSupervisorOutboundAgentRow> &rows) {
    QStringList ids;
    for (const auto &row : rows) ids.append(row.agent().userId());
    return ids;
}

std::shared_ptr<const CustomerProjection> project(QList<SupervisorOutboundCustomer> customers,
                                                  CustomerSort sort, bool ascending) {
    return prepareCustomerProjection(
        {.outboundId = "c-1",
         .customers =
             std::make_shared<const SupervisorOutboundCustomersSnapshot>(customersOf(std::move(customers))),
         .directory = std::make_shared<const DirectorySnapshot>(),
         .sort = sort,
         .ascending = ascending});
}

TEST(OutboundCustomerProjection, TooltipsNamePhonesThenNameCommentAndStatus) {
    struct Case {
        const char *what;
        SupervisorOutboundCustomerFields fields;
        QString tooltip;
    };
    const QList<Case> cases{
        {"two phones",
         {.customerId = "a",
          .phone = "+7001",
          .name = "Анна",
          .status = Status::waiting,
          .phones = {"+7001", "+7002"}},
         "Текущий телефон: +7001\nВсе телефоны: +7001, +7002\nАбонент: Анна\nСтатус: Ожидание"},
        {"two phones, none current",
         {.customerId = "a", .status = Status::failed, .phones = {"+7001", "+7002"}},
         "Текущий телефон: —\nВсе телефоны: +7001, +7002\nСтатус: Ошибка"},
        {"one phone in the list",
         {.customerId = "a",
          .phone = "+7009",
          .comment = "перезвонить",
          .status = Status::completed,
          .phones = {"+7001"}},
         "+7001\nКомментарий: перезвонить\nСтатус: Завершён"},
        {"only the current phone",
         {.customerId = "a", .phone = "+7009", .status = Status::canceled},
         "+7009\nСтатус: Отменён/занят"},
        {"nothing", {.customerId = "a"}, "Телефон не указан\nСтатус: Не определён или в работе"},
    };
    for (const Case &c : cases) {
        const ClientSupervisorOutboundCustomerRow row(customer(c.fields));
        EXPECT_EQ(row.tooltip(), c.tooltip) << c.what;
    }

    const ClientSupervisorOutboundCustomerRow row(customer({.customerId = "ID-1",
                                                            .phone = "+7001",
                                                            .name = "Анна",
                                                            .comment = "VIP",
                                                            .phones = {"+7001", "+7002"}}));
    EXPECT_EQ(row.searchKey(), QStringLiteral("id-1") + QChar(u'\0') + "+7001" + QChar(u'\0') +
                                   "+7001, +7002" + QChar(u'\0') + "анна" + QChar(u'\0') + "vip");
    EXPECT_EQ(row.statusRank(), 4);
}

TEST(OutboundCustomerProjection, SortsWithAbsentTimesFirstAndTiesByExactId) {
    const auto at = [](qint64 us) { return std::optional(DateTime::fromMicrosecondsSinceEpoch(us, true)); };
    const QList<SupervisorOutboundCustomer> customers{
        customer({.customerId = "b", .name = "Борис", .status = Status::waiting}),
        customer({.customerId = "d", .name = "анна", .status = Status::completed, .changedAt = at(20)}),
        customer({.customerId = "a", .name = "Вера", .status = Status::waiting}),
        customer({.customerId = "c", .name = "Анна", .status = Status::failed, .createdAt = at(30)}),
        customer({.customerId = "B", .name = "борис", .status = Status::waiting, .changedAt = at(20)}),
    };
    struct Case {
        CustomerSort sort;
        bool ascending;
        QStringList ids;
    };
    const QList<Case> cases{
        {CustomerSort::changedAt, false, {"c", "B", "d", "a", "b"}},
        {CustomerSort::changedAt, true, {"a", "b", "B", "d", "c"}},
        {CustomerSort::name, true, {"c", "d", "B", "b", "a"}},
        {CustomerSort::status, false, {"d", "c", "B", "a", "b"}},
    };
    for (const Case &c : cases) {
        const auto projection = project(customers, c.sort, c.ascending);
        EXPECT_EQ(idsOf(projection->rows), c.ids)
            << clientSupervisorOutboundCustomerSortName(c.sort).toStdString()
            << (c.ascending ? " asc" : " desc");
    }
    const auto breakdown = project(customers, CustomerSort::phone, true)->breakdown;
    EXPECT_EQ(breakdown,
              (ClientSupervisorOutboundCustomerBreakdown{.waiting = 3, .failed = 1, .completed = 1}));
}

VexoClientFailure unavailable(const char *operation) {
    return VexoClientFailure("supervisor.outbound.unavailable", "Сервер недоступен.", operation,
                             "supervisor_outbound_campaigns");
}

SupervisorCampaignAgent agent(SupervisorCampaignAgentFields fields) {
    return SupervisorCampaignAgent(std::move(fields));
}

class OutboundCampaignDetailTest : public ::testing::Test {
protected:
    OutboundCampaignDetailTest() { fixture.directory->publish(directoryWith(false)); }

    static DirectorySnapshot directoryWith(bool archived, qint64 revision = 1) {
        return DirectorySnapshot::build({.users = {DirectoryUser{.id = "U-1", .name = "Яна"},
                                                   DirectoryUser{.id = "u-2", .name = "Артём"}},
                                         .queues = {DirectoryQueue{.id = "Q-1", .title = "Общая линия"}},
                                         .outboundCampaigns = {DirectoryOutboundCampaign{
                                             .id = "C-1", .title = "Весна", .archived = archived}}},
                                        revision);
    }

    std::unique_ptr<ClientSupervisorOutboundCampaignDetailController> controller(
        const QString &id = " c-1 ", std::optional<ClientSupervisorDependencies> dependencies = {}) {
        auto made = std::make_unique<ClientSupervisorOutboundCampaignDetailController>(
            id, dependencies.value_or(fixture.dependencies()),
            [this](const VexoClientFailure &f) { reported.append(f.code()); }, pageState, cache,
            [this](const CustomerProjectionRequest &request) {
                projectedSorts.append(request.sort);
                if (projectionThrows) throw StateError("broken");
                return prepareCustomerProjection(request);
            });
        subscription =
            made->states().listen([this](const ClientSupervisorOutboundCampaignDetailState &state) {
                ++published;
                const QStringList rows = idsOf(state.customerRows);
                if (shownRows.isEmpty() || shownRows.back() != rows) shownRows.append(rows);
            });
        scheduler.runUntilIdle();  // the replayed state
        published = 0;
        shownRows.clear();
        return made;
    }
    SupervisorOutboundAgentsSnapshot agents(QList<SupervisorCampaignAgent> list, QString id = "C-1",
                                            QString queue = "q-1", bool active = false) {
        return SupervisorOutboundAgentsSnapshot(std::move(id), std::move(queue), std::move(list), active,
                                                scheduler.now());
    }
    void answerAgents(VexoClientResult<SupervisorOutboundAgentsSnapshot> result, std::size_t index = 0) {
        ASSERT_GT(fixture.outboundCampaigns->agentLoads.size(), index);
        fixture.outboundCampaigns->agentLoads[index].answer.complete(std::move(result));
        scheduler.runUntilIdle();
    }
    void answerCustomers(VexoClientResult<SupervisorOutboundCustomersSnapshot> result,
                         std::size_t index = 0) {
        ASSERT_GT(fixture.outboundCampaigns->customerLoads.size(), index);
        fixture.outboundCampaigns->customerLoads[index].answer.complete(std::move(result));
        scheduler.runUntilIdle();
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture{2};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    QStringList reported;
    QList<CustomerSort> projectedSorts;
    bool projectionThrows = false;
    int published = 0;
    QList<QStringList> shownRows;
    async::StreamSubscription subscription;
};

TEST_F(OutboundCampaignDetailTest, RefusesABlankCampaignId) {
    EXPECT_THROW(controller("  "), ArgumentError);
}

TEST_F(OutboundCampaignDetailTest, CachedAgentsShowAtOnceWhileTheirRefreshRuns) {
    {
        auto first = controller();
        first->start().ignore();
        EXPECT_TRUE(first->state().agentsLoading);
        answerAgents(
            VexoClientSuccess(agents({agent({.userId = "u-1", .status = SupervisorAgentStatus::active})})));
    }
    scheduler.advance(119s);
    auto second = controller();
    second->start().ignore();
    const auto &state = second->state();
    EXPECT_EQ(userIdsOf(state.agentRows), QStringList{"u-1"});
    EXPECT_EQ(state.agentRows[0].displayName(), QStringLiteral("Яна"));
    EXPECT_TRUE(state.agentsRefreshing);
    EXPECT_FALSE(state.agentsLoading);
    EXPECT_EQ(state.title, QStringLiteral("Весна"));
    EXPECT_EQ(state.queueTitle, QStringLiteral("Общая линия"));
    EXPECT_TRUE(state.taskLinkEnabled);
    second->dispose();

    scheduler.advance(2s);
    auto third = controller();
    third->start().ignore();
    EXPECT_TRUE(third->state().agentRows.isEmpty());
    EXPECT_TRUE(third->state().agentsLoading);
}

TEST_F(OutboundCampaignDetailTest, AnotherCampaignsAgentsAreRefusedAndTheRowsStay) {
    auto detail = controller();
    detail->start().ignore();
    answerAgents(VexoClientSuccess(agents({agent({.userId = "u-1"})})));
    detail->refreshAgents().ignore();
    answerAgents(VexoClientSuccess(agents({agent({.userId = "u-2"})}, "c-2")), 1);

    const auto &state = detail->state();
    EXPECT_EQ(userIdsOf(state.agentRows), QStringList{"u-1"});
    ASSERT_TRUE(state.agentsFailure);
    EXPECT_EQ(state.agentsFailure->code(), QStringLiteral("outbound_campaign_identity_mismatch"));
    EXPECT_EQ(state.agentsFailure->operation(), QStringLiteral("outbound.list_agents"));
    EXPECT_FALSE(state.agentsRefreshing);
    EXPECT_EQ(reported, QStringList{"outbound_campaign_identity_mismatch"});
}

TEST_F(OutboundCampaignDetailTest, AvailabilityAndTheTaskLinkFollowTheDirectory) {
    auto detail = controller();
    detail->start().ignore();
    EXPECT_EQ(detail->state().campaignAvailability, Availability::available);
    EXPECT_FALSE(detail->state().taskLinkEnabled) << "no queue before the agents";

    answerAgents(VexoClientSuccess(agents({}, "c-1", "q-unknown")));
    EXPECT_EQ(detail->state().queueTitle, QStringLiteral("q-unknown"));
    EXPECT_FALSE(detail->state().taskLinkEnabled) << "queue not in the directory";

    fixture.directory->publish(directoryWith(true, 2));
    EXPECT_EQ(detail->state().campaignAvailability, Availability::unavailable);
    const int before = published;
    fixture.directory->publish(directoryWith(true, 3));
    EXPECT_EQ(published, before) << "an equal directory publishes nothing";
    fixture.directory->publish(directoryWith(false, 4));
    EXPECT_EQ(detail->state().campaignAvailability, Availability::available);
    EXPECT_EQ(fixture.outboundCampaigns->agentLoads.size(), 1u);
}

// A directory whose loads wait for the test's answer.
class HeldDirectory : public FakeDirectoryRepository {
public:
    async::Future<VexoClientResult<DirectorySnapshot>> load(DirectoryLoadRequest request) override {
        requests.push_back(std::move(request));
        answers.emplace_back();
        return answers.back().future();
    }
    std::deque<DirectoryLoadRequest> requests;
    std::deque<async::Completer<VexoClientResult<DirectorySnapshot>>> answers;
};

TEST_F(OutboundCampaignDetailTest, TheAvailabilityCheckAsksTheDirectoryAfreshForThisCampaign) {
    fixture.directory->publish(directoryWith(true, 2));
    auto held = std::make_shared<HeldDirectory>();
    auto dependencies = fixture.dependencies();
    dependencies.directoryRepository = held;
    auto detail = controller(" c-1 ", dependencies);
    detail->start().ignore();
    scheduler.runUntilIdle();
    EXPECT_EQ(detail->state().campaignAvailability, Availability::unavailable);

    detail->checkAvailability().ignore();
    detail->checkAvailability().ignore();
    EXPECT_TRUE(detail->state().campaignRefreshing);
    ASSERT_EQ(held->requests.size(), 1u);
    EXPECT_EQ(held->requests[0],
              DirectoryLoadRequest({.resources = QList{DirectoryResource::outboundCampaigns},
                                    .ids = {{DirectoryResource::outboundCampaigns, QStringList{"c-1"}}},
                                    .refreshPolicy = VexoClientRefreshPolicy::forceRefresh}));
    held->answers[0].complete(VexoClientSuccess(directoryWith(false, 3)));
    scheduler.runUntilIdle();
    EXPECT_EQ(detail->state().campaignAvailability, Availability::available);
    EXPECT_FALSE(detail->state().campaignRefreshing);

    detail->checkAvailability().ignore();
    held->answers[1].complete(VexoClientFailureResult(unavailable("directory.list_outbound")));
    scheduler.runUntilIdle();
    ASSERT_TRUE(detail->state().agentsFailure);
    EXPECT_EQ(detail->state().agentsFailure->code(), QStringLiteral("supervisor.outbound.unavailable"));
    EXPECT_EQ(detail->state().campaignAvailability, Availability::available);
    EXPECT_FALSE(detail->state().campaignRefreshing);
    EXPECT_EQ(reported, QStringList{"supervisor.outbound.unavailable"});
}

TEST_F(OutboundCampaignDetailTest, SwitchingTheActivityDuringAnAgentsLoadDropsItsAnswerAndLoadsAgain) {
    auto detail = controller();
    detail->start().ignore();
    answerAgents(VexoClientSuccess(agents({agent({.userId = "u-1"})})));
    detail->refreshAgents().ignore();
    bool confirmed = false;
    detail->setActivity(true).then([&](bool ok) { confirmed = ok; }).ignore();
    EXPECT_TRUE(detail->state().activityChanging);
    auto &change = fixture.outboundCampaigns->activityChanges.back();
    EXPECT_TRUE(change.request.active());
    change.answer.complete(
        VexoClientSuccess(SupervisorOutboundActivity{.outboundId = "c-1", .active = true}));
    scheduler.runUntilIdle();
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(detail->state().active, std::optional(true));
    EXPECT_FALSE(detail->state().activityChanging);

    answerAgents(VexoClientSuccess(agents({agent({.userId = "u-2"})}, "c-1", "q-1", false)), 1);
    EXPECT_EQ(userIdsOf(detail->state().agentRows), QStringList{"u-1"}) << "the overtaken answer is dropped";
    EXPECT_EQ(detail->state().active, std::optional(true));
    ASSERT_EQ(fixture.outboundCampaigns->agentLoads.size(), 3u) << "a new load follows the dropped one";
    answerAgents(VexoClientSuccess(agents({agent({.userId = "u-2"})}, "c-1", "q-1", true)), 2);
    EXPECT_EQ(userIdsOf(detail->state().agentRows), QStringList{"u-2"});
}

TEST_F(OutboundCampaignDetailTest, AgentSortsAndTheirPercentOfAllSuccessfulCalls) {
    auto detail = controller();
    detail->start().ignore();
    answerAgents(VexoClientSuccess(agents({
        agent({.userId = "u-3", .status = SupervisorAgentStatus::offline}),
        agent({.userId = "u-2", .status = SupervisorAgentStatus::paused}),
        agent({.userId = "u-1", .status = SupervisorAgentStatus::notInTask}),
        agent({.userId = "u-4", .status = SupervisorAgentStatus::active}),
    })));
    // Active, paused, then the others by name: "Яна" (u-1) after "u-3".
    EXPECT_EQ(userIdsOf(detail->state().agentRows), (QStringList{"u-4", "u-2", "u-3", "u-1"}));
    EXPECT_EQ(detail->state().agentBreakdown, (ClientSupervisorOutboundAgentBreakdown{
                                                  .active = 1, .paused = 1, .absent = 1, .otherTask = 1}));

    detail->setAgentSort(AgentSort::successfulPercent, false);
    for (const auto &row : detail->state().agentRows) EXPECT_FALSE(row.successfulPercent());
    // By name key: the ids of unnamed agents come before the Cyrillic names.
    EXPECT_EQ(userIdsOf(detail->state().agentRows), (QStringList{"u-3", "u-4", "u-2", "u-1"}));

    detail->refreshAgents().ignore();
    answerAgents(VexoClientSuccess(agents({agent({.userId = "u-1", .callsSuccessful = 1}),
                                           agent({.userId = "u-2", .callsSuccessful = 3})})),
                 1);
    const auto &rows = detail->state().agentRows;
    EXPECT_EQ(userIdsOf(rows), (QStringList{"u-2", "u-1"}));
    EXPECT_DOUBLE_EQ(rows[0].successfulPercent().value_or(-1), 75.0);

    detail->clearAgentSort();
    EXPECT_EQ(detail->state().agentSort, AgentSort::defaultOrder);
    const auto memento = pageState.read(clientSupervisorOutboundDetailMementoKey("C-1"));
    ASSERT_TRUE(memento);
    EXPECT_EQ(memento->agentSort, AgentSort::defaultOrder);
}

TEST_F(OutboundCampaignDetailTest, CustomerSortDirectionsAndTheMemento) {
    auto detail = controller();
    struct Step {
        CustomerSort chosen;
        bool ascending;
    };
    const QList<Step> steps{{CustomerSort::name, true},
                            {CustomerSort::name, false},
                            {CustomerSort::changedAt, false},
                            {CustomerSort::changedAt, true},
                            {CustomerSort::status, true}};
    for (const Step &step : steps) {
        detail->setCustomerSort(step.chosen);
        EXPECT_EQ(detail->state().customerSort, step.chosen);
        EXPECT_EQ(detail->state().customerAscending, step.ascending);
    }
    detail->selectTab(Tab::customers).ignore();
    EXPECT_EQ(fixture.outboundCampaigns->customerLoads.size(), 1u) << "the customers tab loads them";
    detail->saveScrollOffsets(-5, 42.5);
    detail->dispose();

    auto again = controller("C-1");
    EXPECT_EQ(again->state().tab, Tab::customers);
    EXPECT_EQ(again->state().customerSort, CustomerSort::status);
    EXPECT_EQ(again->agentScrollOffset(), 0);
    EXPECT_EQ(again->customerScrollOffset(), 42.5);
    again->start().ignore();
    EXPECT_EQ(fixture.outboundCampaigns->customerLoads.size(), 2u) << "the customers tab loads at start";
    EXPECT_TRUE(again->state().customersLoading);
}

TEST_F(OutboundCampaignDetailTest, ASortChosenDuringAProjectionDropsItsResultAndRunsAgain) {
    cache.write(clientSupervisorOutboundDetailSnapshotKey("c-1", "customers", 2),
                clientSupervisorSnapshot(customersOf({customer({.customerId = "b", .name = "Анна"}),
                                                      customer({.customerId = "a", .name = "Борис"})}),
                                         scheduler.now(), 2, clientSupervisorCampaignDetailSnapshotLifetime));
    auto detail = controller();
    detail->start().ignore();
    detail->refreshCustomers().ignore();  // the cached list is projected at once
    detail->setCustomerSort(CustomerSort::name);
    scheduler.runUntilIdle();
    EXPECT_EQ(projectedSorts, (QList<CustomerSort>{CustomerSort::changedAt, CustomerSort::name}));
    EXPECT_EQ(shownRows, (QList<QStringList>{{}, {"b", "a"}})) << "only the second run is published";

    // Every directory snapshot projects again; the same list, sort and direction publish nothing.
    const int afterDirectory = published;
    fixture.directory->publish(directoryWith(false, 2));
    scheduler.runUntilIdle();
    EXPECT_EQ(projectedSorts.size(), 3);
    EXPECT_EQ(published, afterDirectory) << "an unchanged projection publishes nothing";

    projectionThrows = true;
    detail->setCustomerSort(CustomerSort::phone);
    scheduler.runUntilIdle();
    ASSERT_TRUE(detail->state().customersFailure);
    EXPECT_EQ(detail->state().customersFailure->code(), QStringLiteral("customer_projection_failed"));
    EXPECT_EQ(detail->state().customersFailure->message(),
              QStringLiteral("Не удалось подготовить список абонентов."));
    EXPECT_EQ(idsOf(detail->state().customerRows), (QStringList{"b", "a"}));
    EXPECT_EQ(reported, QStringList{"customer_projection_failed"});
}

TEST_F(OutboundCampaignDetailTest, AnotherMutationDuringARunningOneAnswersFalseAndSendsNothing) {
    auto detail = controller();
    std::optional<bool> removed, repeated, imported;
    detail->removeCustomers({"a"}).then([&](bool ok) { removed = ok; }).ignore();
    detail->removeCustomers({"a"}).then([&](bool ok) { repeated = ok; }).ignore();
    detail
        ->importCustomers(SupervisorOutboundCustomerConflictPolicy::ignore,
                          {SupervisorOutboundCustomerAdd({.customerId = "n", .phone = "+7001"})})
        .then([&](bool ok) { imported = ok; })
        .ignore();
    scheduler.runUntilIdle();
    EXPECT_EQ(imported, std::optional(false));
    EXPECT_TRUE(fixture.outboundCampaigns->customerAdds.empty());
    EXPECT_TRUE(detail->state().customersMutating);
    EXPECT_FALSE(detail->state().customerMutationFailure);

    ASSERT_EQ(fixture.outboundCampaigns->customerRemovals.size(), 1u);
    fixture.outboundCampaigns->customerRemovals[0].answer.complete(vexoClientSuccessWithoutValue);
    scheduler.runUntilIdle();
    EXPECT_EQ(removed, std::optional(true));
    EXPECT_EQ(repeated, std::optional(true));
    EXPECT_FALSE(detail->state().customersMutating);
}

TEST_F(OutboundCampaignDetailTest, ASuccessfulMutationDropsTheCachedListsAndReloadsAfterTheRunningLoad) {
    cache.write(clientSupervisorOutboundCampaignsSnapshotKey(2),
                clientSupervisorOutboundCampaignsCacheEntry(
                    SupervisorOutboundCampaignsSnapshot({}, scheduler.now())));
    cache.write(clientSupervisorOutboundDetailSnapshotKey("c-1", "customers", 2),
                clientSupervisorSnapshot(customersOf({}), scheduler.now(), 0,
                                         clientSupervisorCampaignDetailSnapshotLifetime));
    auto detail = controller();
    detail->refreshCustomers().ignore();
    scheduler.runUntilIdle();
    bool empty = true;
    detail->removeCustomers({}).then([&](bool ok) { empty = ok; }).ignore();
    scheduler.runUntilIdle();
    EXPECT_FALSE(empty);
    EXPECT_TRUE(fixture.outboundCampaigns->customerRemovals.empty());

    detail->removeCustomers({"a", "a"}).ignore();
    scheduler.runUntilIdle();
    ASSERT_TRUE(detail->state().customerMutationFailure);
    EXPECT_EQ(detail->state().customerMutationFailure->code(), QStringLiteral("invalid_customer_mutation"));
    EXPECT_TRUE(fixture.outboundCampaigns->customerRemovals.empty());

    detail->removeCustomers({"a"}).ignore();
    fixture.outboundCampaigns->customerRemovals[0].answer.complete(vexoClientSuccessWithoutValue);
    scheduler.runUntilIdle();
    EXPECT_FALSE(
        cache.read<SupervisorOutboundCampaignsSnapshot>(clientSupervisorOutboundCampaignsSnapshotKey(2)));
    EXPECT_FALSE(cache.read<SupervisorOutboundCustomersSnapshot>(
        clientSupervisorOutboundDetailSnapshotKey("c-1", "customers", 2)));
    EXPECT_EQ(fixture.outboundCampaigns->customerLoads.size(), 1u) << "waits for the running load";

    answerCustomers(VexoClientSuccess(customersOf({customer({.customerId = "a"})})));
    EXPECT_TRUE(detail->state().customerRows.isEmpty()) << "the overtaken answer is dropped";
    ASSERT_EQ(fixture.outboundCampaigns->customerLoads.size(), 2u);
    answerCustomers(VexoClientSuccess(customersOf({customer({.customerId = "b"})})), 1);
    EXPECT_EQ(idsOf(detail->state().customerRows), QStringList{"b"});
}

TEST_F(OutboundCampaignDetailTest, DisposalDuringLoadsPublishesAndWritesNothing) {
    auto detail = controller();
    detail->start().ignore();
    detail->refreshCustomers().ignore();
    detail->removeCustomers({"a"}).ignore();
    detail->setActivity(true).ignore();
    detail->dispose();
    const int before = published;
    answerAgents(VexoClientSuccess(agents({agent({.userId = "u-1"})})));
    answerCustomers(VexoClientSuccess(customersOf({customer({.customerId = "a"})})));
    fixture.outboundCampaigns->campaignLoads[0].complete(
        VexoClientSuccess(SupervisorOutboundCampaignsSnapshot({}, scheduler.now())));
    fixture.outboundCampaigns->customerRemovals[0].answer.complete(vexoClientSuccessWithoutValue);
    fixture.outboundCampaigns->activityChanges[0].answer.complete(VexoClientFailureResult(unavailable("x")));
    scheduler.runUntilIdle();
    EXPECT_EQ(published, before);
    EXPECT_EQ(cache.length(), 0u);
    EXPECT_FALSE(pageState.read(clientSupervisorOutboundDetailMementoKey("c-1")));
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(projectedSorts.isEmpty());
}

TEST_F(OutboundCampaignDetailTest, ASummaryFailureIsOnlyReported) {
    auto detail = controller();
    detail->start().ignore();
    fixture.outboundCampaigns->campaignLoads[0].complete(
        VexoClientFailureResult(unavailable("supervisor.outbound.list_campaigns")));
    scheduler.runUntilIdle();
    EXPECT_EQ(reported, QStringList{"supervisor.outbound.unavailable"});
    EXPECT_FALSE(detail->state().hasCampaignSummary);
    EXPECT_FALSE(detail->state().agentsFailure);

    detail->refresh().ignore();
    fixture.outboundCampaigns->campaignLoads[1].complete(
        VexoClientSuccess(SupervisorOutboundCampaignsSnapshot(
            {SupervisorOutboundCampaignSummary({.outboundId = "C-1", .queueId = "q-1", .customersTotal = 7})},
            scheduler.now())));
    scheduler.runUntilIdle();
    EXPECT_TRUE(detail->state().hasCampaignSummary);
    EXPECT_EQ(detail->state().customersTotal, 7);
}

}  // namespace
}  // namespace vexo
