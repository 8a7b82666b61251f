#include "client_supervisor/inbound_campaigns/client_supervisor_inbound_campaign_detail.h"

#include <gtest/gtest.h>

#include "client_supervisor/inbound_campaigns/client_supervisor_inbound_campaigns_list.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Sort = ClientSupervisorInboundAgentSort;
using Availability = ClientSupervisorInboundCampaignAvailability;

// Records what it is asked to load.
class RecordingDirectory : public FakeDirectoryRepository {
public:
    async::Future<VexoClientResult<DirectorySnapshot>> load(DirectoryLoadRequest request) override {
        requests.append(std::move(request));
        return FakeDirectoryRepository::load(requests.back());
    }
    QList<DirectoryLoadRequest> requests;
};

SupervisorCampaignAgent agent(const char *userId, SupervisorAgentStatus status, int successful = 0) {
    return SupervisorCampaignAgent(
        {.userId = QString::fromLatin1(userId), .status = status, .callsSuccessful = successful});
}

class InboundCampaignDetailTest : public ::testing::Test {
protected:
    InboundCampaignDetailTest() {
        fixture.directory = directory;
        directory->publish(directoryOf(false));
    }

    static DirectorySnapshot directoryOf(bool archived, qint64 revision = 1) {
        return DirectorySnapshot::build(
            {.users = {DirectoryUser{.id = QStringLiteral("U-Anna"), .name = QStringLiteral("Анна")},
                       DirectoryUser{.id = QStringLiteral("u-boris"), .name = QStringLiteral("Борис")},
                       DirectoryUser{.id = QStringLiteral("u-vera"), .name = QStringLiteral("Вера")},
                       DirectoryUser{.id = QStringLiteral("u-gleb"), .name = QStringLiteral("Глеб")},
                       DirectoryUser{.id = QStringLiteral("u-noname"), .name = QStringLiteral(" ")}},
             .queues = {DirectoryQueue{.id = QStringLiteral("Q-Main"),
                                       .title = QStringLiteral("Общая очередь")}},
             .inboundCampaigns = {DirectoryInboundCampaign{.id = QStringLiteral("IN-Hot"),
                                                           .title = QStringLiteral("Горячая линия"),
                                                           .archived = archived}}},
            revision);
    }

