#pragma once

// How visible the main window is, for the window channel's "getVisibility": "minimized" when there
// is no window, it is not visible (also before it was first shown) or it is minimised;
// "foreground" when it is the system's foreground window; "background" otherwise (also when another
// window of this program, a file dialog, is in front).
//
//     const char *visibility = windowVisibility(reinterpret_cast<HWND>(window.winId()));

#include <windows.h>

namespace vexo {

const char *windowVisibility(HWND window);

}  // namespace vexo
