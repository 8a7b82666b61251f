#include "client_supervisor/inbound_campaigns/client_supervisor_inbound_campaigns_list.h"

#include <gtest/gtest.h>

#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Sort = ClientSupervisorInboundCampaignSort;

SupervisorInboundCampaignSummary campaign(SupervisorInboundCampaignSummaryFields fields) {
    return SupervisorInboundCampaignSummary(std::move(fields));
}

VexoClientFailure streamFailure(
    const char *code, VexoClientFailureRetryability retryability = VexoClientFailureRetryability::never) {
    return VexoClientFailure(QString::fromLatin1(code), QStringLiteral("Нет связи."),
                             QStringLiteral("monitor.watch_queue_waits"), QStringLiteral("monitor"),
                             {.retryability = retryability});
}

DirectorySnapshot directoryOf(QList<DirectoryInboundCampaign> campaigns, QList<DirectoryQueue> queues,
                              qint64 revision) {
    return DirectorySnapshot::build({.queues = std::move(queues), .inboundCampaigns = std::move(campaigns)},
                                    revision);
}

class InboundCampaignsListTest : public ::testing::Test {
protected:
    InboundCampaignsListTest() {
        fixture.directory->publish(directoryOf(
            {DirectoryInboundCampaign{.id = QStringLiteral("IN-Hot"),
                                      .title = QStringLiteral("Горячая линия")},
             DirectoryInboundCampaign{.id = QStringLiteral("in-vip"), .title = QStringLiteral("VIP")},
             DirectoryInboundCampaign{
                 .id = QStringLiteral("in-old"), .title = QStringLiteral("Старая"), .archived = true}},
            {DirectoryQueue{.id = QStringLiteral("Q-Main"), .title = QStringLiteral("Общая очередь")}}, 1));
    }

