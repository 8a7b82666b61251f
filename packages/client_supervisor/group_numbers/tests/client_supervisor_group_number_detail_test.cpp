#include "client_supervisor/group_numbers/client_supervisor_group_number_detail.h"

#include <gtest/gtest.h>

#include "client_supervisor/group_numbers/client_supervisor_group_numbers_list.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Sort = ClientSupervisorGroupNumberAgentSort;
using Availability = ClientSupervisorGroupNumberAvailability;
using Status = SupervisorAgentStatus;

const QString queue = QStringLiteral("Q-Sales");

SupervisorGroupNumberSummary group(SupervisorGroupNumberSummaryFields fields) {
    return SupervisorGroupNumberSummary(std::move(fields));
}

SupervisorCampaignAgent agent(const char *id, Status status = Status::active, int successful = 0,
                              std::optional<Duration> total = std::nullopt) {
    return SupervisorCampaignAgent({.userId = QString::fromUtf8(id),
                                    .status = status,
                                    .callsSuccessful = successful,
                                    .durationTotal = total});
}

VexoClientFailure failure(const char *code) {
    return VexoClientFailure(QString::fromUtf8(code), QStringLiteral("Сервер недоступен."),
                             QStringLiteral("supervisor.group_numbers.list_groups"),
                             QStringLiteral("supervisor_group_numbers"));
}

QStringList l(std::initializer_list<const char *> names) {
    QStringList out;
    for (const char *name : names) out.append(QString::fromUtf8(name));
    return out;
}

class GroupNumberDetailTest : public ::testing::Test {
protected:
    GroupNumberDetailTest() {
        fixture.directory->publish(DirectorySnapshot::build(
            {.users = {DirectoryUser{.id = QStringLiteral("u-anna"), .name = QStringLiteral(" Анна ")},
                       DirectoryUser{.id = QStringLiteral("u-boris"), .name = QStringLiteral("Борис")},
                       DirectoryUser{.id = QStringLiteral("u-vera"), .name = QStringLiteral("Вера")},
                       DirectoryUser{.id = QStringLiteral("u-anna2"), .name = QStringLiteral("анна")},
                       DirectoryUser{.id = QStringLiteral("u-blank"), .name = QStringLiteral("  ")}},
             .queues = {DirectoryQueue{.id = QStringLiteral("q-sales"),
                                       .title = QStringLiteral(" Продажи ")}}},
            1));
    }

