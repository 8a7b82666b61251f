#include "runner/hotkeys/core/hotkey_messages.h"

#include "runner/hotkeys/core/win32_error.h"

namespace vexo::hotkeys {

bool HotkeyRunPoster::postPressed(std::uint32_t bindingId) {
    if (!poster_) {
        reportFailure(kErrorInvalidWindowHandle);
        return false;
    }
    const HotkeyPostOutcome outcome = poster_->post(kHotkeyPressedMessage, bindingId, generation_);
    if (outcome.posted) return true;
    reportFailure(orWhenNone(outcome.systemError, kErrorGenFailure));
    return false;
}

void HotkeyRunPoster::reportFailure(std::uint32_t code) {
    code = sanitizeWin32Error(code);
    lastWin32Error_.store(code);
    if (!poster_ || failureReported_) return;
    failureReported_ = true;
    // A failure that cannot be posted either has nowhere else to go; it stays in lastWin32Error.
    poster_->post(kHotkeyFailureMessage, code, generation_);
}

}  // namespace vexo::hotkeys
