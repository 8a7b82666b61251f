// The group-numbers repository on virtual time, over the scripted transport: the list's mapping,
// the agents' queue id checks, the retry class and close.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_group_numbers_repository.h"
#include "vexo_client_services/testing/scripted_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using api::ConnectCode;
using api::ConnectException;
using testing::ScriptedTransport;
using ::vexo::v1alpha6::GroupServiceListAgentsRequest;
using ::vexo::v1alpha6::GroupServiceListAgentsResponse;
using ::vexo::v1alpha6::GroupServiceListGroupsResponse;

const QString listGroups = QStringLiteral("/vexo.v1alpha6.GroupService/ListGroups");
const QString listAgents = QStringLiteral("/vexo.v1alpha6.GroupService/ListAgents");

std::string describe(const VexoClientFailure &failure) {
    return (failure.code() + QStringLiteral(" | ") + failure.message() + QStringLiteral(" | ") +
            failure.operation() + QStringLiteral(" | ") + clientEnumName(failure.retryability()))
        .toStdString();
}

GroupServiceListAgentsResponse agentsOf(const char *queueId, std::initializer_list<const char *> userIds) {
    GroupServiceListAgentsResponse response;
    response.set_queue_id(queueId);
    response.set_active(true);
    for (const char *userId : userIds) {
        auto *entry = response.add_agents();
        entry->set_key(userId);
        entry->mutable_value()->set_calls_successful(2);
    }
    return response;
}

class SupervisorGroupNumbersRepositoryTest : public ::testing::Test {
protected:
    template <class T>
    VexoClientResult<T> settled(async::Future<VexoClientResult<T>> &future) {
        scheduler.flushMicrotasks();
        EXPECT_TRUE(future.hasValue());
        return future.value();
    }
    VexoClientResult<SupervisorGroupNumberAgentsSnapshot> agentsAnswered(
        const char *asked, const GroupServiceListAgentsResponse &answer) {
        auto load = repository.loadAgents(QString::fromLatin1(asked));
        scheduler.flushMicrotasks();
        transport->last(listAgents).answer(answer);
        return settled(load);
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    VexoApiSupervisorGroupNumbersRepository repository{scheduler, transport, 15s};
};

TEST_F(SupervisorGroupNumbersRepositoryTest, TheListMapsEveryCounterSortedAndFoundByAnyCase) {
    scheduler.advance(5s);
    auto load = repository.loadGroupNumbers();
    scheduler.flushMicrotasks();
    GroupServiceListGroupsResponse response;
    auto *second = response.add_queues();
    second->set_key("q2");
    auto *first = response.add_queues();
    first->set_key(" q1 ");
    auto &group = *first->mutable_value();
    group.set_extension(" 501 ");
    group.set_agents_total(10);
    group.set_agents_paused(2);
    group.set_agents_active(3);
    group.set_agents_plan_completed(1);
    group.set_calls_received(40);
    group.set_calls_lost(4);
    group.set_calls_successful(30);
    group.set_calls_accepted_transfer(6);
    transport->last(listGroups).answer(response);
    const auto result = settled(load);
    ASSERT_TRUE(result.isSuccess()) << describe(result.failure());
    const auto &snapshot = result.value();
    ASSERT_EQ(snapshot.groups().size(), 2);
    EXPECT_EQ(snapshot.groups()[0].queueId(), "q1");
    const auto found = snapshot.byQueueId(QStringLiteral(" Q1 "));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->extension(), "501");
    EXPECT_EQ(found->agentsTotal(), 10);
    EXPECT_EQ(found->agentsPaused(), 2);
    EXPECT_EQ(found->agentsActive(), 3);
    EXPECT_EQ(found->agentsAbsent(), 5);
    EXPECT_EQ(found->agentsPlanCompleted(), 1);
    EXPECT_EQ(found->callsReceived(), 40);
    EXPECT_EQ(found->callsLost(), 4);
    EXPECT_EQ(found->callsSuccessful(), 30);
    EXPECT_EQ(found->callsTransferred(), 6);
    EXPECT_EQ(snapshot.fetchedAt(), scheduler.now().toUtc());
}

TEST_F(SupervisorGroupNumbersRepositoryTest, CaseTwinsOrABlankQueueIdFailTheListAsUnexpected) {
    for (const std::vector<const char *> &ids : {std::vector<const char *>{"Q1", "q1"}, {"q1", "  "}}) {
        auto load = repository.loadGroupNumbers();
        scheduler.flushMicrotasks();
        GroupServiceListGroupsResponse response;
        for (const char *id : ids) response.add_queues()->set_key(id);
        transport->last(listGroups).answer(response);
        const auto result = settled(load);
        ASSERT_TRUE(result.isFailure());
        EXPECT_EQ(result.failure().code(), "supervisor.group_numbers.unexpected");
        EXPECT_EQ(result.failure().retryability(), VexoClientFailureRetryability::never);
    }
}