    std::unique_ptr<ClientSupervisorInboundCampaignDetailController> controller(const char *id = " in-hot ") {
        return std::make_unique<ClientSupervisorInboundCampaignDetailController>(
            QString::fromLatin1(id), fixture.dependencies(),
            [this](const VexoClientFailure &f) { reported.append(f.code()); }, pageState, cache);
    }
    SupervisorInboundAgentsSnapshot agents(QList<SupervisorCampaignAgent> list,
                                           const char *queueId = "q-main", const char *inboundId = "in-hot") {
        return SupervisorInboundAgentsSnapshot(QString::fromLatin1(inboundId), QString::fromLatin1(queueId),
                                               std::move(list), scheduler.now());
    }
    SupervisorInboundCampaignsSnapshot summary(int successful, const char *queueId = "q-main") {
        return SupervisorInboundCampaignsSnapshot(
            {SupervisorInboundCampaignSummary({.inboundId = QStringLiteral("IN-HOT"),
                                               .queueId = QString::fromLatin1(queueId),
                                               .agentsTotal = 4,
                                               .callsLost = 2,
                                               .callsSuccessful = successful}),
             SupervisorInboundCampaignSummary({.inboundId = QStringLiteral("in-other")})},
            scheduler.now());
    }
    void answerAgents(VexoClientResult<SupervisorInboundAgentsSnapshot> result) {
        ASSERT_FALSE(fixture.inboundCampaigns->agentLoads.empty());
        fixture.inboundCampaigns->agentLoads.back().answer.complete(std::move(result));
        scheduler.runUntilIdle();
    }
    void answerCampaigns(VexoClientResult<SupervisorInboundCampaignsSnapshot> result) {
        ASSERT_FALSE(fixture.inboundCampaigns->campaignLoads.empty());
        fixture.inboundCampaigns->campaignLoads.back().complete(std::move(result));
        scheduler.runUntilIdle();
    }
    static QStringList names(const ClientSupervisorInboundCampaignDetailState &state) {
        QStringList out;
        for (const auto &row : state.rows) out.append(row.displayName());
        return out;
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture{7};
    std::shared_ptr<RecordingDirectory> directory = std::make_shared<RecordingDirectory>();
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    QStringList reported;
};

TEST_F(InboundCampaignDetailTest, ARefreshAppliesAgentsThenCountersAndFollowsTheDirectory) {
    EXPECT_THROW(controller(" "), ArgumentError);
    auto detail = controller();
    EXPECT_EQ(detail->state().title, QStringLiteral("in-hot"));
    EXPECT_EQ(detail->state().campaignAvailability, Availability::unknown);
    detail->start().ignore();
    EXPECT_EQ(detail->state().title, QStringLiteral("Горячая линия"));
    EXPECT_EQ(detail->state().campaignAvailability, Availability::available);
    EXPECT_TRUE(detail->state().loading);
    ASSERT_EQ(fixture.inboundCampaigns->agentLoads.size(), 1u);
    EXPECT_EQ(fixture.inboundCampaigns->agentLoads.back().request, QStringLiteral("in-hot"));
    EXPECT_EQ(fixture.inboundCampaigns->campaignLoads.size(), 1u);

    // The counters arrive first but wait for the agents.
    fixture.inboundCampaigns->campaignLoads.back().complete(VexoClientSuccess(summary(4)));
    scheduler.runUntilIdle();
    EXPECT_FALSE(detail->state().hasCampaignSummary);
    answerAgents(VexoClientSuccess(agents({agent("u-anna", SupervisorAgentStatus::active, 1),
                                           agent("u-boris", SupervisorAgentStatus::offline, 3),
                                           agent("u-ghost", SupervisorAgentStatus::paused)})));
    const auto &state = detail->state();
    EXPECT_TRUE(state.hasCampaignSummary);
    EXPECT_EQ(state.callsLost, 2);
    EXPECT_FALSE(state.loading || state.refreshing);
    EXPECT_EQ(state.queueTitle, QStringLiteral("Общая очередь"));
    EXPECT_TRUE(state.taskLinkEnabled);
    EXPECT_EQ(names(state),
              (QStringList{QStringLiteral("Анна"), QStringLiteral("u-ghost"), QStringLiteral("Борис")}));
    EXPECT_EQ(state.breakdown, (ClientSupervisorInboundAgentBreakdown{1, 1, 1}));
    EXPECT_EQ(state.rows[0].successPercent(), 25.0);
    EXPECT_EQ(state.rows[2].successPercent(), 75.0);
    EXPECT_EQ(state.rows[2].statusLabel(), QStringLiteral("Отсутствует"));

    // Archived in the directory: unavailable at once, without a load.
    directory->publish(directoryOf(true, 2));
    EXPECT_EQ(detail->state().campaignAvailability, Availability::unavailable);
    EXPECT_FALSE(detail->state().taskLinkEnabled);
    EXPECT_EQ(fixture.inboundCampaigns->agentLoads.size(), 1u);

    // Both cache entries hold what was loaded.
    const auto cachedAgents = cache.read<SupervisorInboundAgentsSnapshot>(
        clientSupervisorInboundAgentsSnapshotKey(QStringLiteral("IN-HOT"), 7));
    ASSERT_TRUE(cachedAgents);
    EXPECT_EQ(cachedAgents->estimatedWeight(), 4);
    EXPECT_TRUE(
        cache.read<SupervisorInboundCampaignsSnapshot>(clientSupervisorInboundCampaignsSnapshotKey(7)));
}

TEST_F(InboundCampaignDetailTest, PercentsNeedACampaignWithSuccessfulCalls) {
    struct Case {
        const char *what;
        std::optional<int> campaignSuccessful;
    };
    for (const Case &c :
         std::initializer_list<Case>{{"no counters", std::nullopt}, {"no successful call", 0}}) {
        SCOPED_TRACE(c.what);
        cache.clear();
        auto detail = controller();
        detail->start().ignore();
        answerAgents(VexoClientSuccess(agents({agent("u-vera", SupervisorAgentStatus::active, 2),
                                               agent("u-anna", SupervisorAgentStatus::active, 5),
                                               agent("u-boris", SupervisorAgentStatus::paused, 1)})));
        if (c.campaignSuccessful) {
            answerCampaigns(VexoClientSuccess(summary(*c.campaignSuccessful)));
        } else {
            answerCampaigns(VexoClientFailureResult(VexoClientFailure(
                QStringLiteral("supervisor.inbound.unavailable"), QStringLiteral("Нет связи."),
                QStringLiteral("supervisor.inbound_campaigns.list_campaigns"),
                QStringLiteral("supervisor"))));
            ASSERT_TRUE(detail->state().summaryFailure);
        }
        detail->setSort(Sort::successfulPercent, true);
        for (const auto &row : detail->state().rows) EXPECT_FALSE(row.successPercent());
        EXPECT_EQ(names(detail->state()),
                  (QStringList{QStringLiteral("Анна"), QStringLiteral("Борис"), QStringLiteral("Вера")}));
        detail->dispose();
    }
    EXPECT_EQ(reported, QStringList{QStringLiteral("supervisor.inbound.unavailable")});
}

TEST_F(InboundCampaignDetailTest, SortsOrderByTheirValueAndThenByName) {
    auto detail = controller();
    detail->start().ignore();
    answerCampaigns(VexoClientSuccess(summary(10)));
    answerAgents(VexoClientSuccess(agents({
        agent("u-gleb", SupervisorAgentStatus::unspecified, 4),
        agent("u-vera", SupervisorAgentStatus::notInTask, 1),
        agent("u-boris", SupervisorAgentStatus::paused, 4),
        agent("u-anna", SupervisorAgentStatus::offline, 0),
        agent("u-noname", SupervisorAgentStatus::active, 1),
    })));
    struct Case {
        Sort sort;
        bool ascending;
        QStringList names;
    };
    for (const Case &c : std::initializer_list<Case>{
             // Active, paused, then every other status mixed by name; the direction is not used.
             {Sort::defaultOrder, false, {"u-noname", "Борис", "Анна", "Вера", "Глеб"}},
             {Sort::successful, false, {"Борис", "Глеб", "u-noname", "Вера", "Анна"}},
             {Sort::successfulPercent, true, {"Анна", "u-noname", "Вера", "Борис", "Глеб"}},
             {Sort::name, true, {"u-noname", "Анна", "Борис", "Вера", "Глеб"}},
         }) {
        SCOPED_TRACE(clientSupervisorInboundAgentSortName(c.sort).toStdString());
        detail->setSort(c.sort, c.ascending);
        EXPECT_EQ(names(detail->state()), c.names);
    }
    EXPECT_EQ(clientSupervisorInboundAgentSortOfColumn(QStringLiteral("percent")), Sort::successfulPercent);
    EXPECT_EQ(clientSupervisorInboundAgentSortOfColumn(QStringLiteral("short")), Sort::short_);
    EXPECT_FALSE(clientSupervisorInboundAgentSortColumn(Sort::defaultOrder));
}

TEST_F(InboundCampaignDetailTest, AnAgentsSnapshotWithoutAQueueTakesTheCountersQueue) {
    auto detail = controller();
    detail->start().ignore();
    answerAgents(VexoClientSuccess(agents({agent("u-anna", SupervisorAgentStatus::active)}, "")));
    EXPECT_EQ(detail->state().queueId, QString());
    EXPECT_FALSE(detail->state().taskLinkEnabled);
    answerCampaigns(VexoClientSuccess(summary(1, " Q-MAIN ")));
    EXPECT_EQ(detail->state().queueId, QStringLiteral("Q-MAIN"));
    EXPECT_EQ(detail->state().queueTitle, QStringLiteral("Общая очередь"));
    EXPECT_TRUE(detail->state().taskLinkEnabled);
}

TEST_F(InboundCampaignDetailTest, AnotherCampaignsAgentsAreAnIdentityFailure) {
    auto detail = controller();
    detail->start().ignore();
    std::optional<VexoClientFailure> failure;
    auto follow = detail->states().listen([&failure](const ClientSupervisorInboundCampaignDetailState &s) {
        if (s.failure) failure = s.failure;
    });
    answerAgents(
        VexoClientSuccess(agents({agent("u-anna", SupervisorAgentStatus::active)}, "q-main", "in-other")));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), QStringLiteral("inbound_campaign_identity_mismatch"));
    EXPECT_EQ(failure->operation(), QStringLiteral("supervisor.inbound_campaigns.list_agents"));
    ASSERT_NE(failure->details().find(QStringLiteral("actual_inbound_id")), nullptr);
    EXPECT_EQ(failure->details().find(QStringLiteral("actual_inbound_id"))->asString(),
              QStringLiteral("in-other"));
    EXPECT_FALSE(detail->state().hasAgentsSnapshot);
    EXPECT_EQ(reported, QStringList{QStringLiteral("inbound_campaign_identity_mismatch")});
    EXPECT_FALSE(cache.read<SupervisorInboundAgentsSnapshot>(
        clientSupervisorInboundAgentsSnapshotKey(QStringLiteral("in-hot"), 7)));

    // Nor is such a snapshot taken from the cache.
    cache.write(clientSupervisorInboundAgentsSnapshotKey(QStringLiteral("in-hot"), 7),
                clientSupervisorInboundAgentsCacheEntry(agents({}, "q-main", "in-other")));
    auto again = controller();
    again->start().ignore();
    EXPECT_FALSE(again->state().hasAgentsSnapshot);
    EXPECT_TRUE(again->state().loading);
}

