#include "client_operator/tasks/client_operator_tasks_controller.h"

#include <gtest/gtest.h>

#include "client_operator/testing/fake_operator_queues_repository.h"
#include "client_operator/testing/fake_queue_waits_monitor.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/testing/fake_directory_repository.h"

namespace vexo {
namespace {

VexoClientFailure failure(const QString &code,
                          VexoClientFailureRetryability retryability = VexoClientFailureRetryability::never) {
    return VexoClientFailure(code, QStringLiteral("Nope."), QStringLiteral("operator.queues"),
                             QStringLiteral("operator"), {.retryability = retryability});
}

OperatorQueueAssignment queue(const QString &id, bool managed = true, bool active = true) {
    return OperatorQueueAssignment({.queueId = id, .managed = managed, .active = active});
}

QStringList idsOf(const QList<ClientOperatorTaskRow> &rows) {
    QStringList out;
    for (const auto &row : rows) out.append(row.assignment.queueId());
    return out;
}

struct TasksControllerTest : ::testing::Test {
    TasksControllerTest()
        : directory(std::make_shared<FakeDirectoryRepository>(DirectorySnapshot::build(
              {.queues = {DirectoryQueue{.id = "q10", .title = "Линия", .extension = " 500 "},
                          DirectoryQueue{.id = "b1", .title = "Продажи", .extension = "  "}},
               .inboundCampaigns = {DirectoryInboundCampaign{.id = "in1", .title = "Весна"}}},
              1))),
          repository(std::make_shared<FakeOperatorQueuesRepository>()),
          monitor(std::make_shared<FakeQueueWaitsMonitor>()),
          controller(
              directory, [this](const VexoClientFailure &f) { reported.append(f.code()); }, monitor,
              repository) {}

    void startWith(QList<OperatorQueueAssignment> assignments) {
        controller.start().ignore();
        scheduler.flushMicrotasks();
        repository->publish(OperatorQueuesSnapshot(std::move(assignments)));
        repository->loads.at(0).complete(VexoClientSuccess(OperatorQueuesSnapshot()));
        scheduler.flushMicrotasks();
    }

    FakeQueueWaitsLease &lease() { return *monitor->current(); }

    async::FakeScheduler scheduler;
    std::shared_ptr<FakeDirectoryRepository> directory;
    std::shared_ptr<FakeOperatorQueuesRepository> repository;
    std::shared_ptr<FakeQueueWaitsMonitor> monitor;
    QStringList reported;
    ClientOperatorTasksController controller;
};

TEST_F(TasksControllerTest, OpensTheLeaseAtOnceAndClosesItOnDisposal) {
    ASSERT_EQ(monitor->leases.size(), 1);
    EXPECT_FALSE(lease().closed);
    controller.dispose();
    EXPECT_TRUE(lease().closed);
}

TEST_F(TasksControllerTest, ListsExtensionsFirstThenByIdAndHidesWhatIsNeitherManagedNorActive) {
    controller.start().ignore();
    scheduler.flushMicrotasks();
    EXPECT_TRUE(controller.state().loading);
    repository->publish(OperatorQueuesSnapshot(
        {queue("b1"), queue("A2", false, true), queue("q10"), queue("z9", false, false)}));
    repository->loads.at(0).complete(VexoClientSuccess(OperatorQueuesSnapshot()));
    scheduler.flushMicrotasks();
    EXPECT_FALSE(controller.state().loading);
    const auto &rows = controller.state().rows;
    EXPECT_EQ(idsOf(rows), QStringList({"q10", "A2", "b1"}));
    EXPECT_TRUE(rows[0].hasExtension);
    EXPECT_EQ(rows[0].title, QStringLiteral("Линия"));
    EXPECT_FALSE(rows[2].hasExtension);
    EXPECT_EQ(rows[1].title, QStringLiteral("A2"));
    EXPECT_FALSE(rows[1].assignment.managed());
}

TEST_F(TasksControllerTest, CampaignTitlesComeFromTheDirectorySorted) {
    startWith({OperatorQueueAssignment(
        {.queueId = "q1", .managed = true, .inboundIds = {"zeta", "IN1"}, .outboundIds = {"o1"}})});
    ASSERT_EQ(controller.state().rows.size(), 1);
    EXPECT_EQ(controller.state().rows[0].inboundCampaignTitles, QStringList({"zeta", "Весна"}));
    EXPECT_EQ(controller.state().rows[0].outboundCampaignTitles, QStringList({"o1"}));
}

TEST_F(TasksControllerTest, IdsThatDifferOnlyInCaseOrBlanksShareOneCountKeptAcrossRebuilds) {
    startWith({queue(" Q1 "), queue("q1"), queue("q2")});
    const auto &rows = controller.state().rows;
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].waitingCount, rows[1].waitingCount);
    EXPECT_NE(rows[0].waitingCount, rows[2].waitingCount);
    const auto holder = rows[0].waitingCount;
    ASSERT_EQ(lease().selections.size(), 1);
    EXPECT_EQ(lease().selections[0].canonicalQueueIds(), QStringList({"q1", "q2"}));