    std::unique_ptr<ClientSupervisorInboundCampaignsListController> controller() {
        auto list = std::make_unique<ClientSupervisorInboundCampaignsListController>(
            fixture.dependencies(), [this](const VexoClientFailure &f) { reported.append(f.code()); },
            pageState, cache);
        states =
            list->states().listen([this](const ClientSupervisorInboundCampaignsListState &) { ++published; });
        return list;
    }
    SupervisorInboundCampaignsSnapshot snapshot(QList<SupervisorInboundCampaignSummary> campaigns) {
        return SupervisorInboundCampaignsSnapshot(std::move(campaigns), scheduler.now());
    }
    // Four campaigns: two on the main queue (spelt differently), one on a queue the directory
    // lacks, one without a queue.
    SupervisorInboundCampaignsSnapshot fourCampaigns() {
        return snapshot({campaign({.inboundId = QStringLiteral("in-hot"),
                                   .queueId = QStringLiteral("Q-Main"),
                                   .agentsTotal = 4,
                                   .agentsPaused = 1,
                                   .agentsActive = 1,
                                   .callsLost = 3}),
                         campaign({.inboundId = QStringLiteral("in-vip"),
                                   .queueId = QStringLiteral(" q-main "),
                                   .agentsTotal = 1,
                                   .agentsActive = 3,
                                   .callsLost = 3}),
                         campaign({.inboundId = QStringLiteral("in-old"),
                                   .queueId = QStringLiteral("q-gone"),
                                   .callsLost = 7}),
                         campaign({.inboundId = QStringLiteral("in-new"), .callsLost = 1})});
    }
    void answer(VexoClientResult<SupervisorInboundCampaignsSnapshot> result) {
        ASSERT_FALSE(fixture.inboundCampaigns->campaignLoads.empty());
        fixture.inboundCampaigns->campaignLoads.back().complete(std::move(result));
        scheduler.runUntilIdle();
    }
    FakeSupervisorQueueWaitsLease &lease() { return *fixture.queueWaits->current(); }
    static const ClientSupervisorInboundCampaignRow &row(
        const ClientSupervisorInboundCampaignsListState &state, const char *id) {
        for (const auto &r : state.rows) {
            if (r.summary().inboundId() == QLatin1String(id)) return r;
        }
        ADD_FAILURE() << "no row " << id;
        return state.rows.front();
    }
    static QStringList ids(const ClientSupervisorInboundCampaignsListState &state) {
        QStringList out;
        for (const auto &r : state.rows) out.append(r.summary().inboundId());
        return out;
    }
    std::optional<ClientSupervisorPageMemento> memento() {
        return pageState.read(clientSupervisorInboundCampaignsListMementoKey());
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture{5};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    QStringList reported;
    async::StreamSubscription states;
    int published = 0;
};

TEST_F(InboundCampaignsListTest, RowsJoinTheDirectoryAndFollowItWithoutAReload) {
    auto list = controller();
    list->start().ignore();
    EXPECT_TRUE(list->state().loading);
    const auto loaded = fourCampaigns();
    answer(VexoClientSuccess(loaded));

    struct Expected {
        const char *id;
        const char *title;
        const char *queue;
        bool campaignAvailable;
        bool queueAvailable;
    };
    for (const Expected &e : std::initializer_list<Expected>{
             {"in-hot", "Горячая линия", "Общая очередь", true, true},
             {"in-vip", "VIP", "Общая очередь", true, true},
             {"in-old", "Старая (архив)", "q-gone (недоступен)", false, false},
             {"in-new", "in-new (недоступна)", "Не указан", false, false},
         }) {
        SCOPED_TRACE(e.id);
        const auto &r = row(list->state(), e.id);
        EXPECT_EQ(r.titleText(), QString::fromUtf8(e.title));
        EXPECT_EQ(r.queueText(), QString::fromUtf8(e.queue));
        EXPECT_EQ(r.titleKey(), r.titleText().toLower());
        EXPECT_EQ(r.campaignAvailable(), e.campaignAvailable);
        EXPECT_EQ(r.queueAvailable(), e.queueAvailable);
    }
    EXPECT_EQ(row(list->state(), "in-hot").agentsAbsent(), 2);
    EXPECT_EQ(row(list->state(), "in-vip").agentsAbsent(), 0);
    EXPECT_EQ(list->state().updatedAt, loaded.fetchedAt());

    // A title changes, a campaign is archived, the queue goes: the texts follow at once.
    fixture.directory->publish(directoryOf(
        {DirectoryInboundCampaign{
             .id = QStringLiteral("in-hot"), .title = QStringLiteral("Горячая"), .archived = true},
         DirectoryInboundCampaign{.id = QStringLiteral("in-vip"), .title = QStringLiteral("VIP-2")}},
        {}, 2));
    EXPECT_EQ(row(list->state(), "in-hot").titleText(), QStringLiteral("Горячая (архив)"));
    EXPECT_FALSE(row(list->state(), "in-hot").campaignAvailable());
    EXPECT_EQ(row(list->state(), "in-vip").titleText(), QStringLiteral("VIP-2"));
    EXPECT_EQ(row(list->state(), "in-vip").queueText(), QStringLiteral("q-main (недоступен)"));
    EXPECT_FALSE(row(list->state(), "in-vip").queueAvailable());
    EXPECT_EQ(fixture.inboundCampaigns->campaignLoads.size(), 1u);
}

TEST_F(InboundCampaignsListTest, CampaignsOfOneQueueShareOneCountAndABlankQueueIsNotWatched) {
    auto list = controller();
    list->start().ignore();
    answer(VexoClientSuccess(fourCampaigns()));

    const auto hot = row(list->state(), "in-hot").waitingCalls();
    const auto vip = row(list->state(), "in-vip").waitingCalls();
    ASSERT_TRUE(hot);
    EXPECT_EQ(hot, vip);
    EXPECT_FALSE(row(list->state(), "in-new").waitingCalls());
    ASSERT_EQ(lease().selections.size(), 1);
    EXPECT_EQ(lease().selections.back().canonicalQueueIds(),
              (QStringList{QStringLiteral("q-gone"), QStringLiteral("q-main")}));
    EXPECT_TRUE(list->state().queueWaitsConnecting);

    // The lease's first report sets every watched count; a change then moves one queue's only,
    // and never publishes a new state.
    lease().counts.insert(QStringLiteral("q-main"), 2);
    lease().counts.insert(QStringLiteral("q-gone"), 1);
    lease().publish({.selection = lease().selections.back(), .live = true});
    EXPECT_FALSE(list->state().queueWaitsConnecting);
    EXPECT_EQ(hot->value(), 2);
    EXPECT_EQ(row(list->state(), "in-old").waitingCalls()->value(), 1);
    const int before = published;
    lease().publish({.selection = lease().selections.back(),
                     .live = true,
                     .changedQueueId = QStringLiteral("Q-MAIN"),
                     .changedCount = 5});
    EXPECT_EQ(row(list->state(), "in-vip").waitingCalls()->value(), 5);
    EXPECT_EQ(row(list->state(), "in-old").waitingCalls()->value(), 1);
    EXPECT_EQ(published, before);

    // A snapshot of another selection is dropped.
    lease().publish({.selection = QueueWaitsSelection({QStringLiteral("q-main")}),
                     .live = true,
                     .changedQueueId = QStringLiteral("q-main"),
                     .changedCount = 9});
    EXPECT_EQ(hot->value(), 5);
}

TEST_F(InboundCampaignsListTest, ANewSelectionSetsEveryCountToZeroUntilTheLeaseReports) {
    auto list = controller();
    list->start().ignore();
    answer(VexoClientSuccess(fourCampaigns()));
    lease().counts.insert(QStringLiteral("q-main"), 4);
    lease().counts.insert(QStringLiteral("q-gone"), 2);
    lease().publish({.selection = lease().selections.back(), .live = true});
    const auto main = row(list->state(), "in-hot").waitingCalls();
    const auto gone = row(list->state(), "in-old").waitingCalls();
    lease().holdSelectionUpdates = true;

    // The same queues: nothing is asked of the lease.
    list->refresh().ignore();
    answer(VexoClientSuccess(fourCampaigns()));
    EXPECT_EQ(lease().selections.size(), 1);
    EXPECT_EQ(main->value(), 4);

    list->refresh().ignore();
    answer(VexoClientSuccess(
        snapshot({campaign({.inboundId = QStringLiteral("in-hot"), .queueId = QStringLiteral("q-main")}),
                  campaign({.inboundId = QStringLiteral("in-x"), .queueId = QStringLiteral("q-x")})})));
    // The load is over although the lease has not answered the new selection.
    EXPECT_FALSE(list->state().refreshing);
    ASSERT_EQ(lease().selections.size(), 2);
    EXPECT_EQ(row(list->state(), "in-hot").waitingCalls(), main);
    EXPECT_EQ(main->value(), 0);
    EXPECT_EQ(row(list->state(), "in-x").waitingCalls()->value(), 0);
    EXPECT_EQ(gone->value(), 0);
    EXPECT_TRUE(list->state().queueWaitsConnecting);

    lease().counts.insert(QStringLiteral("q-x"), 3);
    lease().publish({.selection = lease().selections.back(), .live = true});
    EXPECT_EQ(main->value(), 4);
    EXPECT_EQ(row(list->state(), "in-x").waitingCalls()->value(), 3);
}

TEST_F(InboundCampaignsListTest, AFinalQueueWaitsFailureIsReportedOncePerCodeUntilTheWatchIsLiveAgain) {
    auto list = controller();
    list->start().ignore();
    answer(VexoClientSuccess(fourCampaigns()));
    const QueueWaitsSelection selection = lease().selections.back();

    struct Step {
        const char *what;
        QueueWaitsSnapshotFields snapshot;
        QStringList reported;
    };
    const auto exhausted = [&](const char *code) {
        return QueueWaitsSnapshotFields{.selection = selection,
                                        .failure = streamFailure(code),
                                        .recoveryAttempt = 5,
                                        .recoveryExhausted = true};
    };
    const std::vector<Step> steps{
        {"a retry to come is not final",
         {.selection = selection,
          .connecting = true,
          .failure = streamFailure("monitor.unavailable", VexoClientFailureRetryability::safe),
          .recoveryAttempt = 1},
         {}},
        {"recovery exhausted", exhausted("monitor.unavailable"), {QStringLiteral("monitor.unavailable")}},
        {"the same code again", exhausted("monitor.unavailable"), {QStringLiteral("monitor.unavailable")}},
        {"a never-retryable failure of another code",
         {.selection = selection, .failure = streamFailure("monitor.forbidden")},
         {QStringLiteral("monitor.unavailable"), QStringLiteral("monitor.forbidden")}},
        {"live again with no attempt",
         {.selection = selection, .live = true},
         {QStringLiteral("monitor.unavailable"), QStringLiteral("monitor.forbidden")}},
        {"the first code once more",
         exhausted("monitor.unavailable"),
         {QStringLiteral("monitor.unavailable"), QStringLiteral("monitor.forbidden"),
          QStringLiteral("monitor.unavailable")}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        lease().publish(step.snapshot);
        EXPECT_EQ(reported, step.reported);
        EXPECT_EQ(list->state().queueWaitsRecoveryExhausted, step.snapshot.recoveryExhausted);
        EXPECT_EQ(list->state().queueWaitsFailure.has_value(), step.snapshot.failure.has_value());
    }

    list->restartQueueWaits();
    EXPECT_EQ(lease().recoveryRestarts, 1);
    EXPECT_TRUE(list->state().queueWaitsConnecting);
    EXPECT_FALSE(list->state().queueWaitsRecoveryExhausted);
    EXPECT_FALSE(list->state().queueWaitsFailure);
    // Restarting forgets the reported code.
    lease().publish(exhausted("monitor.unavailable"));
    EXPECT_EQ(reported.size(), 4);
}

TEST_F(InboundCampaignsListTest, TheSearchMatchesTextsAndIdsOfCampaignsAndQueues) {
    auto list = controller();
    list->start().ignore();
    answer(VexoClientSuccess(fourCampaigns()));
    const auto count = row(list->state(), "in-hot").waitingCalls();

    struct Case {
        const char *search;
        QStringList ids;
    };
    for (const Case &c : std::initializer_list<Case>{
             {" Q-MAIN ", {QStringLiteral("in-vip"), QStringLiteral("in-hot")}},  // the queue id
             {"общая", {QStringLiteral("in-vip"), QStringLiteral("in-hot")}},     // the queue title
             {"горяч", {QStringLiteral("in-hot")}},                               // the title
             {"IN-N", {QStringLiteral("in-new")}},                                // the campaign id
             {"архив", {QStringLiteral("in-old")}},                               // the marked title
             {"не указан", {QStringLiteral("in-new")}},
             {"нет такой", {}},
         }) {
        SCOPED_TRACE(c.search);
        list->setSearch(QString::fromUtf8(c.search));
        EXPECT_EQ(ids(list->state()), c.ids);
    }
    // Hidden rows keep their queue's count.
    lease().publish({.selection = lease().selections.back(),
                     .live = true,
                     .changedQueueId = QStringLiteral("q-main"),
                     .changedCount = 2});
    EXPECT_EQ(count->value(), 2);
    EXPECT_EQ(memento()->query(), QStringLiteral("нет такой"));
}

TEST_F(InboundCampaignsListTest, SortsToggleAndBreakTiesByIdAscending) {
    auto list = controller();
    list->start().ignore();
    answer(VexoClientSuccess(fourCampaigns()));
    // Titles: "горячая линия", "vip", "старая (архив)", "in-new (недоступна)".
    EXPECT_EQ(ids(list->state()), (QStringList{QStringLiteral("in-new"), QStringLiteral("in-vip"),
                                               QStringLiteral("in-hot"), QStringLiteral("in-old")}));

    struct Case {
        Sort sort;
        bool ascending;
        QStringList ids;
    };
    for (const Case &c : std::initializer_list<Case>{
             {Sort::callsLost, true, {"in-new", "in-hot", "in-vip", "in-old"}},
             {Sort::callsLost, false, {"in-old", "in-hot", "in-vip", "in-new"}},
             {Sort::agentsAbsent, true, {"in-new", "in-old", "in-vip", "in-hot"}},
             // Latin before Cyrillic: "q-gone (недоступен)", "не указан", "общая очередь" twice.
             {Sort::queue, true, {"in-old", "in-new", "in-hot", "in-vip"}},
             {Sort::queue, false, {"in-hot", "in-vip", "in-new", "in-old"}},
         }) {
        SCOPED_TRACE(clientSupervisorInboundCampaignSortName(c.sort).toStdString() +
                     (c.ascending ? " asc" : " desc"));
        if (list->state().sort != c.sort) list->setSort(c.sort);
        if (list->state().ascending != c.ascending) list->setSort(c.sort);
        EXPECT_EQ(list->state().ascending, c.ascending);
        EXPECT_EQ(ids(list->state()), c.ids);
        EXPECT_EQ(memento()->sort(), clientSupervisorInboundCampaignSortText(c.sort, c.ascending));
    }
    // Another column starts ascending.
    list->setSort(Sort::title);
    EXPECT_TRUE(list->state().ascending);
    EXPECT_EQ(memento()->sort(), QStringLiteral("title:asc"));
    EXPECT_EQ(clientSupervisorInboundCampaignSortOfColumn(QStringLiteral("lost")), Sort::callsLost);
    EXPECT_FALSE(clientSupervisorInboundCampaignSortOfColumn(QStringLiteral("noCalls")));
}

TEST_F(InboundCampaignsListTest, TheMementoRestoresSearchSortAndOffset) {
    struct Case {
        std::optional<QString> stored;
        Sort sort;
        bool ascending;
    };
    for (const Case &c : std::initializer_list<Case>{
             {QStringLiteral("queue:desc"), Sort::queue, false},
             {QStringLiteral("callsLost:asc"), Sort::callsLost, true},
             {QStringLiteral("agentsPaused"), Sort::agentsPaused, true},
             {QStringLiteral("unknown"), Sort::title, true},
             {QStringLiteral(""), Sort::title, true},
             {std::nullopt, Sort::title, true},
         }) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<none>")).toStdString());
        pageState.write(clientSupervisorInboundCampaignsListMementoKey(),
                        std::optional(ClientSupervisorPageMemento(QStringLiteral("vip"), c.stored, -4)));
        auto list = controller();
        EXPECT_EQ(list->state().sort, c.sort);
        EXPECT_EQ(list->state().ascending, c.ascending);
        EXPECT_EQ(list->state().search, QStringLiteral("vip"));
        EXPECT_EQ(list->scrollOffset(), 0);
    }
    auto list = controller();
    list->saveMemento(132.5);
    EXPECT_EQ(memento(),
              ClientSupervisorPageMemento(QStringLiteral("vip"), QStringLiteral("title:asc"), 132.5));
}

TEST_F(InboundCampaignsListTest, TheCacheEntryIsSharedAndALoadFailureKeepsTheRows) {
    {
        auto first = controller();
        first->start().ignore();
        answer(VexoClientSuccess(fourCampaigns()));
    }
    const auto cached =
        cache.read<SupervisorInboundCampaignsSnapshot>(clientSupervisorInboundCampaignsSnapshotKey(5));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->estimatedWeight(), 5);

