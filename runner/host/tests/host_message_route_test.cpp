#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <thread>
#include <vector>

#include "platform/async/qt_scheduler.h"
#include "runner/host/host_services.h"
#include "testing/support/event_loop_wait.h"

namespace vexo {
namespace {

struct Delivery {
    std::uint32_t message;
    std::intptr_t lParam;
    std::thread::id thread;
};

class RecordingHotkeys final : public HostHotkeyService {
public:
    explicit RecordingHotkeys(std::vector<Delivery> &deliveries) : deliveries_(deliveries) {}
    bool handleHotkeyMessage(std::uint32_t message, std::uintptr_t, std::intptr_t lParam) override {
        deliveries_.push_back({message, lParam, std::this_thread::get_id()});
        return true;
    }

private:
    std::vector<Delivery> &deliveries_;
};

class RecordingProbe final : public HostProbeService {
public:
    explicit RecordingProbe(std::vector<Delivery> &deliveries) : deliveries_(deliveries) {}
    void deliverResult() override {
        deliveries_.push_back({kAudioProbeResultMessage, 0, std::this_thread::get_id()});
    }

private:
    std::vector<Delivery> &deliveries_;
};

template <class Condition>
bool runUntil(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    return vexo::testing::runUntil(condition, bound);
}

TEST(HostMessageRoute, PostsFromAnotherThreadReachTheRouterOnTheUiThreadInTheirOrder) {
    async::QtScheduler scheduler;
    std::vector<Delivery> deliveries;
    HostServices services(
        std::make_unique<engine::Engine>(scheduler), nullptr,
        HostServices::Factories{
            .probe = [&deliveries](const HostServiceContext &) -> std::unique_ptr<HostProbeService> {
                return std::make_unique<RecordingProbe>(deliveries);
            },
            .hotkeys = [&deliveries](const HostServiceContext &) -> std::unique_ptr<HostHotkeyService> {
                return std::make_unique<RecordingHotkeys>(deliveries);
            },
            .windowChannel = nullptr,
        });
    constexpr int presses = 500;
    bool allPosted = true;
    std::thread hook([&poster = services.poster(), &allPosted] {
        for (int i = 0; i < presses; ++i) {
            allPosted = poster.post(kHotkeyPressedMessage, 1, i) && allPosted;
            if (i == presses / 2) allPosted = poster.post(kAudioProbeResultMessage, 0, 0) && allPosted;
        }
    });
    hook.join();
    EXPECT_TRUE(allPosted);
    ASSERT_TRUE(runUntil([&] { return deliveries.size() == presses + 1; }));

    std::vector<Delivery> presses_seen;
    for (const Delivery &delivery : deliveries) {
        EXPECT_EQ(delivery.thread, std::this_thread::get_id());
        if (delivery.message == kHotkeyPressedMessage) presses_seen.push_back(delivery);
    }
    ASSERT_EQ(presses_seen.size(), std::size_t{presses});
    for (int i = 0; i < presses; ++i) ASSERT_EQ(presses_seen[i].lParam, i);
    EXPECT_EQ(deliveries[presses / 2 + 1].message, kAudioProbeResultMessage);
}

TEST(HostMessageRoute, APostAfterTheEngineIsGoneFailsAndOneQueuedBeforeNeverArrives) {
    async::QtScheduler scheduler;
    auto engine = std::make_unique<engine::Engine>(scheduler);
    int delivered = 0;
    EngineMessagePoster poster(engine->registrar().taskPoster(),
                               [&delivered](std::uint32_t, std::uintptr_t, std::intptr_t) { ++delivered; });
    EXPECT_TRUE(poster.post(kHotkeyPressedMessage, 1, 1));
    engine.reset();
    EXPECT_FALSE(poster.post(kHotkeyPressedMessage, 1, 2));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(delivered, 0);
}

}  // namespace
}  // namespace vexo
