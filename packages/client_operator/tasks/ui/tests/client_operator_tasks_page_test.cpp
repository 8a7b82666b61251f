#include "client_operator/tasks/ui/client_operator_tasks_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include "client_operator/testing/fake_operator_queues_repository.h"
#include "client_operator/testing/fake_queue_waits_monitor.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/testing/fake_directory_repository.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_toggle_switch.h"

namespace vexo {
namespace {

struct TasksPageTest : ::testing::Test {
    TasksPageTest()
        : directory(std::make_shared<FakeDirectoryRepository>(DirectorySnapshot::build(
              {.queues = {DirectoryQueue{.id = "q1", .title = "Продажи"}},
               .outboundCampaigns = {DirectoryOutboundCampaign{.id = "o1", .title = "Весна"}}},
              1))),
          repository(std::make_shared<FakeOperatorQueuesRepository>()),
          monitor(std::make_shared<FakeQueueWaitsMonitor>()) {}

    std::unique_ptr<ClientOperatorTasksPage> open() {
        ClientOperatorDependencies dependencies;
        dependencies.directory = directory;
        dependencies.queuesRepository = repository;
        dependencies.queueWaitsMonitor = monitor;
        auto page = std::make_unique<ClientOperatorTasksPage>(ClientOperatorTasksPage::Props{
            .dependencies = dependencies,
            .onFailure = [this](const VexoClientFailure &failure) { reported.append(failure.code()); }});
        page->resize(420, 600);
        page->show();
        scheduler.flushMicrotasks();
        return page;
    }

    template <class T>
    static T *find(QWidget *page, const QString &key) {
        return page->findChild<T *>(key);
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<FakeDirectoryRepository> directory;
    std::shared_ptr<FakeOperatorQueuesRepository> repository;
    std::shared_ptr<FakeQueueWaitsMonitor> monitor;
    QStringList reported;
};

TEST_F(TasksPageTest, WithoutQueuesAndNoLoadThePageSaysSo) {
    auto page = open();
    EXPECT_TRUE(find<QLabel>(page.get(), "client-operator-tasks-empty")->isHidden());  // loading
    repository->loads.at(0).complete(VexoClientSuccess(OperatorQueuesSnapshot()));
    scheduler.flushMicrotasks();
    auto *empty = find<QLabel>(page.get(), "client-operator-tasks-empty");
    EXPECT_FALSE(empty->isHidden());
    EXPECT_EQ(empty->text(), QStringLiteral("Нет назначенных очередей"));
    EXPECT_TRUE(find<QScrollArea>(page.get(), "client-operator-tasks-list")->isHidden());
}

TEST_F(TasksPageTest, ASectionFollowsItsCountAndItsSwitchGoesThroughThePendingRing) {
    auto page = open();
    repository->publish(OperatorQueuesSnapshot(
        {OperatorQueueAssignment({.queueId = " Q1 ",
                                  .managed = true,
                                  .active = true,
                                  .planCompleted = true,
                                  .outboundIds = {"o1"}}),
         OperatorQueueAssignment({.queueId = "q2", .managed = false, .active = true})}));
    repository->loads.at(0).complete(VexoClientSuccess(OperatorQueuesSnapshot()));
    scheduler.flushMicrotasks();

    EXPECT_TRUE(find<QLabel>(page.get(), "client-operator-task-plan-q1"));
    auto *count = find<QLabel>(page.get(), "client-operator-task-wait-count-q1");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), QStringLiteral("0"));
    monitor->current()->publish(
        {.selection = monitor->current()->selections.back(), .changedQueueId = "q1", .changedCount = 5});
    EXPECT_EQ(count->text(), QStringLiteral("5"));
    EXPECT_EQ(count->toolTip(), QStringLiteral("Ожидающих звонков: 5"));

    EXPECT_FALSE(find<VexoToggleSwitch>(page.get(), "client-operator-task-switch-q2")->isEnabled());
    auto *toggle = find<VexoToggleSwitch>(page.get(), "client-operator-task-switch-q1");
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    scheduler.flushMicrotasks();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(repository->changes.size(), 1u);
    EXPECT_FALSE(repository->changes[0].active);
    EXPECT_TRUE(find<VexoProgressRing>(page.get(), "client-operator-task-pending-q1"));
    EXPECT_FALSE(find<VexoToggleSwitch>(page.get(), "client-operator-task-switch-q1"));

    repository->changes[0].answer.complete(VexoClientFailureResult(
        VexoClientFailure("operator.permission_denied", "Nope.", "operator.set_queue_activity", "operator")));
    scheduler.flushMicrotasks();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(reported, QStringList({"operator.permission_denied"}));
    toggle = find<VexoToggleSwitch>(page.get(), "client-operator-task-switch-q1");
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(find<QLabel>(page.get(), "client-operator-task-wait-count-q1")->text(), QStringLiteral("5"));
}

TEST_F(TasksPageTest, TheLeaseLivesAsLongAsThePage) {
    auto page = open();
    ASSERT_EQ(monitor->leases.size(), 1);
    EXPECT_FALSE(monitor->current()->closed);
    page.reset();
    EXPECT_TRUE(monitor->current()->closed);
}

}  // namespace
}  // namespace vexo
