// The Windows hook thread for real: a low-level keyboard hook installed by Win32HotkeyPlatform,
// keys injected with SendInput, a plain Win32 window focused as the operator's window and a hidden
// one standing in for the host's message window.

#include "runner/hotkeys/win32/win32_hotkey_platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "runner/hotkeys/core/hotkey_bindings.h"
#include "runner/hotkeys/core/hotkey_hook_runner.h"
#include "runner/hotkeys/core/hotkey_messages.h"
#include "runner/hotkeys/core/win32_error.h"

namespace vexo::hotkeys {
namespace {

using namespace std::chrono_literals;

struct PostedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::chrono::steady_clock::time_point arrived;
};

// What the two test windows received, on the test thread.
struct ReceivedMessages {
    std::vector<PostedMessage> host;     // the hook thread's posts
    std::vector<PostedMessage> focused;  // key messages of the focused window
};

ReceivedMessages *received = nullptr;

LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (received && (message == kHotkeyPressedMessage || message == kHotkeyFailureMessage)) {
        received->host.push_back({message, wParam, lParam, std::chrono::steady_clock::now()});
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK focusedProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (received && (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN)) {
        received->focused.push_back({message, wParam, lParam, std::chrono::steady_clock::now()});
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createWindow(const wchar_t *className, WNDPROC procedure, bool visible) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);  // a second registration fails harmlessly
    return CreateWindowExW(0, className, className, visible ? WS_OVERLAPPEDWINDOW | WS_VISIBLE : WS_POPUP, 0,
                           0, visible ? 320 : 1, visible ? 200 : 1, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Posts to whichever window the case names, through the platform's own poster.
class HostWindowPoster final : public HotkeyMessagePoster {
public:
    HotkeyPostOutcome post(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) override {
        return Win32WindowMessagePoster(window).post(message, wParam, lParam);
    }
    HWND window = nullptr;
};

// Passes the body's thread to the test, so that it can post to the hook thread itself.
class ObservedPlatform final : public HotkeyHookPlatform {
public:
    explicit ObservedPlatform(HotkeyMessagePoster &poster) : platform_(&poster) {}
    HotkeyStopSignalResult createStopSignal() override { return platform_.createStopSignal(); }
    void runHookThread(HotkeyHookRun &run) override {
        hookThread.store(GetCurrentThreadId());
        platform_.runHookThread(run);
    }
    std::atomic<DWORD> hookThread{0};

private:
    Win32HotkeyPlatform platform_;
};

INPUT keyInput(WORD virtualKey, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

void sendKeys(std::vector<INPUT> inputs) {
    ASSERT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
}

void tap(WORD virtualKey) {
    sendKeys({keyInput(virtualKey, false), keyInput(virtualKey, true)});
}

class Win32HotkeyHook : public ::testing::Test {
protected:
    void SetUp() override {
        received = &messages;
        host = createWindow(L"VexoHotkeyTestHost", hostProcedure, false);
        focused = createWindow(L"VexoHotkeyTestFocus", focusedProcedure, true);
        ASSERT_TRUE(host && focused) << "no window (an X display is needed)";
        SetForegroundWindow(focused);
        SetFocus(focused);
        pumpFor(100ms);
        // Every case starts with the gate closed: the hook reads Scroll Lock's toggle state at start.
        if (GetKeyState(VK_SCROLL) & 1) tap(VK_SCROLL);
        pumpFor(50ms);
        ASSERT_EQ(GetKeyState(VK_SCROLL) & 1, 0);
        ASSERT_EQ(GetFocus(), focused);
        messages = {};
    }
    void TearDown() override {
        runner.stop();
        if (GetKeyState(VK_SCROLL) & 1) tap(VK_SCROLL);
        pumpFor(20ms);
        DestroyWindow(focused);
        DestroyWindow(host);
        received = nullptr;
    }

    // Handles the test thread's messages until the condition holds or the time is up.
    bool pumpUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit = 2000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (true) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            if (condition()) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }
    void pumpFor(std::chrono::milliseconds duration) {
        pumpUntil([] { return false; }, duration);
    }

    HotkeyStartOutcome startPlusAndMinus(std::uint32_t generation) {
        const auto resolved = validateBindings({{kPrimaryCallControlAction, "numpad_add", {}, true},
                                                {kToggleSelectedHoldAction, "numpad_subtract", {}, true}});
        return runner.start(activateBindings(*resolved), generation);
    }

    std::vector<PostedMessage> hostMessages(UINT message) const {
        std::vector<PostedMessage> found;
        std::copy_if(messages.host.begin(), messages.host.end(), std::back_inserter(found),
                     [message](const PostedMessage &posted) { return posted.message == message; });
        return found;
    }
    bool focusedGot(UINT message, WPARAM virtualKey) const {
        return std::any_of(messages.focused.begin(), messages.focused.end(), [&](const PostedMessage &key) {
            return key.message == message && key.wParam == virtualKey;
        });
    }

    ReceivedMessages messages;
    HWND host = nullptr;
    HWND focused = nullptr;
    HostWindowPoster poster;
    ObservedPlatform platform{poster};
    HotkeyHookRunner runner{platform};

    void SetUpPoster() { poster.window = host; }
};

TEST_F(Win32HotkeyHook, InstallsServesAndEndsWithItsStop) {
    SetUpPoster();
    const auto outcome = startPlusAndMinus(1);
    ASSERT_TRUE(outcome.installed) << outcome.code;
    EXPECT_TRUE(runner.installed());
    runner.stop();
    EXPECT_FALSE(runner.installed());
    EXPECT_EQ(runner.lastError(), 0u);
    pumpFor(50ms);
    EXPECT_TRUE(messages.host.empty());
}

TEST_F(Win32HotkeyHook, AQuitMessageEndsTheRunWithOneFailureAndKeysPassAfterwards) {
    SetUpPoster();
    ASSERT_TRUE(startPlusAndMinus(7).installed);
    ASSERT_NE(platform.hookThread.load(), 0u);
    ASSERT_TRUE(PostThreadMessageW(platform.hookThread.load(), WM_QUIT, 0, 0));
    ASSERT_TRUE(pumpUntil([&] { return !runner.installed(); }));
    pumpFor(100ms);

    const auto failures = hostMessages(kHotkeyFailureMessage);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].wParam, kErrorGenFailure);
    EXPECT_EQ(failures[0].lParam, 7);
    EXPECT_EQ(runner.lastError(), kErrorGenFailure);

    // The hook is gone: the gate and the bound key reach the window like any other keys.
    tap(VK_SCROLL);
    tap(VK_ADD);
    ASSERT_TRUE(pumpUntil([&] { return focusedGot(WM_KEYUP, VK_ADD); }));
    EXPECT_TRUE(focusedGot(WM_KEYDOWN, VK_ADD));
    EXPECT_TRUE(hostMessages(kHotkeyPressedMessage).empty());

    runner.stop();
    EXPECT_EQ(hostMessages(kHotkeyFailureMessage).size(), 1u);
}

TEST_F(Win32HotkeyHook, APressWithTheGateOpenIsPostedAndWithheldFromTheFocusedWindow) {
    SetUpPoster();
    ASSERT_TRUE(startPlusAndMinus(3).installed);

    // Gate closed: the key is the window's.
    tap(VK_ADD);
    ASSERT_TRUE(pumpUntil([&] { return focusedGot(WM_KEYUP, VK_ADD); }));
    EXPECT_TRUE(hostMessages(kHotkeyPressedMessage).empty());

    tap(VK_SCROLL);
    ASSERT_TRUE(pumpUntil([&] { return focusedGot(WM_KEYUP, VK_SCROLL); })) << "Scroll Lock passes";
    messages.focused.clear();

    tap(VK_SUBTRACT);
    ASSERT_TRUE(pumpUntil([&] { return hostMessages(kHotkeyPressedMessage).size() == 1; }));
    tap(VK_ADD);
    ASSERT_TRUE(pumpUntil([&] { return hostMessages(kHotkeyPressedMessage).size() == 2; }));
    pumpFor(100ms);
    const auto presses = hostMessages(kHotkeyPressedMessage);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].wParam, kFirstHotkeyBindingId + 1);
    EXPECT_EQ(presses[1].wParam, kFirstHotkeyBindingId);
    EXPECT_EQ(presses[1].lParam, 3);
    EXPECT_TRUE(messages.focused.empty()) << "first key " << messages.focused.front().wParam;

    // A chord is not the hotkey: Ctrl+Numpad+ reaches the window, and nothing is posted.
    sendKeys({keyInput(VK_CONTROL, false), keyInput(VK_ADD, false), keyInput(VK_ADD, true),
              keyInput(VK_CONTROL, true)});
    ASSERT_TRUE(pumpUntil([&] { return focusedGot(WM_KEYUP, VK_CONTROL); }));
    EXPECT_TRUE(focusedGot(WM_KEYDOWN, VK_ADD));
    EXPECT_TRUE(focusedGot(WM_KEYUP, VK_ADD));
    EXPECT_EQ(hostMessages(kHotkeyPressedMessage).size(), 2u);
    EXPECT_TRUE(hostMessages(kHotkeyFailureMessage).empty());
}

