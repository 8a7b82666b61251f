#include "runner/win32/host_message_router.h"

#include "runner/win32/host_message_poster.h"

namespace vexo {

std::optional<std::intptr_t> HostMessageRouter::route(std::uint32_t message, std::uintptr_t wParam,
                                                      std::intptr_t lParam) const {
    if (message == kAudioProbeResultMessage) {
        // A result that arrives after the probe went is consumed all the same.
        if (probe_ != nullptr) probe_->deliverResult();
        return 0;
    }
    if (hotkeys_ != nullptr && hotkeys_->handleHotkeyMessage(message, wParam, lParam)) return 0;
    return std::nullopt;
}

}  // namespace vexo
