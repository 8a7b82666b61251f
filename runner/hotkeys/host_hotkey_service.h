#pragma once

// The host's hotkey service as HostServices makes it: GlobalHotkeyService over this system's hook
// platform, whose threads post through the host's message poster.
//   - Windows: the low-level keyboard hook; capture is supported;
//   - Linux: the XCB grab thread; capture is supported only on Qt's "xcb" platform (offscreen and
//     Wayland sessions answer "isSupported" false, and the application keeps its in-window keys).
// HostHotkeyMessagePoster is the way of a run's messages: a post the host refuses (its window or
// engine is gone) fails with 1400, the invalid-window code.
//
//     .hotkeys = [](const HostServiceContext &context) { return makeHostHotkeyService(context); },

#include <memory>

#include "runner/host/host_services.h"
#include "runner/hotkeys/core/hotkey_messages.h"
#include "runner/win32/host_message_poster.h"

namespace vexo {

class HostHotkeyMessagePoster final : public hotkeys::HotkeyMessagePoster {
public:
    explicit HostHotkeyMessagePoster(HostMessagePoster &poster) : poster_(poster) {}
    hotkeys::HotkeyPostOutcome post(std::uint32_t message, std::uint32_t wParam,
                                    std::uint32_t lParam) override;

private:
    HostMessagePoster &poster_;
};

// True when this session can capture keys system-wide (on Linux: Qt's platform is "xcb").
bool hostSupportsGlobalHotkeys();

std::unique_ptr<HostHotkeyService> makeHostHotkeyService(const HostServiceContext &context);

}  // namespace vexo
