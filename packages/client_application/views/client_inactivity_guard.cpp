#include "client_application/views/client_inactivity_guard.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace vexo {

ClientInactivityGuard::ClientInactivityGuard(ClientInactivityController &controller, QWidget *child,
                                             QWidget *parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("client-inactivity-guard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child != nullptr) layout->addWidget(child);
    qApp->installEventFilter(this);
}

ClientInactivityGuard::~ClientInactivityGuard() {
    qApp->removeEventFilter(this);
}

bool ClientInactivityGuard::watches(const QWidget *widget) const {
    // Dialogs and overlays of the guarded window are its windows too: a window counts when the
    // guard's window is among its parents, across window boundaries.
    const QWidget *guarded = window();
    for (const QWidget *at = widget; at != nullptr; at = at->parentWidget()) {
        at = at->window();
        if (at == guarded) return true;
    }
    return false;
}

bool ClientInactivityGuard::eventFilter(QObject *watched, QEvent *event) {
    const auto *widget = qobject_cast<const QWidget *>(watched);
    if (widget == nullptr || !watches(widget)) return false;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            controller_.reportActivity(true);
            break;
        case QEvent::MouseMove:
        case QEvent::HoverMove:
        case QEvent::HoverEnter:
            controller_.reportActivity();
            break;
        default:
            break;
    }
    return false;
}

}  // namespace vexo
