#pragma once

// The Windows HostMessagePoster: PostMessageW to one window, whose thread then hands the message to
// its window procedure in the order of the posts. False when the window is gone or its queue is
// full. The window must be the UI thread's (a HostMessageWindow with the host's router as callback).
//
//     WindowMessagePoster poster(messageWindow.handle());

#include <windows.h>

#include "runner/win32/host_message_poster.h"

namespace vexo {

class WindowMessagePoster final : public HostMessagePoster {
public:
    explicit WindowMessagePoster(HWND window) : window_(window) {}
    bool post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

private:
    HWND window_;
};

}  // namespace vexo
