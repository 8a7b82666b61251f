#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "runner/win32/host_message_router.h"
#include "runner/win32/host_message_window.h"
#include "runner/win32/tests/probe_process.h"
#include "runner/win32/window_message_poster.h"

namespace vexo {
namespace {

using testing::pumpUntil;

struct Delivery {
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    DWORD thread;
};

class RecordingHotkeys final : public HostHotkeyService {
public:
    bool handleHotkeyMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override {
        if (message != kHotkeyPressedMessage && message != kHotkeyFailureMessage) return false;
        deliveries.push_back({message, wParam, lParam, GetCurrentThreadId()});
        return true;
    }
    std::vector<Delivery> deliveries;
};

class CountingProbe final : public HostProbeService {
public:
    void deliverResult() override {
        deliveries.push_back({kAudioProbeResultMessage, 0, 0, GetCurrentThreadId()});
    }
    std::vector<Delivery> deliveries;
};

TEST(WindowMessageRoute, PostsFromAnotherThreadReachTheRouterOnTheWindowsThreadInOrder) {
    HostMessageRouter router;
    RecordingHotkeys hotkeys;
    CountingProbe probe;
    router.setHotkeys(&hotkeys);
    router.setProbe(&probe);
    HostMessageWindow window;
    ASSERT_TRUE(window.create(std::wstring(), [&router](UINT message, WPARAM wParam, LPARAM lParam) {
        return router.route(message, wParam, lParam);
    }));
    WindowMessagePoster poster(window.handle());

    constexpr int presses = 200;
    bool allPosted = true;
    std::thread hook([&] {
        for (int i = 0; i < presses; ++i) {
            allPosted = poster.post(kHotkeyPressedMessage, 7, i) && allPosted;
            if (i == presses / 2) allPosted = poster.post(kAudioProbeResultMessage, 0, 0) && allPosted;
        }
        allPosted = poster.post(kHotkeyFailureMessage, 7, 5) && allPosted;
    });
    hook.join();
    EXPECT_TRUE(allPosted);
    ASSERT_TRUE(pumpUntil([&] { return hotkeys.deliveries.size() == presses + 1; }));

    const DWORD windowThread = GetCurrentThreadId();
    for (int i = 0; i < presses; ++i) {
        const Delivery &delivery = hotkeys.deliveries[i];
        ASSERT_EQ(delivery.message, kHotkeyPressedMessage);
        EXPECT_EQ(delivery.wParam, 7u);
        ASSERT_EQ(delivery.lParam, i);
        EXPECT_EQ(delivery.thread, windowThread);
    }
    EXPECT_EQ(hotkeys.deliveries.back().message, kHotkeyFailureMessage);
    ASSERT_EQ(probe.deliveries.size(), 1u);
    EXPECT_EQ(probe.deliveries[0].thread, windowThread);
}

TEST(WindowMessageRoute, APostToAWindowThatIsGoneFails) {
    HWND gone = nullptr;
    {
        HostMessageWindow window;
        ASSERT_TRUE(window.create(std::wstring()));
        gone = window.handle();
    }
    EXPECT_FALSE(WindowMessagePoster(gone).post(kHotkeyPressedMessage, 1, 1));
    EXPECT_FALSE(WindowMessagePoster(nullptr).post(kHotkeyPressedMessage, 1, 1));
}

}  // namespace
}  // namespace vexo