TEST_F(SupervisorGroupNumbersRepositoryTest, AnAnswerWithoutAQueueIdTakesTheTrimmedRequestedOne) {
    const auto result = agentsAnswered("  q_1  ", agentsOf("", {"u2", "U1"}));
    EXPECT_EQ(transport->last(listAgents).requestAs<GroupServiceListAgentsRequest>().queue_id(), "q_1");
    ASSERT_TRUE(result.isSuccess()) << describe(result.failure());
    EXPECT_EQ(result.value().queueId(), "q_1");
    EXPECT_TRUE(result.value().active());
    ASSERT_EQ(result.value().agents().size(), 2);
    EXPECT_EQ(result.value().agents()[0].userId(), "U1");
    EXPECT_EQ(result.value().agents()[0].callsSuccessful(), 2);
}

TEST_F(SupervisorGroupNumbersRepositoryTest, AnAnswerForAnIdDifferingOnlyInCaseIsAMismatchNamingBoth) {
    const auto result = agentsAnswered("q1", agentsOf(" Q1 ", {"u1"}));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(describe(result.failure()),
              "supervisor.group_numbers.queue_identity_mismatch | The server returned agents for another "
              "group-number queue. | supervisor.group_numbers.list_agents | never");
    EXPECT_EQ(result.failure().source(), "supervisor_group_numbers");
    EXPECT_EQ(result.failure().details(),
              value::ValueMap({{QStringLiteral("requested_queue_id"), QStringLiteral("q1")},
                               {QStringLiteral("actual_queue_id"), QStringLiteral("Q1")}}));
}

TEST_F(SupervisorGroupNumbersRepositoryTest, AnIdOutsideThePatternAfterTrimmingFailsWithoutACall) {
    for (const char *id : {"a", "   ", " q 1 ", "q1!", "очередь"}) {
        SCOPED_TRACE(id);
        auto load = repository.loadAgents(QString::fromUtf8(id));
        EXPECT_EQ(
            describe(settled(load).failure()),
            "supervisor.group_numbers.invalid_queue_id | The group-number queue id must contain 2 to 64 "
            "letters, digits, underscores, or hyphens. | supervisor.group_numbers.validate | never");
    }
    EXPECT_EQ(transport->count(), 0);
}

TEST_F(SupervisorGroupNumbersRepositoryTest, ResourceExhaustedIsNeverRetryableAndUnavailableIsSafe) {
    auto exhausted = repository.loadGroupNumbers();
    auto unavailable = repository.loadAgents(QStringLiteral("q1"));
    scheduler.flushMicrotasks();
    transport->last(listGroups)
        .fail(ConnectException(ConnectCode::resourceExhausted, QStringLiteral("busy")));
    transport->last(listAgents).fail(ConnectException(ConnectCode::unavailable, QStringLiteral("down")));
    EXPECT_EQ(
        describe(settled(exhausted).failure()),
        "supervisor.group_numbers.resource_exhausted | busy | supervisor.group_numbers.list_groups | never");
    EXPECT_EQ(describe(settled(unavailable).failure()),
              "supervisor.group_numbers.unavailable | down | supervisor.group_numbers.list_agents | safe");
}

TEST_F(SupervisorGroupNumbersRepositoryTest, ACloseDuringALoadEndsItCanceledWithTheCloseReason) {
    auto held = repository.loadAgents(QStringLiteral("q1"));
    auto answered = repository.loadGroupNumbers();
    scheduler.flushMicrotasks();
    transport->last(listGroups).answer(GroupServiceListGroupsResponse());
    repository.close().ignore();
    EXPECT_EQ(describe(settled(held).failure()),
              "supervisor.group_numbers.canceled | Supervisor group-number repository closed. | "
              "supervisor.group_numbers.list_agents | never");
    const char *closed =
        "supervisor.group_numbers.closed | Supervisor group-number repository is closed. | "
        "supervisor.group_numbers.lifecycle | never";
    EXPECT_EQ(describe(settled(answered).failure()), closed);
    auto later = repository.loadGroupNumbers();
    EXPECT_EQ(describe(settled(later).failure()), closed);
    EXPECT_EQ(transport->count(), 2);
}

}  // namespace
}  // namespace vexo
