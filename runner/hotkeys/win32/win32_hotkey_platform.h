#pragma once

// Win32HotkeyPlatform: the operator hotkeys on Windows. Each run's thread installs a low-level
// keyboard hook (WH_KEYBOARD_LL) for the whole desktop and serves it until its stop event is
// signalled; the hook procedure asks the run's HotkeyKeyDecider and withholds what it takes. Presses
// and failures are posted to the host's message window (PostMessageW), never sent, so the hook never
// waits for the UI thread. The stop event is a manual-reset, unnamed event, created unsignalled.
// Codes: the event cannot be created, its system code (8 when none); the hook cannot be installed,
// its system code (31 when none); an unexpected WM_QUIT or a failed wait, 31 or the wait's code;
// the hook cannot be removed, its code (1404 when none).
//
//     Win32WindowMessagePoster poster(hostWindow);
//     Win32HotkeyPlatform platform(hostWindow ? &poster : nullptr);
//     HotkeyHookRunner runner(platform);

#include <windows.h>

#include "runner/hotkeys/core/hotkey_hook_runner.h"
#include "runner/hotkeys/core/hotkey_messages.h"

namespace vexo::hotkeys {

// Posts to one window with PostMessageW; the system's last error tells why a post failed.
class Win32WindowMessagePoster final : public HotkeyMessagePoster {
public:
    explicit Win32WindowMessagePoster(HWND window) : window_(window) {}
    HotkeyPostOutcome post(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) override;

private:
    HWND window_;
};

class Win32HotkeyPlatform final : public HotkeyHookPlatform {
public:
    // poster null: the host has no window; presses then pass and fail with 1400. It must outlive
    // every run.
    explicit Win32HotkeyPlatform(HotkeyMessagePoster *poster) : poster_(poster) {}

    HotkeyStopSignalResult createStopSignal() override;
    void runHookThread(HotkeyHookRun &run) override;

private:
    HotkeyMessagePoster *poster_;
};

}  // namespace vexo::hotkeys
