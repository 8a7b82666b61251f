#pragma once

// This system's hook platform over a poster: the low-level keyboard hook on Windows, the XCB grab
// thread on Linux. Each platform package defines it (vexo_runner_hotkeys_win32, _x11), so a program
// links exactly one of them. The poster must outlive every run of the platform.
//
//     auto platform = makeSystemHotkeyPlatform(poster);
//     HotkeyHookRunner runner(*platform);

#include <memory>

#include "runner/hotkeys/core/hotkey_hook_runner.h"
#include "runner/hotkeys/core/hotkey_messages.h"

namespace vexo::hotkeys {

std::unique_ptr<HotkeyHookPlatform> makeSystemHotkeyPlatform(HotkeyMessagePoster &poster);

}  // namespace vexo::hotkeys