    auto list = controller();
    list->start().ignore();
    EXPECT_EQ(list->state().rows.size(), 4);
    EXPECT_TRUE(list->state().refreshing);
    EXPECT_EQ(lease().selections.size(), 1);
    answer(VexoClientFailureResult(streamFailure("supervisor.inbound.unavailable")));
    EXPECT_EQ(list->state().rows.size(), 4);
    ASSERT_TRUE(list->state().failure);
    EXPECT_FALSE(list->state().refreshing);
    EXPECT_EQ(reported, QStringList{QStringLiteral("supervisor.inbound.unavailable")});
}

TEST_F(InboundCampaignsListTest, OpeningALeaseClosesTheOldOneAndDisposalClosesTheLeaseAndCounts) {
    auto first = controller();
    auto list = controller();
    ASSERT_EQ(fixture.queueWaits->leases.size(), 2);
    EXPECT_TRUE(fixture.queueWaits->leases.front()->closed);
    first.reset();

    list->start().ignore();
    answer(VexoClientSuccess(fourCampaigns()));
    const auto count = row(list->state(), "in-hot").waitingCalls();
    bool countDone = false;
    auto follow = count->changes().listen([](const int &) {}, {}, [&countDone] { countDone = true; });
    list->dispose();
    scheduler.runUntilIdle();
    EXPECT_TRUE(lease().closed);
    EXPECT_TRUE(countDone);
    list->refresh().ignore();
    list->restartQueueWaits();
    EXPECT_EQ(fixture.inboundCampaigns->campaignLoads.size(), 1u);
    EXPECT_EQ(lease().recoveryRestarts, 0);
}

}  // namespace
}  // namespace vexo