    std::unique_ptr<ClientSupervisorGroupNumberDetailController> controller(const QString &id = queue) {
        return std::make_unique<ClientSupervisorGroupNumberDetailController>(
            fixture.dependencies(), [this](const VexoClientFailure &f) { reported.append(f.code()); }, store,
            id, cache);
    }
    SupervisorGroupNumbersSnapshot groups(QList<SupervisorGroupNumberSummary> summaries) {
        return SupervisorGroupNumbersSnapshot(std::move(summaries), scheduler.now());
    }
    SupervisorGroupNumbersSnapshot salesGroup(int successful = 10) {
        return groups({group({.queueId = queue,
                              .extension = QStringLiteral("7001"),
                              .agentsTotal = 3,
                              .agentsActive = 1,
                              .callsSuccessful = successful}),
                       group({.queueId = QStringLiteral("q-other")})});
    }
    SupervisorGroupNumberAgentsSnapshot agents(QList<SupervisorCampaignAgent> list,
                                               const QString &id = queue) {
        return SupervisorGroupNumberAgentsSnapshot(id, true, std::move(list), scheduler.now());
    }
    void answerGroups(VexoClientResult<SupervisorGroupNumbersSnapshot> result) {
        ASSERT_FALSE(fixture.groupNumbers->groupLoads.empty());
        fixture.groupNumbers->groupLoads.back().complete(std::move(result));
        scheduler.runUntilIdle();
    }
    void answerAgents(VexoClientResult<SupervisorGroupNumberAgentsSnapshot> result) {
        ASSERT_FALSE(fixture.groupNumbers->agentLoads.empty());
        fixture.groupNumbers->agentLoads.back().answer.complete(std::move(result));
        scheduler.runUntilIdle();
    }
    std::optional<ClientPageSnapshot<ClientSupervisorGroupNumberDetailCacheSnapshot>> coherent() {
        return cache.read<ClientSupervisorGroupNumberDetailCacheSnapshot>(
            clientSupervisorGroupNumberDetailSnapshotKey(queue, fixture.sessionGeneration));
    }
    std::optional<ClientPageSnapshot<ClientSupervisorGroupNumbersCacheSnapshot>> listEntry() {
        return cache.read<ClientSupervisorGroupNumbersCacheSnapshot>(
            clientSupervisorGroupNumbersSnapshotKey(fixture.sessionGeneration));
    }
    // A detail after one fetch that brought both parts.
    std::unique_ptr<ClientSupervisorGroupNumberDetailController> loaded(QList<SupervisorCampaignAgent> list,
                                                                        int successful = 10) {
        auto detail = controller();
        detail->load().ignore();
        answerGroups(VexoClientSuccess(salesGroup(successful)));
        answerAgents(VexoClientSuccess(agents(std::move(list))));
        return detail;
    }
    static QStringList names(const ClientSupervisorGroupNumberDetailState &state) {
        QStringList out;
        for (const auto &row : state.rows) out.append(row.agent().userId());
        return out;
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture{5};
    MemoryClientPageStateStore store;
    ClientPageSnapshotCache cache{scheduler};
    QStringList reported;
};

TEST_F(GroupNumberDetailTest, AFetchAsksForBothPartsAtOnceAndKeepsThemTogether) {
    auto detail = controller();
    EXPECT_EQ(detail->state().title, queue);
    detail->load().ignore();
    EXPECT_TRUE(detail->state().loading);
    ASSERT_EQ(fixture.groupNumbers->groupLoads.size(), 1u);
    ASSERT_EQ(fixture.groupNumbers->agentLoads.size(), 1u);
    EXPECT_EQ(fixture.groupNumbers->agentLoads.back().request, queue);

    answerAgents(
        VexoClientSuccess(agents({agent("u-anna", Status::active, 4), agent("u-ghost", Status::paused, 1),
                                  agent("u-blank", Status::offline)})));
    scheduler.advance(2s);
    const auto fetched = salesGroup(8);
    answerGroups(VexoClientSuccess(fetched));

    const auto &state = detail->state();
    EXPECT_EQ(state.availability, Availability::available);
    EXPECT_EQ(state.title, QStringLiteral("Продажи"));
    EXPECT_EQ(state.taskTitle, state.title);
    EXPECT_TRUE(state.taskLinkEnabled);
    EXPECT_TRUE(state.hasAgentsSnapshot);
    EXPECT_EQ(state.groupActive, true);
    EXPECT_EQ(state.breakdown, (ClientSupervisorGroupNumberAgentBreakdown{1, 1, 1}));
    ASSERT_EQ(state.rows.size(), 3);
    EXPECT_EQ(state.rows[0].name(), QStringLiteral("Анна"));
    EXPECT_EQ(state.rows[0].statusLabel(), QStringLiteral("Активен"));
    EXPECT_EQ(state.rows[0].successfulPercent(), 50.0);
    EXPECT_EQ(state.rows[1].name(), QStringLiteral("Неизвестный агент (u-ghost)"));
    EXPECT_EQ(state.rows[2].name(), QStringLiteral("Неизвестный агент (u-blank)"));
    EXPECT_FALSE(state.loading || state.refreshing);
    EXPECT_EQ(state.updatedAt, fetched.fetchedAt());  // the later of the two

    const auto entry = coherent();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value().updatedAt, fetched.fetchedAt());
    EXPECT_EQ(entry->value().summary.callsSuccessful(), 8);
    EXPECT_EQ(entry->estimatedWeight(), 3);
    EXPECT_EQ(entry->expiresAt(), fetched.fetchedAt().add(120s));
    // The list's entry is written from the same group numbers.
    const auto list = listEntry();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->value().groupNumbers.sameAs(fetched));
    EXPECT_EQ(list->expiresAt(), fetched.fetchedAt().add(300s));
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(GroupNumberDetailTest, AgentsOfAnotherQueueAreDroppedWithTheMismatchFailure) {
    auto detail = loaded({agent("u-anna")});
    const auto before = coherent();
    ASSERT_TRUE(before);
    scheduler.advance(5s);

    detail->refresh().ignore();
    EXPECT_TRUE(detail->state().refreshing);
    answerGroups(VexoClientSuccess(salesGroup()));
    answerAgents(VexoClientSuccess(agents({agent("u-boris"), agent("u-vera")}, QStringLiteral("q-sales"))));

    const auto &state = detail->state();
    EXPECT_EQ(names(state), l({"u-anna"}));
    ASSERT_TRUE(state.agentsFailure);
    EXPECT_EQ(state.agentsFailure->code(),
              QStringLiteral("supervisor.group_numbers.queue_identity_mismatch"));
    EXPECT_EQ(state.agentsFailure->details().find(QStringLiteral("expected_queue_id"))->asString(), queue);
    EXPECT_EQ(state.agentsFailure->details().find(QStringLiteral("actual_queue_id"))->asString(),
              QStringLiteral("q-sales"));
    EXPECT_FALSE(state.groupsFailure);
    EXPECT_EQ(state.updatedAt, before->value().updatedAt);
    EXPECT_EQ(coherent()->value().updatedAt, before->value().updatedAt);
    EXPECT_EQ(reported, l({"supervisor.group_numbers.queue_identity_mismatch"}));
}

