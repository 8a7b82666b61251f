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

bool ClientInactivityGuard::eventFilter(QObject *watched, QEvent *event) {
    const auto *widget = qobject_cast<const QWidget *>(watched);
    if (widget == nullptr || (widget != this && !isAncestorOf(widget))) return false;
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
