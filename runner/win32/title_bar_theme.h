#pragma once

// The main window's title bar follows the app mode of Windows: dark when the user's
// HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize "AppsUseLightTheme" (a
// REG_DWORD) is 0, light when it is anything else. Without the value (it cannot be read) nothing is
// set and the title bar stays as the system draws it. Applied before the window is first shown and
// again whenever the app mode or the colours change (the host's title-bar hook). The window manager
// attribute is set through `setAttribute`, which tests replace to record it.
//
//     applyTitleBarTheme(reinterpret_cast<HWND>(window.winId()));

#include <windows.h>

#include <functional>
#include <optional>

namespace vexo {

// DWMWA_USE_IMMERSIVE_DARK_MODE: a 4-byte BOOL.
inline constexpr DWORD kDarkModeWindowAttribute = 20;

// As DwmSetWindowAttribute(window, attribute, value, size).
using WindowAttributeSetter = std::function<HRESULT(HWND, DWORD attribute, const void *value, DWORD size)>;

// DwmSetWindowAttribute itself.
HRESULT setDwmWindowAttribute(HWND window, DWORD attribute, const void *value, DWORD size);

// The app mode's value, nothing when it cannot be read.
std::optional<DWORD> appsUseLightTheme();

// The attribute's result, nothing when the value could not be read (and nothing was set).
std::optional<HRESULT> applyTitleBarTheme(HWND window,
                                          const WindowAttributeSetter &setAttribute = setDwmWindowAttribute);

}  // namespace vexo
