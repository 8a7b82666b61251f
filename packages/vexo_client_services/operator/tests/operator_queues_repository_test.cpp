// The queues repository on virtual time, over the scripted transport: its snapshot stream, the
// mutation chain and close.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/operator/vexo_api_operator_queues_repository.h"
#include "vexo_client_services/testing/scripted_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using api::ConnectCode;
using api::ConnectException;
using async::testing::IsPending;
using testing::ScriptedTransport;
using ::vexo::v1alpha6::OperatorQueue;
using ::vexo::v1alpha6::OperatorServiceListQueuesResponse;
using ::vexo::v1alpha6::OperatorServiceSetQueueActivityRequest;
using ::vexo::v1alpha6::OperatorServiceSetQueueActivityResponse;

const QString listQueues = QStringLiteral("/vexo.v1alpha6.OperatorService/ListQueues");
const QString setQueueActivity = QStringLiteral("/vexo.v1alpha6.OperatorService/SetQueueActivity");

struct Queue {
    const char *id;
    bool managed;
    bool active;
};

OperatorServiceListQueuesResponse queues(std::initializer_list<Queue> list) {
    OperatorServiceListQueuesResponse response;
    for (const Queue &queue : list) {
        auto *entry = response.add_queues();
        entry->set_key(queue.id);
        entry->mutable_value()->set_managed(queue.managed);
        entry->mutable_value()->set_active(queue.active);
    }
    return response;
}

// "id:active" for each assignment, in list order.
std::vector<std::string> shape(const OperatorQueuesSnapshot &snapshot) {
    std::vector<std::string> out;
    for (const auto &assignment : snapshot.assignments()) {
        out.push_back(assignment.queueId().toStdString() + (assignment.active() ? ":on" : ":off"));
    }
    return out;
}

class OperatorQueuesRepositoryTest : public ::testing::Test {
protected:
    void loaded(std::initializer_list<Queue> list) {
        auto load = repository.load();
        scheduler.flushMicrotasks();
        transport->last(listQueues).answer(queues(list));
        scheduler.flushMicrotasks();
        ASSERT_TRUE(load.hasValue() && load.value().isSuccess());
    }
    void listen() {
        subscription = repository.snapshots().listen(
            [this](const OperatorQueuesSnapshot &snapshot) { published.push_back(shape(snapshot)); }, nullptr,
            [this] { done = true; });
    }
    void answerActivity() {
        transport->last(setQueueActivity).answer(OperatorServiceSetQueueActivityResponse());
        scheduler.flushMicrotasks();
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    VexoApiOperatorQueuesRepository repository{scheduler, transport, 15s};
    std::vector<std::vector<std::string>> published;
    bool done = false;
    async::StreamSubscription subscription;
};

TEST_F(OperatorQueuesRepositoryTest, ANewListenerGetsTheCurrentSnapshotFirstThenEveryLoad) {
    listen();
    scheduler.flushMicrotasks();
    EXPECT_EQ(published, (std::vector<std::vector<std::string>>{{}}));
    loaded({{" b ", true, false}, {"A", false, true}});
    loaded({{" b ", true, false}, {"A", false, true}});  // unchanged, published again
    EXPECT_EQ(published, (std::vector<std::vector<std::string>>{{}, {"A:on", "b:off"}, {"A:on", "b:off"}}));

    std::vector<std::string> late;
    auto second =
        repository.snapshots().listen([&late](const OperatorQueuesSnapshot &s) { late = shape(s); });
    scheduler.flushMicrotasks();
    EXPECT_EQ(late, (std::vector<std::string>{"A:on", "b:off"}));
}

TEST_F(OperatorQueuesRepositoryTest, ALoadAnsweredInTheTaskOfCloseReadsAsClosedAndPublishesNothing) {
    listen();
    auto load = repository.load();
    scheduler.flushMicrotasks();
    transport->last(listQueues).answer(queues({{"q1", true, false}}));
    auto closed = repository.close();
    scheduler.flushMicrotasks();
    ASSERT_TRUE(load.hasValue());
    EXPECT_EQ(load.value().failure().code(), "operator.queues_closed");
    EXPECT_EQ(published, (std::vector<std::vector<std::string>>{{}}));
    EXPECT_THAT(closed, async::testing::Completes());
    EXPECT_TRUE(done);
}

TEST_F(OperatorQueuesRepositoryTest, TwoChangesIssuedTogetherRunInOrderAndTheSecondSeesTheFirst) {
    loaded({{"q1", true, false}, {"q2", true, false}});
    listen();
    auto first = repository.setQueueActive(QStringLiteral("q1"), true);
    auto second = repository.setQueueActive(QStringLiteral("q2"), true);
    scheduler.flushMicrotasks();
    ASSERT_EQ(transport->count(setQueueActivity), 1);  // the second waits for the first
    answerActivity();
    ASSERT_TRUE(first.hasValue());
    EXPECT_TRUE(first.value().value().active());
    ASSERT_EQ(transport->count(setQueueActivity), 2);
    EXPECT_EQ(
        transport->last(setQueueActivity).requestAs<OperatorServiceSetQueueActivityRequest>().queue_id(),
        "q2");
    answerActivity();
    ASSERT_TRUE(second.hasValue());
    EXPECT_EQ(shape(repository.snapshot()), (std::vector<std::string>{"q1:on", "q2:on"}));
    EXPECT_EQ(published, (std::vector<std::vector<std::string>>{
                             {"q1:off", "q2:off"}, {"q1:on", "q2:off"}, {"q1:on", "q2:on"}}));
}

TEST_F(OperatorQueuesRepositoryTest, AChangeSendsTheIdAsStoredAndChangesOnlyThatQueue) {
    loaded({{"q1", true, false}, {"q2", true, false}});
    auto changed = repository.setQueueActive(QStringLiteral(" Q1 "), true);
    scheduler.flushMicrotasks();
    const auto request =
        transport->last(setQueueActivity).requestAs<OperatorServiceSetQueueActivityRequest>();
    EXPECT_EQ(request.queue_id(), "q1");
    EXPECT_TRUE(request.active());
    answerActivity();
    ASSERT_TRUE(changed.hasValue());
    EXPECT_EQ(changed.value().value().queueId(), "q1");
    EXPECT_EQ(shape(repository.snapshot()), (std::vector<std::string>{"q1:on", "q2:off"}));
}

TEST_F(OperatorQueuesRepositoryTest, RefusedChangesSendNothing) {
    auto beforeLoad = repository.setQueueActive(QStringLiteral("q1"), true);
    scheduler.flushMicrotasks();
    ASSERT_TRUE(beforeLoad.hasValue());
    EXPECT_EQ(beforeLoad.value().failure().code(), "operator.queue_not_found");
    loaded({{"q1", true, true}, {"fixed", false, false}});
    struct Case {
        const char *id;
        bool active;
        const char *outcome;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"  ", true, "operator.queue_not_found: The assigned queue does not exist."},
             {"q9", true, "operator.queue_not_found: The assigned queue does not exist."},
             {"FIXED", true,
              "operator.queue_not_managed: Queue activity cannot be changed by this operator."},
             {"q1", true, "q1"},  // already active: answered as it is
         }) {
        SCOPED_TRACE(c.id);
        auto result = repository.setQueueActive(QString::fromLatin1(c.id), c.active);
        scheduler.flushMicrotasks();
        ASSERT_TRUE(result.hasValue());
        const auto &value = result.value();
        const QString outcome = value.isSuccess() ? value.value().queueId()
                                                  : value.failure().code() + ": " + value.failure().message();
        EXPECT_EQ(outcome, c.outcome);
        if (value.isFailure()) {
            EXPECT_EQ(value.failure().operation(), "operator.queues.set_activity");
            EXPECT_EQ(value.failure().retryability(), VexoClientFailureRetryability::never);
        }
    }
    EXPECT_EQ(transport->count(setQueueActivity), 0);
}

