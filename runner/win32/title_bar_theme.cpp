#include "runner/win32/title_bar_theme.h"

#include <dwmapi.h>

namespace vexo {

HRESULT setDwmWindowAttribute(HWND window, DWORD attribute, const void *value, DWORD size) {
    return DwmSetWindowAttribute(window, attribute, value, size);
}

std::optional<DWORD> appsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return value;
}

std::optional<HRESULT> applyTitleBarTheme(HWND window, const WindowAttributeSetter &setAttribute) {
    const std::optional<DWORD> light = appsUseLightTheme();
    if (!light) return std::nullopt;
    const BOOL dark = *light == 0 ? TRUE : FALSE;
    return setAttribute(window, kDarkModeWindowAttribute, &dark, sizeof(dark));
}

}  // namespace vexo
