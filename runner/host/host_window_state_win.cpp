// The Windows side of host_window_state.h, over runner/win32. Built only by a Windows Qt build.

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <cwchar>

#include "runner/host/host_window_state.h"
#include "runner/win32/title_bar_theme.h"
#include "runner/win32/window_visibility.h"

namespace vexo {

QString hostWindowVisibility(const QWidget *window) {
    // A window that was never made natively was never shown either: no handle, "minimized".
    const HWND handle = window ? reinterpret_cast<HWND>(window->internalWinId()) : nullptr;
    return QString::fromLatin1(windowVisibility(handle));
}

struct TitleBarThemeHook::State : QAbstractNativeEventFilter {
    HWND window = nullptr;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        if (eventType != "windows_generic_MSG") return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->hwnd != window) return false;
        if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED) {
            applyTitleBarTheme(window);
        } else if (msg->message == WM_SETTINGCHANGE && msg->lParam != 0 &&
                   std::wcscmp(reinterpret_cast<const wchar_t *>(msg->lParam), L"ImmersiveColorSet") == 0) {
            // What Windows sends when the user switches the app mode.
            applyTitleBarTheme(window);
        }
        return false;  // Qt handles both as it always does
    }
};

TitleBarThemeHook::TitleBarThemeHook(QWidget *window) : state_(std::make_unique<State>()) {
    // winId() makes the native window, still hidden: its title bar is right from the first show.
    state_->window = reinterpret_cast<HWND>(window->winId());
    applyTitleBarTheme(state_->window);
    QCoreApplication::instance()->installNativeEventFilter(state_.get());
}

TitleBarThemeHook::~TitleBarThemeHook() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(state_.get());
}

}  // namespace vexo