TEST_F(OperatorQueuesRepositoryTest, ACloseDuringAChangeCancelsItAndCompletesOnceTheChainHasDrained) {
    loaded({{"q1", true, false}, {"q2", true, false}});
    listen();
    std::vector<std::string> order;
    auto inFlight = repository.setQueueActive(QStringLiteral("q1"), true);
    auto queued = repository.setQueueActive(QStringLiteral("q2"), true);
    inFlight.then([&order](const VexoClientResult<OperatorQueueAssignment> &) { order.push_back("first"); })
        .ignore();
    queued.then([&order](const VexoClientResult<OperatorQueueAssignment> &) { order.push_back("second"); })
        .ignore();
    scheduler.flushMicrotasks();
    ASSERT_EQ(transport->count(setQueueActivity), 1);
    auto closed = repository.close();
    closed.then([&order] { order.push_back("closed"); }).ignore();
    scheduler.flushMicrotasks();
    ASSERT_TRUE(inFlight.hasValue());
    const VexoClientFailure &canceled = inFlight.value().failure();
    EXPECT_EQ(canceled.code(), "operator.canceled");
    EXPECT_EQ(canceled.message(), "Operator queues repository closed.");
    EXPECT_EQ(canceled.operation(), "operator.queues.set_activity");
    ASSERT_TRUE(queued.hasValue());
    EXPECT_EQ(queued.value().failure().code(), "operator.queues_closed");
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "closed"}));
    EXPECT_EQ(transport->count(setQueueActivity), 1);
    EXPECT_TRUE(done);
}

TEST_F(OperatorQueuesRepositoryTest, ACloseWaitsForAChangeStillBeingAnswered) {
    loaded({{"q1", true, false}});
    // A change whose call has not started yet holds the chain until it has run.
    auto change = repository.setQueueActive(QStringLiteral("q1"), true);
    auto closed = repository.close();
    EXPECT_THAT(closed, IsPending());
    scheduler.flushMicrotasks();
    ASSERT_TRUE(change.hasValue());
    EXPECT_EQ(change.value().failure().code(), "operator.queues_closed");
    EXPECT_THAT(closed, async::testing::Completes());
}

}  // namespace
}  // namespace vexo
