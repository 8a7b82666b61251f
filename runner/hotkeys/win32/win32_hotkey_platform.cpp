#include "runner/hotkeys/win32/win32_hotkey_platform.h"

#include <memory>

#include "runner/hotkeys/core/hotkey_key_decider.h"
#include "runner/hotkeys/core/system_hotkey_platform.h"
#include "runner/hotkeys/core/win32_error.h"

// Older SDK headers leave out the pointer and touch input flags.
#ifndef QS_TOUCH
#define QS_TOUCH 0x0800
#endif
#ifndef QS_POINTER
#define QS_POINTER 0x1000
#endif

namespace vexo::hotkeys {

namespace {

std::uint32_t lastSystemError() {
    return static_cast<std::uint32_t>(GetLastError());
}

class Win32StopEvent final : public HotkeyStopSignal {
public:
    explicit Win32StopEvent(HANDLE event) : event_(event) {}
    ~Win32StopEvent() override {
        if (event_) CloseHandle(event_);
    }
    HANDLE handle() const { return event_; }

    bool signal(std::uint32_t &systemError) override {
        SetLastError(0);
        if (SetEvent(event_)) return true;
        systemError = lastSystemError();
        return false;
    }
    bool close(std::uint32_t &systemError) override {
        HANDLE event = event_;
        event_ = nullptr;
        SetLastError(0);
        if (CloseHandle(event)) return true;
        systemError = lastSystemError();
        return false;
    }

private:
    HANDLE event_;
};

class Win32KeyStateReader final : public KeyStateReader {
public:
    bool isToggled(std::uint32_t virtualKey) const override {
        return (GetKeyState(static_cast<int>(virtualKey)) & 1) != 0;
    }
    bool isDown(std::uint32_t virtualKey) const override {
        return (static_cast<unsigned short>(GetAsyncKeyState(static_cast<int>(virtualKey))) & 0x8000) != 0;
    }
};

// What the hook procedure works with; it lives on the hook thread for one run.
struct HotkeyHookState {
    HotkeyKeyDecider &decider;
};

// The hook procedure has no argument of ours: it finds its run through this slot of its own thread.
thread_local HotkeyHookState *currentHookState = nullptr;

HotkeyKeyMessage keyMessageOf(WPARAM message) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            return HotkeyKeyMessage::keyDown;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            return HotkeyKeyMessage::keyUp;
        default:
            return HotkeyKeyMessage::other;
    }
}

// No lock, no blocking call: the system drops a hook that keeps the desktop's input waiting.
LRESULT CALLBACK lowLevelKeyboardProc(int code, WPARAM message, LPARAM parameter) {
    HotkeyHookState *state = currentHookState;
    if (code >= 0 && state) {
        const auto *event = reinterpret_cast<const KBDLLHOOKSTRUCT *>(parameter);
        std::optional<std::uint32_t> virtualKey;
        if (event) virtualKey = static_cast<std::uint32_t>(event->vkCode);
        if (state->decider.decideKeyEvent(keyMessageOf(message), virtualKey)) return 1;
    }
    return CallNextHookEx(nullptr, code, message, parameter);
}

}  // namespace

HotkeyPostOutcome Win32WindowMessagePoster::post(std::uint32_t message, std::uint32_t wParam,
                                                 std::uint32_t lParam) {
    SetLastError(0);
    if (PostMessageW(window_, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)))
        return {true, 0};
    return {false, lastSystemError()};
}

HotkeyStopSignalResult Win32HotkeyPlatform::createStopSignal() {
    SetLastError(0);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event) return {nullptr, lastSystemError()};
    return {std::make_unique<Win32StopEvent>(event), 0};
}

void Win32HotkeyPlatform::runHookThread(HotkeyHookRun &run) {
    // A thread gets its message queue with its first message call; the hook needs one.
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);

    HotkeyRunPoster messages(poster_, run.lastWin32Error, run.generation);
    Win32KeyStateReader keyState;
    HotkeyKeyDecider decider(std::move(run.bindings), keyState, messages, run.stopFlag);
    HotkeyHookState state{decider};
    currentHookState = &state;

    SetLastError(0);
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, lowLevelKeyboardProc, GetModuleHandleW(nullptr), 0);
    std::uint32_t installError = 0;
    if (!hook) {
        installError = orWhenNone(lastSystemError(), kErrorGenFailure);
        run.lastWin32Error.store(installError);
    }
    run.reportInstallResult(hook != nullptr, installError);

    if (hook) {
        HANDLE stopEvent = static_cast<Win32StopEvent &>(run.stopSignal).handle();
        bool serving = true;
        while (serving) {
            const DWORD woken =
                MsgWaitForMultipleObjectsEx(1, &stopEvent, INFINITE, QS_ALLINPUT | QS_TOUCH | QS_POINTER, 0);
            if (woken == WAIT_OBJECT_0) break;
            if (woken == WAIT_OBJECT_0 + 1) {
                while (serving && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                    if (message.message == WM_QUIT) {
                        messages.reportFailure(kErrorGenFailure);
                        serving = false;
                    } else {
                        TranslateMessage(&message);
                        DispatchMessageW(&message);
                    }
                }
                continue;
            }
            messages.reportFailure(woken == WAIT_FAILED ? orWhenNone(lastSystemError(), kErrorGenFailure)
                                                        : kErrorGenFailure);
            serving = false;
        }
        SetLastError(0);
        if (!UnhookWindowsHookEx(hook)) {
            messages.reportFailure(orWhenNone(lastSystemError(), kErrorInvalidHookHandle));
        }
    }
    currentHookState = nullptr;
}

std::unique_ptr<HotkeyHookPlatform> makeSystemHotkeyPlatform(HotkeyMessagePoster &poster) {
    return std::make_unique<Win32HotkeyPlatform>(&poster);
}

}  // namespace vexo::hotkeys