TEST_F(GroupNumberDetailTest, FailedGroupsWithArrivingAgentsShowTheAgentsAndKeepTheOlderTime) {
    auto detail = loaded({agent("u-anna")});
    const auto olderTime = detail->state().updatedAt;
    scheduler.advance(30s);

    detail->refresh().ignore();
    answerGroups(VexoClientFailureResult(failure("supervisor.group_numbers.unavailable")));
    answerAgents(VexoClientSuccess(agents({agent("u-anna"), agent("u-boris")})));

    const auto &state = detail->state();
    EXPECT_EQ(names(state), l({"u-anna", "u-boris"}));
    EXPECT_EQ(state.availability, Availability::available);  // as it was
    ASSERT_TRUE(state.summary);
    EXPECT_EQ(state.groupsFailure->code(), QStringLiteral("supervisor.group_numbers.unavailable"));
    EXPECT_EQ(state.updatedAt, olderTime);
    EXPECT_EQ(coherent()->value().agents.agents().size(), 1);

    // Both failing: reported groups first, and both cleared when the next fetch starts.
    reported.clear();
    detail->refresh().ignore();
    answerGroups(VexoClientFailureResult(failure("supervisor.group_numbers.unavailable")));
    answerAgents(VexoClientFailureResult(failure("supervisor.group_numbers.deadline_exceeded")));
    EXPECT_EQ(reported,
              l({"supervisor.group_numbers.unavailable", "supervisor.group_numbers.deadline_exceeded"}));
    EXPECT_EQ(names(detail->state()), l({"u-anna", "u-boris"}));
    detail->refresh().ignore();
    EXPECT_FALSE(detail->state().groupsFailure);
    EXPECT_FALSE(detail->state().agentsFailure);
    EXPECT_TRUE(detail->state().refreshing);
}

TEST_F(GroupNumberDetailTest, ACachedListWithoutTheQueueMakesItUnavailableUntilAFetchFindsIt) {
    cache.write(clientSupervisorGroupNumbersSnapshotKey(fixture.sessionGeneration),
                clientSupervisorGroupNumbersCacheEntry(buildClientSupervisorGroupNumbersCacheSnapshot(
                    fixture.directory->snapshot(), groups({group({.queueId = QStringLiteral("q-other")})}))));
    scheduler.advance(200s);
    auto detail = controller();
    detail->load().ignore();
    EXPECT_EQ(detail->state().availability, Availability::unavailable);
    EXPECT_FALSE(detail->state().summary);
    EXPECT_TRUE(detail->state().loading);  // a list alone is neither summary nor agents

    answerGroups(VexoClientSuccess(salesGroup()));
    answerAgents(VexoClientSuccess(agents({agent("u-anna")})));
    EXPECT_EQ(detail->state().availability, Availability::available);
    ASSERT_TRUE(coherent());

    // Gone from the next group numbers: unavailable, its coherent entry removed, the agents kept.
    detail->refresh().ignore();
    answerGroups(VexoClientSuccess(groups({group({.queueId = QStringLiteral("q-other")})})));
    answerAgents(VexoClientSuccess(agents({agent("u-boris")})));
    EXPECT_EQ(detail->state().availability, Availability::unavailable);
    EXPECT_FALSE(detail->state().summary);
    EXPECT_EQ(names(detail->state()), l({"u-boris"}));
    EXPECT_FALSE(coherent());
}

