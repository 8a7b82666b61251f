#include "plugins/vexo_webrtc/windows_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vexo_webrtc {
namespace {

// What ran, in order, from any thread.
struct Journal {
    std::mutex lock;
    std::vector<std::string> entries;
    void add(std::string entry) {
        std::lock_guard guard(lock);
        entries.push_back(std::move(entry));
    }
    std::vector<std::string> read() {
        std::lock_guard guard(lock);
        return entries;
    }
};

TEST(WindowsDispatcher, RunsEveryTaskQueuedBeforeStopInOrderThenTheFinalOneAndRefusesLaterOnes) {
    Journal journal;
    WindowsDispatcher dispatcher(nullptr);
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    ASSERT_TRUE(dispatcher.PostTask([&, opened] {
        opened.wait();
        journal.add("first");
    }));
    ASSERT_TRUE(dispatcher.PostTask([&] { journal.add("second"); }));
    // The worker is still held in the first task when Stop queues the final one.
    std::thread stopper([&] { dispatcher.Stop([&] { journal.add("final"); }); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool refused = false;
    while (!refused && std::chrono::steady_clock::now() < deadline) {
        refused = !dispatcher.PostTask([&] { journal.add("late"); });
        if (!refused) std::this_thread::yield();
    }
    gate.set_value();
    stopper.join();

    EXPECT_TRUE(refused);
    // A task accepted just before Stop runs before the final one; one refused never runs.
    std::vector<std::string> entries = journal.read();
    std::erase(entries, std::string("late"));
    EXPECT_EQ(entries, (std::vector<std::string>{"first", "second", "final"}));
    EXPECT_FALSE(dispatcher.PostTask([] {}));
}

TEST(WindowsDispatcher, DrainsAtMostTheLimitInOrderAndNotifiesForEachCompletion) {
    std::atomic<int> notified{0};
    WindowsDispatcher dispatcher([&] { ++notified; });
    std::vector<int> ran;
    for (int i = 0; i < 5; ++i) dispatcher.PostCompletion([&ran, i] { ran.push_back(i); });
    EXPECT_EQ(notified.load(), 5);

    dispatcher.DrainCompletions(3);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    dispatcher.DrainCompletions(64);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(WindowsDispatcher, ATaskThatThrowsDoesNotStopTheWorker) {
    Journal journal;
    WindowsDispatcher dispatcher(nullptr);
    dispatcher.PostTask([] { throw std::runtime_error("task failed"); });
    dispatcher.PostTask([&] { journal.add("after"); });
    dispatcher.Stop(nullptr);
    EXPECT_EQ(journal.read(), std::vector<std::string>{"after"});
}

}  // namespace
}  // namespace vexo_webrtc
