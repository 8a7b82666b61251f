#include "runner/win32/window_visibility.h"

namespace vexo {

const char *windowVisibility(HWND window) {
    if (window == nullptr || !IsWindowVisible(window) || IsIconic(window)) return "minimized";
    if (GetForegroundWindow() == window) return "foreground";
    return "background";
}

}  // namespace vexo