TEST_F(GroupNumberDetailTest, AYoungCoherentEntryIsShownBeforeAnyReply) {
    { auto first = loaded({agent("u-anna"), agent("u-boris", Status::paused)}); }
    const auto entry = coherent();
    ASSERT_TRUE(entry);
    scheduler.advance(119s);

    auto detail = controller();
    detail->load().ignore();
    const auto &state = detail->state();
    EXPECT_EQ(state.availability, Availability::available);
    ASSERT_TRUE(state.summary);
    EXPECT_EQ(state.summary->callsSuccessful(), 10);
    EXPECT_EQ(names(state), l({"u-anna", "u-boris"}));
    EXPECT_EQ(state.updatedAt, entry->value().updatedAt);
    EXPECT_TRUE(state.refreshing);
    EXPECT_FALSE(state.loading);

    // Past 120 s the entry is gone: a new page has only the list's summary, no agents.
    detail.reset();
    scheduler.advance(1s);
    auto late = controller();
    late->load().ignore();
    EXPECT_FALSE(late->state().hasAgentsSnapshot);
    EXPECT_FALSE(late->state().updatedAt);
    EXPECT_EQ(late->state().availability, Availability::available);
    EXPECT_TRUE(late->state().refreshing);
}

TEST_F(GroupNumberDetailTest, ACoherentEntryOfAnotherQueueSpellingIsNotUsed) {
    // Stored under the queue's key, but its agents name the queue in another letter case.
    cache.write(clientSupervisorGroupNumberDetailSnapshotKey(queue, fixture.sessionGeneration),
                ClientPageSnapshot<ClientSupervisorGroupNumberDetailCacheSnapshot>(
                    {group({.queueId = queue}), agents({agent("u-anna")}, QStringLiteral("q-sales")),
                     scheduler.now()},
                    scheduler.now(), 1, scheduler.now().add(120s)));
    auto detail = controller();
    detail->load().ignore();
    EXPECT_FALSE(detail->state().hasAgentsSnapshot);
    EXPECT_EQ(detail->state().availability, Availability::unknown);
    EXPECT_TRUE(detail->state().loading);
}

TEST_F(GroupNumberDetailTest, TheDefaultOrderGoesByStatusThenNameThenId) {
    auto detail = loaded({agent("u-vera", Status::notInTask), agent("u-boris", Status::paused),
                          agent("u-anna2", Status::active), agent("u-x", Status::offline),
                          agent("u-anna", Status::active), agent("u-y", Status::unspecified)});
    // "анна" twice: by user id. Unknown agents under their fallback name, after "Вера"? No: by
    // name key, "вера" < "неизвестный…".
    EXPECT_EQ(names(detail->state()), l({"u-anna", "u-anna2", "u-boris", "u-vera", "u-x", "u-y"}));
    EXPECT_EQ(detail->state().rows.last().statusLabel(), QStringLiteral("Не определён"));
    EXPECT_EQ(detail->state().rows[3].statusLabel(), QStringLiteral("Другая задача"));
    EXPECT_EQ(detail->state().breakdown, (ClientSupervisorGroupNumberAgentBreakdown{2, 1, 3}));

    // The default order ignores the direction.
    detail->setSort(Sort::defaultOrder, false);
    EXPECT_EQ(names(detail->state()), l({"u-anna", "u-anna2", "u-boris", "u-vera", "u-x", "u-y"}));
}

