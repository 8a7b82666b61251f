#include "platform/os/keyboard_lock_state.h"

#include <QGuiApplication>

// The window system's headers come last: X11's macros (None, Bool, KeyPress) clash with Qt's names.
#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_LINUX)
#include <X11/XKBlib.h>
#endif

namespace vexo {

bool SystemKeyboardLockState::scrollLockOn() const {
#if defined(Q_OS_WIN)
    return (GetKeyState(VK_SCROLL) & 1) != 0;
#elif defined(Q_OS_LINUX)
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display) return false;
    // Only an existing atom: a server without the indicator has none to read.
    const Atom indicator = XInternAtom(display, "Scroll Lock", True);
    if (indicator == None) return false;
    Bool on = False;
    if (!XkbGetNamedIndicator(display, indicator, nullptr, &on, nullptr, nullptr)) return false;
    return on != False;
#else
    return false;
#endif
}

}  // namespace vexo
