// The Windows side of DesktopSingleInstance: the mutex and hand-over of runner/win32, and the
// message window that advertises the Qt main window's handle once that window was first shown.
// Built only by a Windows Qt build.

#include <QEvent>
#include <QPointer>

#include "runner/host/desktop_single_instance.h"
#include "runner/win32/host_message_window.h"
#include "runner/win32/single_instance_guard.h"
#include "runner/win32/single_instance_name.h"

namespace vexo {

struct DesktopSingleInstance::State : QObject {
    SingleInstanceGuard guard;
    bool guarded = false;
    HostMessageWindow messageWindow;
    QPointer<QWidget> window;

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == window && event->type() == QEvent::Show) advertise();
        return false;
    }

    void advertise() {
        if (!window || messageWindow.handle() != nullptr) return;
        // The title is this installation's mutex name, by which its later starts find it.
        if (!messageWindow.create(guard.mutexName())) return;
        messageWindow.advertiseMainWindow(reinterpret_cast<HWND>(window->winId()));
    }
};

DesktopSingleInstance::DesktopSingleInstance() : state_(std::make_unique<State>()) {}

DesktopSingleInstance::~DesktopSingleInstance() = default;

bool DesktopSingleInstance::handOver() {
    if (state_->guard.handOver()) return true;
    state_->guarded = state_->guard.holdsMutex();
    return false;
}

bool DesktopSingleInstance::guarded() const {
    return state_->guarded;
}

void DesktopSingleInstance::advertiseOnceShown(QWidget *window, std::function<void()>) {
    if (state_->window) return;
    state_->window = window;
    if (window->isVisible()) {
        state_->advertise();
    } else {
        window->installEventFilter(state_.get());
    }
}

void DesktopSingleInstance::bringToFront(QWidget *window) {
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

QString DesktopSingleInstance::keyOf(const QString &canonicalExecutablePath) {
    return QString::fromStdWString(buildSingleInstanceMutexName(canonicalExecutablePath.toStdWString()));
}

}  // namespace vexo
