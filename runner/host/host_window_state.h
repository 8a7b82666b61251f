#pragma once

// How visible the main window is and the title bar's theme, over the system's window:
//   - hostWindowVisibility: "minimized" without a window, while it is hidden or minimised (also
//     before it was first shown), "foreground" while it is the system's foreground window (Linux:
//     the application's active window), "background" otherwise, also when another window of the
//     program, a file dialog, is in front. Windows: windowVisibility of runner/win32.
//   - TitleBarThemeHook: on Windows the title bar follows the app mode (applyTitleBarTheme of
//     runner/win32), from before the window is first shown and again whenever Windows says the mode
//     or the colours changed. On Linux the window manager draws the title bar, and the hook does
//     nothing.
// UI thread only.
//
//     TitleBarThemeHook titleBar(&window);   // before window.show()

#include <QString>
#include <QWidget>
#include <memory>

namespace vexo {

QString hostWindowVisibility(const QWidget *window);

class TitleBarThemeHook {
public:
    explicit TitleBarThemeHook(QWidget *window);
    ~TitleBarThemeHook();
    TitleBarThemeHook(const TitleBarThemeHook &) = delete;
    TitleBarThemeHook &operator=(const TitleBarThemeHook &) = delete;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vexo
