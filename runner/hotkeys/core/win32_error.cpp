#include "runner/hotkeys/core/win32_error.h"

namespace vexo::hotkeys {

std::uint32_t sanitizeWin32Error(std::uint32_t code) {
    switch (code) {
        case kErrorAccessDenied:
        case kErrorInvalidHandle:
        case kErrorNotEnoughMemory:
        case kErrorGenFailure:
        case kErrorInvalidParameter:
        case kWaitTimeout:
        case kErrorInvalidWindowHandle:
        case kErrorInvalidHookHandle:
        case kErrorNotEnoughQuota:
            return code;
        default:
            return kErrorGenFailure;
    }
}

}  // namespace vexo::hotkeys
