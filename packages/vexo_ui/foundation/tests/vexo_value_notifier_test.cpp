#include "vexo_ui/foundation/vexo_value_notifier.h"

#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "platform/async/fake_scheduler.h"

namespace vexo {
namespace {

TEST(VexoValueNotifierTest, ANewListenerGetsTheValueHeldThenEveryChangeAsItIsSet) {
    async::FakeScheduler scheduler;
    VexoValueNotifier<int> count{3};
    count.setValue(5);
    std::vector<int> seen;
    auto subscription = count.changes().listen([&](const int &value) { seen.push_back(value); });
    scheduler.runUntilIdle();
    EXPECT_EQ(seen, std::vector<int>{5});
    count.setValue(7);
    EXPECT_EQ(seen, (std::vector<int>{5, 7}));  // before setValue returns
    EXPECT_EQ(count.value(), 7);
}

TEST(VexoValueNotifierTest, AnEqualValueTellsNobody) {
    async::FakeScheduler scheduler;
    VexoValueNotifier<QString> title{QStringLiteral("Агенты")};
    std::vector<QString> seen;
    auto subscription = title.changes().listen([&](const QString &value) { seen.push_back(value); });
    scheduler.runUntilIdle();
    title.setValue(QStringLiteral("Агенты"));
    title.setValue(QStringLiteral("Вызовы"));
    title.setValue(QStringLiteral("Вызовы"));
    scheduler.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("Агенты"), QStringLiteral("Вызовы")}));
}

TEST(VexoValueNotifierTest, ACancelledListenerHearsNoMore) {
    async::FakeScheduler scheduler;
    VexoValueNotifier<int> count;
    int calls = 0;
    auto subscription = count.changes().listen([&](const int &) { ++calls; });
    scheduler.runUntilIdle();
    subscription.cancel().ignore();
    count.setValue(1);
    scheduler.runUntilIdle();
    EXPECT_EQ(calls, 1);  // the replayed 0 only
}

}  // namespace
}  // namespace vexo