TEST_F(Win32HotkeyHook, APressThatCannotBePostedPassesAndTheRunGoesOn) {
    // A window that is gone: the system refuses the post.
    HWND gone = createWindow(L"VexoHotkeyTestGone", hostProcedure, false);
    DestroyWindow(gone);
    poster.window = gone;
    ASSERT_TRUE(startPlusAndMinus(5).installed);
    tap(VK_SCROLL);
    tap(VK_ADD);
    tap(VK_ADD);
    ASSERT_TRUE(pumpUntil([&] {
        return std::count_if(messages.focused.begin(), messages.focused.end(), [](const PostedMessage &key) {
                   return key.message == WM_KEYUP && key.wParam == VK_ADD;
               }) == 2;
    }));
    EXPECT_EQ(runner.lastError(), kErrorInvalidWindowHandle);
    EXPECT_TRUE(runner.installed()) << "the run goes on";
}

// The time from SendInput to the posted press arriving on the host window's thread, over 1,000
// presses; the median is printed, not judged.
TEST_F(Win32HotkeyHook, PressLatencyFromSendInputToThePostedMessage) {
    SetUpPoster();
    ASSERT_TRUE(startPlusAndMinus(9).installed);
    tap(VK_SCROLL);
    pumpFor(50ms);
    std::vector<double> latencies;
    for (int press = 0; press < 1000; ++press) {
        messages.host.clear();
        const auto sent = std::chrono::steady_clock::now();
        sendKeys({keyInput(VK_ADD, false)});
        ASSERT_TRUE(pumpUntil([&] { return !messages.host.empty(); })) << "press " << press;
        latencies.push_back(
            std::chrono::duration<double, std::micro>(messages.host.front().arrived - sent).count());
        sendKeys({keyInput(VK_ADD, true)});
    }
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies[latencies.size() / 2];
    RecordProperty("median_latency_us", std::to_string(median));
    std::printf("SendInput to posted press: median %.0f us, 90th percentile %.0f us\n", median,
                latencies[latencies.size() * 9 / 10]);
    pumpFor(50ms);
    EXPECT_FALSE(focusedGot(WM_KEYDOWN, VK_ADD));
}

}  // namespace
}  // namespace vexo::hotkeys
