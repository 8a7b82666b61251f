#include "runner/host/host_window_state.h"

#include <QApplication>

namespace vexo {

QString hostWindowVisibility(const QWidget *window) {
    if (!window || !window->isVisible() || window->isMinimized()) return QStringLiteral("minimized");
    if (QApplication::activeWindow() == window) return QStringLiteral("foreground");
    return QStringLiteral("background");
}

// The window manager draws the title bar here: there is nothing to follow.
struct TitleBarThemeHook::State {};

TitleBarThemeHook::TitleBarThemeHook(QWidget *) {}

TitleBarThemeHook::~TitleBarThemeHook() = default;

}  // namespace vexo
