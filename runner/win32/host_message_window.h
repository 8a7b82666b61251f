#pragma once

// The window by which a second start finds the running instance of its installation: a hidden
// top-level tool window (WS_POPUP, WS_EX_TOOLWINDOW) of the class hostWindowClassName, titled with
// the instance's mutex name, so that the lookup by class and title finds this installation's
// instance and no other. Its property mainWindowProperty holds the main window's handle once that
// window was first shown (advertiseMainWindow); before that a second start finds nothing to raise
// and runs. Messages go to the optional callback first, the rest to DefWindowProcW. Main thread
// only; the window goes with the object.
//
//     HostMessageWindow messageWindow;
//     messageWindow.create(mutexName);
//     messageWindow.advertiseMainWindow(mainWindow);   // once it was first shown

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace vexo {

class HostMessageWindow {
public:
    static constexpr const wchar_t *hostWindowClassName = L"VexoHostWindow";
    static constexpr const wchar_t *mainWindowProperty = L"VexoMainWindow";

    // A result for the message, or nothing to leave it to DefWindowProcW.
    using MessageHandler = std::function<std::optional<LRESULT>(UINT message, WPARAM, LPARAM)>;

    HostMessageWindow() = default;
    ~HostMessageWindow();
    HostMessageWindow(const HostMessageWindow &) = delete;
    HostMessageWindow &operator=(const HostMessageWindow &) = delete;

    // Registers the class (once per process) and creates the window; false when either fails.
    bool create(const std::wstring &title, MessageHandler handler = {});
    HWND handle() const { return window_; }

    // Later starts raise `mainWindow`.
    bool advertiseMainWindow(HWND mainWindow);

private:
    static LRESULT CALLBACK procedure(HWND, UINT, WPARAM, LPARAM);

    HWND window_ = nullptr;
    MessageHandler handler_;
};

}  // namespace vexo
