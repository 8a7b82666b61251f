#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaigns_list.h"

#include <gtest/gtest.h>

#include <limits>

#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Sort = ClientSupervisorOutboundCampaignSort;

SupervisorOutboundCampaignSummary campaign(SupervisorOutboundCampaignSummaryFields fields) {
    if (fields.queueId.isEmpty()) fields.queueId = QStringLiteral("q-1");
    return SupervisorOutboundCampaignSummary(std::move(fields));
}

VexoClientFailure unavailable() {
    return VexoClientFailure(QStringLiteral("supervisor.outbound.unavailable"),
                             QStringLiteral("Сервер недоступен."),
                             QStringLiteral("supervisor.outbound.list_campaigns"),
                             QStringLiteral("supervisor_outbound_campaigns"));
}

class OutboundCampaignsListTest : public ::testing::Test {
protected:
    OutboundCampaignsListTest() {
        fixture.directory->publish(DirectorySnapshot::build(
            {.queues = {DirectoryQueue{.id = QStringLiteral("Q-1"), .title = QStringLiteral("Общая линия")},
                        DirectoryQueue{.id = QStringLiteral("q-north"), .title = QStringLiteral("Север")}},
             .outboundCampaigns = {DirectoryOutboundCampaign{.id = QStringLiteral("C-Spring"),
                                                             .title = QStringLiteral("Весна")},
                                   DirectoryOutboundCampaign{.id = QStringLiteral("c-autumn"),
                                                             .title = QStringLiteral("осень")}}},
            1));
    }

    std::unique_ptr<ClientSupervisorOutboundCampaignsListController> controller() {
        return std::make_unique<ClientSupervisorOutboundCampaignsListController>(
            fixture.dependencies(), [this](const VexoClientFailure &f) { reported.append(f.code()); },
            pageState, cache);
    }
    SupervisorOutboundCampaignsSnapshot snapshot(QList<SupervisorOutboundCampaignSummary> campaigns) {
        return SupervisorOutboundCampaignsSnapshot(std::move(campaigns), scheduler.now());
    }
    void answer(VexoClientResult<SupervisorOutboundCampaignsSnapshot> result) {
        ASSERT_FALSE(fixture.outboundCampaigns->campaignLoads.empty());
        fixture.outboundCampaigns->campaignLoads.back().complete(std::move(result));
        scheduler.runUntilIdle();
    }
    static QStringList ids(const ClientSupervisorOutboundCampaignsListState &state) {
        QStringList out;
        for (const auto &row : state.rows) out.append(row.summary().outboundId());
        return out;
    }
    std::optional<ClientSupervisorPageMemento> memento() {
        return pageState.read(clientSupervisorOutboundCampaignsListMementoKey());
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture{3};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    QStringList reported;
};

TEST_F(OutboundCampaignsListTest, RowsTakeTheirTitlesFromTheDirectoryAndFollowItWithoutAReload) {
    auto list = controller();
    list->start().ignore();
    EXPECT_TRUE(list->state().loading);
    const auto loaded =
        snapshot({campaign({.outboundId = QStringLiteral("c-spring"), .active = true}),
                  campaign({.outboundId = QStringLiteral("c-new"), .queueId = QStringLiteral("q-unknown")})});
    answer(VexoClientSuccess(loaded));

    const auto &rows = list->state().rows;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].title(), QStringLiteral("Весна"));
    EXPECT_EQ(rows[0].taskTitle(), QStringLiteral("Общая линия"));
    EXPECT_EQ(rows[1].title(), QStringLiteral("c-new"));
    EXPECT_EQ(rows[1].taskTitle(), QStringLiteral("q-unknown"));
    EXPECT_FALSE(list->state().loading);
    EXPECT_EQ(list->state().updatedAt, loaded.fetchedAt());

    fixture.directory->publish(
        DirectorySnapshot::build({.outboundCampaigns = {DirectoryOutboundCampaign{
                                      .id = QStringLiteral("C-NEW"), .title = QStringLiteral("Новая")}}},
                                 2));
    EXPECT_EQ(list->state().rows[0].title(), QStringLiteral("c-spring"));
    EXPECT_EQ(list->state().rows[1].title(), QStringLiteral("Новая"));
    EXPECT_EQ(fixture.outboundCampaigns->campaignLoads.size(), 1u);
}