TEST_F(GroupNumberDetailTest, AbsentValuesComeLastInBothDirections) {
    auto detail = loaded({agent("u-anna", Status::active, 2, 30s), agent("u-boris", Status::active, 5),
                          agent("u-vera", Status::active, 1, 90s)});
    struct Case {
        Sort sort;
        bool ascending;
        QStringList ids;
    };
    for (const Case &c : std::initializer_list<Case>{
             {Sort::durationTotal, true, l({"u-anna", "u-vera", "u-boris"})},
             {Sort::durationTotal, false, l({"u-vera", "u-anna", "u-boris"})},
             {Sort::successfulPercent, true, l({"u-vera", "u-anna", "u-boris"})},
             {Sort::successfulPercent, false, l({"u-boris", "u-anna", "u-vera"})},
             {Sort::name, false, l({"u-vera", "u-boris", "u-anna"})},
         }) {
        SCOPED_TRACE(static_cast<int>(c.sort));
        detail->setSort(c.sort, c.ascending);
        EXPECT_EQ(names(detail->state()), c.ids);
    }
}

TEST_F(GroupNumberDetailTest, NoSuccessfulCallInTheGroupLeavesEveryPercentageAbsent) {
    auto detail = loaded({agent("u-vera", Status::active, 3), agent("u-anna", Status::paused, 0)}, 0);
    for (const auto &row : detail->state().rows) EXPECT_FALSE(row.successfulPercent());
    detail->setSort(Sort::successfulPercent, true);
    EXPECT_EQ(names(detail->state()), l({"u-anna", "u-vera"}));
    detail->setSort(Sort::successfulPercent, false);
    EXPECT_EQ(names(detail->state()), l({"u-anna", "u-vera"}));
}

TEST_F(GroupNumberDetailTest, TheMementoKeepsTheSortAndBothOffsetsPerQueue) {
    auto detail = loaded({agent("u-anna")});
    detail->setSort(Sort::successful, false);
    detail->saveMemento(80, std::nullopt);
    detail->saveMemento(std::nullopt, -1);
    const auto memento = store.read(clientSupervisorGroupNumberDetailMementoKey(QStringLiteral(" q-sales ")));
    ASSERT_TRUE(memento);
    EXPECT_EQ(*memento, (ClientSupervisorGroupNumberDetailMemento{Sort::successful, false, 80, 0}));

    detail->clearSort();
    EXPECT_EQ(store.read(clientSupervisorGroupNumberDetailMementoKey(queue))->sort, Sort::defaultOrder);
    detail->setSort(Sort::waitingMedian, true);
    detail.reset();

    auto again = controller(QStringLiteral("  Q-Sales "));
    EXPECT_EQ(again->queueId(), queue);
    EXPECT_EQ(again->state().sort, Sort::waitingMedian);
    EXPECT_TRUE(again->state().ascending);
    EXPECT_EQ(again->verticalOffset(), 80);
}

TEST_F(GroupNumberDetailTest, TitleFallsBackToTheGroupExtensionThenTheIdAndFollowsTheDirectory) {
    auto detail = controller(QStringLiteral("q-night"));
    detail->load().ignore();
    EXPECT_EQ(detail->state().title, QStringLiteral("q-night"));
    answerGroups(VexoClientSuccess(
        groups({group({.queueId = QStringLiteral("q-night"), .extension = QStringLiteral("5099")})})));
    answerAgents(VexoClientSuccess(agents({}, QStringLiteral("q-night"))));
    EXPECT_EQ(detail->state().title, QStringLiteral("5099"));
    EXPECT_FALSE(detail->state().taskLinkEnabled);
    EXPECT_TRUE(detail->state().hasAgentsSnapshot);
    EXPECT_TRUE(detail->state().rows.isEmpty());

    fixture.directory->publish(
        DirectorySnapshot::build({.queues = {DirectoryQueue{.id = QStringLiteral("Q-NIGHT"),
                                                            .title = QStringLiteral("Ночная линия")}}},
                                 2));
    EXPECT_EQ(detail->state().title, QStringLiteral("Ночная линия"));
    EXPECT_TRUE(detail->state().taskLinkEnabled);
}

TEST_F(GroupNumberDetailTest, ABlankQueueIdIsRefusedAndDisposeDropsALateFetch) {
    EXPECT_THROW(controller(QStringLiteral("  ")), ArgumentError);

    auto detail = controller();
    detail->load().ignore();
    detail->dispose();
    answerGroups(VexoClientFailureResult(failure("supervisor.group_numbers.unavailable")));
    answerAgents(VexoClientSuccess(agents({agent("u-anna")})));
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_FALSE(detail->state().hasAgentsSnapshot);
    EXPECT_FALSE(coherent());
}

}  // namespace
}  // namespace vexo
