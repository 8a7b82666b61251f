#include "runner/win32/host_message_window.h"

namespace vexo {

HostMessageWindow::~HostMessageWindow() {
    if (window_ == nullptr) return;
    RemovePropW(window_, mainWindowProperty);
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

bool HostMessageWindow::create(const std::wstring &title, MessageHandler handler) {
    if (window_ != nullptr) return false;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &HostMessageWindow::procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = hostWindowClassName;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    handler_ = std::move(handler);
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, hostWindowClassName, title.c_str(), WS_POPUP, 0, 0, 0, 0,
                              nullptr, nullptr, instance, nullptr);
    if (window_ == nullptr) return false;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

bool HostMessageWindow::advertiseMainWindow(HWND mainWindow) {
    return window_ != nullptr && SetPropW(window_, mainWindowProperty, mainWindow);
}

LRESULT CALLBACK HostMessageWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto *self = reinterpret_cast<HostMessageWindow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && self->handler_) {
        if (const auto result = self->handler_(message, wParam, lParam)) return *result;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace vexo