TEST_F(OutboundCampaignsListTest, TheCachedListShowsAtOnceForThreeHundredSeconds) {
    {
        auto first = controller();
        first->start().ignore();
        answer(VexoClientSuccess(snapshot({campaign({.outboundId = QStringLiteral("c-spring")})})));
    }
    const auto cached =
        cache.read<SupervisorOutboundCampaignsSnapshot>(clientSupervisorOutboundCampaignsSnapshotKey(3));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->estimatedWeight(), 2);

    scheduler.advance(299s);
    auto within = controller();
    within->start().ignore();
    EXPECT_EQ(ids(within->state()), QStringList{QStringLiteral("c-spring")});
    EXPECT_TRUE(within->state().refreshing);
    EXPECT_FALSE(within->state().loading);
    within->dispose();

    // Another session's controller does not see it.
    SupervisorDependenciesFixture other{4};
    ClientSupervisorOutboundCampaignsListController otherSession(other.dependencies(), {}, pageState, cache);
    otherSession.start().ignore();
    EXPECT_TRUE(otherSession.state().loading);

    scheduler.advance(1s);
    auto after = controller();
    after->start().ignore();
    EXPECT_TRUE(after->state().rows.isEmpty());
    EXPECT_TRUE(after->state().loading);
    EXPECT_FALSE(after->state().refreshing);
}

TEST_F(OutboundCampaignsListTest, AFailedRefreshKeepsTheRowsAndIsReportedOncePerLoad) {
    auto list = controller();
    list->start().ignore();
    answer(VexoClientSuccess(snapshot({campaign({.outboundId = QStringLiteral("c-spring")})})));

    auto retry = list->refresh();
    auto again = list->refresh();
    EXPECT_TRUE(list->state().refreshing);
    EXPECT_EQ(fixture.outboundCampaigns->campaignLoads.size(), 2u);
    answer(VexoClientFailureResult(unavailable()));

    EXPECT_TRUE(retry.isCompleted() && again.isCompleted());
    EXPECT_EQ(reported, QStringList{QStringLiteral("supervisor.outbound.unavailable")});
    EXPECT_EQ(ids(list->state()), QStringList{QStringLiteral("c-spring")});
    ASSERT_TRUE(list->state().failure);
    EXPECT_FALSE(list->state().refreshing);

    // The next load clears the warning.
    list->refresh().ignore();
    EXPECT_FALSE(list->state().failure);
}