    lease().counts.insert("q1", 4);
    lease().publish({.selection = lease().selections.back(), .live = true});
    EXPECT_EQ(holder->value(), 4);
    lease().publish({.selection = lease().selections.back(), .changedQueueId = "Q1", .changedCount = 6});
    EXPECT_EQ(holder->value(), 6);
    // Another selection's news is not ours.
    lease().publish({.selection = QueueWaitsSelection({"q1"}), .changedQueueId = "q1", .changedCount = 9});
    EXPECT_EQ(holder->value(), 6);

    directory->publish(DirectorySnapshot::build({}, 2));
    EXPECT_EQ(controller.state().rows[0].waitingCount, holder);
    EXPECT_EQ(lease().selections.size(), 1);
    EXPECT_EQ(holder->value(), 6);
}

TEST_F(TasksControllerTest, ANewSelectionZeroesTheCountsUntilTheWatchDelivers) {
    startWith({queue("q1"), queue("q2")});
    const auto holder = controller.state().rows[0].waitingCount;
    lease().publish({.selection = lease().selections.back(), .changedQueueId = "q1", .changedCount = 3});
    EXPECT_EQ(holder->value(), 3);

    repository->publish(OperatorQueuesSnapshot({queue("q1"), queue("q3")}));
    ASSERT_EQ(lease().selections.size(), 2);
    EXPECT_EQ(lease().selections[1].canonicalQueueIds(), QStringList({"q1", "q3"}));
    EXPECT_EQ(holder->value(), 0);
    lease().publish({.selection = lease().selections.back(), .changedQueueId = "q1", .changedCount = 2});
    EXPECT_EQ(holder->value(), 2);
}

TEST_F(TasksControllerTest, AFinalWatchFailureIsReportedOncePerCodeUntilTheWatchReconnects) {
    startWith({queue("q1")});
    const QueueWaitsSelection selection = lease().selections.back();
    const auto fail = [&](const QString &code, VexoClientFailureRetryability retryability, bool exhausted) {
        lease().publish({.selection = selection,
                         .failure = failure(code, retryability),
                         .recoveryAttempt = exhausted ? 5 : 1,
                         .recoveryExhausted = exhausted});
    };
    fail("monitor.unavailable", VexoClientFailureRetryability::safe, false);  // still retried
    EXPECT_TRUE(reported.isEmpty());
    fail("monitor.unavailable", VexoClientFailureRetryability::safe, true);
    fail("monitor.unavailable", VexoClientFailureRetryability::safe, true);
    EXPECT_EQ(reported, QStringList({"monitor.unavailable"}));
    fail("monitor.denied", VexoClientFailureRetryability::never, false);
    EXPECT_EQ(reported, QStringList({"monitor.unavailable", "monitor.denied"}));

    lease().publish({.selection = selection, .live = true, .recoveryAttempt = 0});
    fail("monitor.denied", VexoClientFailureRetryability::never, false);
    EXPECT_EQ(reported, QStringList({"monitor.unavailable", "monitor.denied", "monitor.denied"}));
}

TEST_F(TasksControllerTest, TurningAQueueOffShowsItAtOnceAndARefusalTurnsItBack) {
    startWith({queue("q1"), queue("q2", false, true)});
    const ClientOperatorTaskRow row = controller.state().rows[0];
    controller.toggleQueueActivity(row, false).ignore();
    scheduler.flushMicrotasks();
    EXPECT_FALSE(controller.state().rows[0].assignment.active());
    EXPECT_TRUE(controller.state().isPending(controller.state().rows[0]));
    ASSERT_EQ(repository->changes.size(), 1u);
    EXPECT_EQ(repository->changes[0].queueId, QStringLiteral("q1"));
    EXPECT_FALSE(repository->changes[0].active);

    controller.toggleQueueActivity(controller.state().rows[0], true).ignore();
    controller.toggleQueueActivity(controller.state().rows[1], false).ignore();  // not managed
    scheduler.flushMicrotasks();
    EXPECT_EQ(repository->changes.size(), 1u);

    repository->changes[0].answer.complete(VexoClientFailureResult(failure("operator.permission_denied")));
    scheduler.flushMicrotasks();
    EXPECT_EQ(reported, QStringList({"operator.permission_denied"}));
    EXPECT_TRUE(controller.state().rows[0].assignment.active());
    EXPECT_TRUE(controller.state().pendingQueueIds.isEmpty());
}

TEST_F(TasksControllerTest, AFailedLoadIsReportedAndEndsLoading) {
    controller.start().ignore();
    scheduler.flushMicrotasks();
    repository->loads.at(0).complete(VexoClientFailureResult(failure("operator.unavailable")));
    scheduler.flushMicrotasks();
    EXPECT_EQ(reported, QStringList({"operator.unavailable"}));
    EXPECT_FALSE(controller.state().loading);
    EXPECT_TRUE(controller.state().rows.isEmpty());
}

}  // namespace
}  // namespace vexo