TEST_F(InboundCampaignDetailTest, TheMementoIsKeptPerCampaign) {
    {
        auto hot = controller("IN-HOT");
        hot->setSort(Sort::durationP90, false);
        hot->saveMemento(240);
    }
    auto reopened = controller("in-hot");
    EXPECT_EQ(reopened->state().sort, Sort::durationP90);
    EXPECT_FALSE(reopened->state().ascending);
    EXPECT_EQ(reopened->scrollOffset(), 240);
    auto other = controller("in-other");
    EXPECT_EQ(other->state().sort, Sort::defaultOrder);
    EXPECT_EQ(other->scrollOffset(), 0);

    reopened->clearSort();
    reopened->saveMemento(-1);
    EXPECT_EQ(pageState.read(clientSupervisorInboundDetailMementoKey(QStringLiteral("in-hot"))),
              (ClientSupervisorInboundDetailMemento{Sort::defaultOrder, true, 0}));
}

TEST_F(InboundCampaignDetailTest, ARecheckForcesTheCampaignAndItsQueueFromTheServer) {
    auto detail = controller();
    detail->start().ignore();
    answerAgents(VexoClientSuccess(agents({})));
    directory->requests.clear();
    detail->recheckAvailability().ignore();
    scheduler.runUntilIdle();
    ASSERT_EQ(directory->requests.size(), 1);
    const DirectoryLoadRequest &request = directory->requests.back();
    EXPECT_EQ(request.refreshPolicy(), VexoClientRefreshPolicy::forceRefresh);
    EXPECT_EQ(request.ids().at(DirectoryResource::inboundCampaigns), QStringList{QStringLiteral("in-hot")});
    EXPECT_EQ(request.ids().at(DirectoryResource::queues), QStringList{QStringLiteral("q-main")});
    EXPECT_FALSE(detail->state().campaignRefreshing);
    EXPECT_EQ(detail->state().campaignAvailability, Availability::available);

    // A late answer after disposal changes nothing and is not reported.
    detail->refresh().ignore();
    detail->dispose();
    answerCampaigns(VexoClientFailureResult(VexoClientFailure(QStringLiteral("x"), QStringLiteral("x"),
                                                              QStringLiteral("x"), QStringLiteral("x"))));
    EXPECT_TRUE(reported.isEmpty());
}

}  // namespace
}  // namespace vexo