TEST_F(OutboundCampaignsListTest, AFailedFirstLoadLeavesNoRowsAndTheFailure) {
    auto list = controller();
    list->start().ignore();
    answer(VexoClientFailureResult(unavailable()));
    EXPECT_TRUE(list->state().rows.isEmpty());
    EXPECT_FALSE(list->state().loading);
    ASSERT_TRUE(list->state().failure);
    EXPECT_EQ(list->state().failure->code(), QStringLiteral("supervisor.outbound.unavailable"));
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(OutboundCampaignsListTest, ALoadThatEndsAfterDisposalChangesNothing) {
    auto list = controller();
    list->start().ignore();
    list->dispose();
    answer(VexoClientSuccess(snapshot({campaign({.outboundId = QStringLiteral("c-spring")})})));
    EXPECT_TRUE(list->state().rows.isEmpty());
    EXPECT_FALSE(
        cache.read<SupervisorOutboundCampaignsSnapshot>(clientSupervisorOutboundCampaignsSnapshotKey(3)));
    list->setSearch(QStringLiteral("x"));
    EXPECT_FALSE(memento());
}

TEST_F(OutboundCampaignsListTest, TheSearchIsTrimmedAndLowerCasedAndTheHeaderCountsEveryStartedCampaign) {
    auto list = controller();
    list->start().ignore();
    answer(VexoClientSuccess(
        snapshot({campaign({.outboundId = QStringLiteral("c-spring"), .active = true}),
                  campaign({.outboundId = QStringLiteral("c-autumn"), .active = true}),
                  campaign({.outboundId = QStringLiteral("c-x"), .queueId = QStringLiteral("q-north-7")})})));

    struct Case {
        const char *search;
        QStringList ids;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"  Q-NORTH ", {QStringLiteral("c-x")}},                              // the queue id
             {"ОСЕНЬ", {QStringLiteral("c-autumn")}},                              // the campaign title
             {"линия", {QStringLiteral("c-spring"), QStringLiteral("c-autumn")}},  // the task title
             {"C-SP", {QStringLiteral("c-spring")}},                               // the campaign id
             {"   ", {QStringLiteral("c-spring"), QStringLiteral("c-autumn"), QStringLiteral("c-x")}},
             {"нет такой", {}},
         }) {
        SCOPED_TRACE(c.search);
        list->setSearch(QString::fromUtf8(c.search));
        EXPECT_EQ(ids(list->state()), c.ids);
        EXPECT_EQ(list->state().activeCampaigns, 2);
        EXPECT_EQ(list->state().search, QString::fromUtf8(c.search));
    }
    EXPECT_EQ(memento()->query(), QStringLiteral("нет такой"));
}

TEST_F(OutboundCampaignsListTest, EverySortOrdersByItsValueWithTitleAndIdAsTies) {
    auto list = controller();
    list->start().ignore();
    // Titles: "Весна" (c-spring), "осень" (c-autumn), and the ids of the others.
    answer(VexoClientSuccess(snapshot({
        campaign({.outboundId = QStringLiteral("c-spring"),
                  .queueId = QStringLiteral("q-north"),
                  .active = false,
                  .agentsTotal = 5,
                  .agentsPaused = 1,
                  .agentsActive = 1,
                  .agentsNoCalls = 2,
                  .customersTotal = 10,
                  .customersWaiting = 4,
                  .customersCompleted = 5}),
        campaign({.outboundId = QStringLiteral("c-autumn"),
                  .active = true,
                  .agentsTotal = 2,
                  .agentsPaused = 0,
                  .agentsActive = 2,
                  .agentsNoCalls = 2,
                  .customersTotal = 10,
                  .customersWaiting = 1,
                  .customersCompleted = 1}),
        campaign({.outboundId = QStringLiteral("B-two"),
                  .active = true,
                  .agentsTotal = 2,
                  .agentsActive = 2,
                  .customersTotal = 0}),
        campaign({.outboundId = QStringLiteral("a-one"),
                  .active = false,
                  .agentsTotal = 9,
                  .agentsPaused = 9,
                  .customersTotal = 4,
                  .customersWaiting = 4,
                  .customersCompleted = 2}),
    })));

    struct Case {
        Sort sort;
        bool ascending;
        QStringList ids;
    };
    const auto l = [](std::initializer_list<const char *> names) {
        QStringList out;
        for (const char *name : names) out.append(QString::fromLatin1(name));
        return out;
    };
    for (const Case &c : std::initializer_list<Case>{
             // Started first, each group by title key: "b-two" before "осень"; "a-one" before "весна".
             {Sort::defaultOrder, true, l({"B-two", "c-autumn", "a-one", "c-spring"})},
             {Sort::defaultOrder, false, l({"B-two", "c-autumn", "a-one", "c-spring"})},
             {Sort::title, true, l({"a-one", "B-two", "c-spring", "c-autumn"})},
             {Sort::title, false, l({"c-autumn", "c-spring", "B-two", "a-one"})},
             // Without customers first; 10 % < 50 % = 50 %, tied by title.
             {Sort::completedPercent, true, l({"B-two", "c-autumn", "a-one", "c-spring"})},
             {Sort::completedPercent, false, l({"a-one", "c-spring", "c-autumn", "B-two"})},
             // Ties stay ascending by title when the value is reversed.
             {Sort::customersWaiting, false, l({"a-one", "c-spring", "c-autumn", "B-two"})},
             {Sort::customersCompleted, true, l({"B-two", "c-autumn", "a-one", "c-spring"})},
             {Sort::customersTotal, false, l({"c-spring", "c-autumn", "a-one", "B-two"})},
             {Sort::task, true, l({"a-one", "B-two", "c-autumn", "c-spring"})},
             {Sort::agentsActive, true, l({"a-one", "c-spring", "B-two", "c-autumn"})},
             {Sort::agentsPaused, false, l({"a-one", "c-spring", "B-two", "c-autumn"})},
             {Sort::agentsAbsent, false, l({"c-spring", "a-one", "B-two", "c-autumn"})},
             {Sort::agentsNoCalls, true, l({"a-one", "B-two", "c-spring", "c-autumn"})},
         }) {
        SCOPED_TRACE(clientSupervisorOutboundCampaignSortName(c.sort).toStdString() +
                     (c.ascending ? " asc" : " desc"));
        list->setSort(c.sort, c.ascending);
        EXPECT_EQ(ids(list->state()), c.ids);
    }
}

