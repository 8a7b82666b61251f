#include "platform/async/value_notifier.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/async/fake_scheduler.h"

namespace vexo::async {
namespace {

TEST(ValueNotifier, ANewListenerGetsTheValueHeldThenOnlyChangesByValue) {
    FakeScheduler scheduler;
    ValueNotifier<int> count{3};
    std::vector<int> seen;
    auto subscription = count.changes().listen([&](const int &value) { seen.push_back(value); });
    EXPECT_TRUE(seen.empty());  // the replay comes in a microtask
    scheduler.runUntilIdle();
    count.setValue(3);
    count.setValue(4);
    EXPECT_EQ(seen, (std::vector<int>{3, 4}));  // the change before setValue returns
}

TEST(ValueNotifier, AfterCloseListenersAreDoneAndSetsChangeNothing) {
    FakeScheduler scheduler;
    ValueNotifier<int> count{1};
    std::vector<int> seen;
    bool done = false;
    auto subscription = count.changes().listen([&](const int &value) { seen.push_back(value); }, nullptr,
                                               [&] { done = true; });
    scheduler.runUntilIdle();
    count.close();
    count.close();
    count.setValue(2);
    scheduler.runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_EQ(count.value(), 1);
}

}  // namespace
}  // namespace vexo::async
