#include "runner/win32/window_message_poster.h"

namespace vexo {

bool WindowMessagePoster::post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    return window_ != nullptr && PostMessageW(window_, message, wParam, lParam) != 0;
}

}  // namespace vexo