TEST_F(OutboundCampaignsListTest, AbsentAgentsStayWithinZeroAndTheTotal) {
    struct Case {
        int total, active, paused, absent;
    };
    for (const Case &c : std::initializer_list<Case>{
             {10, 3, 2, 5}, {5, 4, 3, 0}, {-2, 0, 0, 0}, {3, 0, -5, 3}, {0, 0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.total << " " << c.active << " " << c.paused);
        const ClientSupervisorOutboundCampaignRow row(campaign({.outboundId = QStringLiteral("c"),
                                                                .agentsTotal = c.total,
                                                                .agentsPaused = c.paused,
                                                                .agentsActive = c.active}),
                                                      QStringLiteral("c"), QStringLiteral("q"));
        EXPECT_EQ(row.agentsAbsent(), c.absent);
    }
}

TEST_F(OutboundCampaignsListTest, ThePercentHasOneDecimalOrADash) {
    const auto percentOf = [](int completed, int total) {
        return ClientSupervisorOutboundCampaignRow(campaign({.outboundId = QStringLiteral("c"),
                                                             .customersTotal = total,
                                                             .customersCompleted = completed}),
                                                   QStringLiteral("c"), QStringLiteral("q"))
            .completedPercent();
    };
    EXPECT_EQ(clientSupervisorOutboundCampaignPercentText(percentOf(91, 200)), QStringLiteral("45.5"));
    EXPECT_EQ(clientSupervisorOutboundCampaignPercentText(percentOf(1, 3)), QStringLiteral("33.3"));
    EXPECT_EQ(clientSupervisorOutboundCampaignPercentText(percentOf(4, 4)), QStringLiteral("100.0"));
    EXPECT_EQ(clientSupervisorOutboundCampaignPercentText(percentOf(0, 0)), QStringLiteral("—"));
}

TEST_F(OutboundCampaignsListTest, TheMementoRestoresTheSortByTheListsOwnRule) {
    struct Case {
        std::optional<QString> text;
        Sort sort;
        bool ascending;
    };
    for (const Case &c : std::initializer_list<Case>{
             {QStringLiteral("customersTotal:desc"), Sort::customersTotal, false},
             {QStringLiteral("title"), Sort::title, true},
             {QStringLiteral("agentsNoCalls:asc"), Sort::agentsNoCalls, true},
             {QStringLiteral("task:DESC"), Sort::task, true},
             {QStringLiteral("nope:desc"), Sort::defaultOrder, true},
             {QStringLiteral("defaultOrder:desc"), Sort::defaultOrder, true},
             {std::nullopt, Sort::defaultOrder, true},
         }) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        pageState.write(clientSupervisorOutboundCampaignsListMementoKey(),
                        std::optional(ClientSupervisorPageMemento(QStringLiteral("весна"), c.text, 40)));
        auto list = controller();
        EXPECT_EQ(list->state().sort, c.sort);
        EXPECT_EQ(list->state().ascending, c.ascending);
        EXPECT_EQ(list->state().search, QStringLiteral("весна"));
        EXPECT_EQ(list->scrollOffset(), 40);
        EXPECT_TRUE(list->state().rows.isEmpty());
    }

    auto list = controller();
    list->setSort(Sort::customersTotal, false);
    EXPECT_EQ(memento()->sort(), QStringLiteral("customersTotal:desc"));
    list->setSort(Sort::defaultOrder, true);
    EXPECT_EQ(memento()->sort(), std::nullopt);
}

