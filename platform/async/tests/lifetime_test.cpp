#include "platform/async/lifetime.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/scheduler_affinity.h"

namespace vexo::async {
namespace {

using namespace std::chrono_literals;

class Owner {
public:
    explicit Owner(int &calls) : calls_(calls) {}
    auto callback() {
        return alive_.guard([this] { ++calls_; });
    }

private:
    int &calls_;
    Alive alive_;
};

TEST(Alive, GuardedCallbackArrivingAfterItsOwnerWasDestroyedDoesNothing) {
    FakeScheduler scheduler;
    int calls = 0;
    auto owner = std::make_unique<Owner>(calls);
    auto early = scheduler.schedule(1s, owner->callback());
    auto late = scheduler.schedule(2s, owner->callback());
    scheduler.advance(1s);
    owner.reset();
    scheduler.advance(1s);
    EXPECT_EQ(calls, 1);
}

TEST(Lifetime, EndsEverythingItHoldsMostRecentFirst) {
    FakeScheduler scheduler;
    std::vector<int> order;
    int fired = 0;
    {
        Lifetime lifetime;
        lifetime.add(scheduler.schedule(1s, [&] { ++fired; }));
        lifetime.onEnd([&] { order.push_back(1); });
        lifetime.onEnd([&] { order.push_back(2); });
    }
    scheduler.advance(2s);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST(SchedulerAffinity, RefusesACallFromAnotherThread) {
    FakeScheduler scheduler;
    SchedulerAffinity affinity;
    EXPECT_TRUE(affinity.isCurrent());
    bool elsewhere = true;
    std::thread([&] { elsewhere = affinity.isCurrent(); }).join();
    EXPECT_FALSE(elsewhere);
}

TEST(SchedulerAffinity, AssertionReportsACallUnderAnotherScheduler) {
#ifdef NDEBUG
    GTEST_SKIP() << "The check compiles out where NDEBUG is defined (Release, RelWithDebInfo).";
#endif
    FakeScheduler home;
    SchedulerAffinity affinity;
    VEXO_ASSERT_ON_SCHEDULER(affinity);
    FakeScheduler other;  // now current on this thread
    EXPECT_NONFATAL_FAILURE(VEXO_ASSERT_ON_SCHEDULER(affinity), "isCurrent");
}

}  // namespace
}  // namespace vexo::async