TEST_F(OutboundCampaignsListTest, ClearingTheDefaultOrderPublishesAndWritesNothing) {
    auto list = controller();
    int published = 0;
    auto subscription = list->states().listen([&published](const auto &) { ++published; });
    scheduler.runUntilIdle();
    published = 0;
    const ClientSupervisorPageMemento sentinel(QStringLiteral("sentinel"), QStringLiteral("title:asc"), 7);
    pageState.write(clientSupervisorOutboundCampaignsListMementoKey(), std::optional(sentinel));

    list->clearSort();
    list->setSearch(QString());
    scheduler.runUntilIdle();
    EXPECT_EQ(published, 0);
    EXPECT_EQ(memento(), sentinel);

    list->setSort(Sort::title, false);
    list->clearSort();
    scheduler.runUntilIdle();
    EXPECT_EQ(published, 2);
    EXPECT_EQ(list->state().sort, Sort::defaultOrder);
    EXPECT_TRUE(list->state().ascending);
    EXPECT_EQ(memento(), ClientSupervisorPageMemento(QString(), std::nullopt, 0));
}

TEST_F(OutboundCampaignsListTest, ASavedOffsetThatIsNegativeOrInfiniteIsStoredAsZero) {
    auto list = controller();
    list->saveMemento(120.5);
    EXPECT_EQ(memento()->scrollOffset(), 120.5);
    // The search keeps the offset saved last.
    list->setSearch(QStringLiteral("в"));
    EXPECT_EQ(memento()->scrollOffset(), 120.5);
    for (const double offset : {-5.0, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(offset);
        list->saveMemento(offset);
        EXPECT_EQ(memento()->scrollOffset(), 0);
        EXPECT_EQ(list->scrollOffset(), 0);
        EXPECT_EQ(memento()->query(), QStringLiteral("в"));
    }
}

TEST_F(OutboundCampaignsListTest, TheColumnsAndTheSortsNameEachOther) {
    EXPECT_EQ(clientSupervisorOutboundCampaignSortColumn(Sort::defaultOrder), std::nullopt);
    for (const Sort sort : {Sort::title, Sort::completedPercent, Sort::customersWaiting,
                            Sort::customersCompleted, Sort::customersTotal, Sort::task, Sort::agentsActive,
                            Sort::agentsPaused, Sort::agentsAbsent, Sort::agentsNoCalls}) {
        const auto column = clientSupervisorOutboundCampaignSortColumn(sort);
        ASSERT_TRUE(column);
        EXPECT_EQ(clientSupervisorOutboundCampaignSortOfColumn(*column), sort);
    }
    EXPECT_EQ(clientSupervisorOutboundCampaignSortColumn(Sort::completedPercent), QStringLiteral("percent"));
    EXPECT_EQ(clientSupervisorOutboundCampaignSortOfColumn(QStringLiteral("nope")), std::nullopt);
}

}  // namespace
}  // namespace vexo
