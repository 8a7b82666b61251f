#include "apps/ui_gallery/gallery_events.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QMouseEvent>

namespace vexo::gallery {

void hover(QWidget *widget) {
    const QPointF centre = QRectF(widget->rect()).center();
    widget->setAttribute(Qt::WA_UnderMouse);
    QEnterEvent enter(centre, widget->mapTo(widget->window(), centre), widget->mapToGlobal(centre));
    QCoreApplication::sendEvent(widget, &enter);
    QMouseEvent move(QEvent::MouseMove, centre, widget->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

void pressWithoutRelease(QWidget *widget) {
    hover(widget);
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

void focus(QWidget *widget) {
    widget->setFocus(Qt::TabFocusReason);
    // Off screen the window is never active, so the focus-in that a user's Tab gives is sent here,
    // to the widget that takes the focus for this one.
    QWidget *target = widget;
    while (target->focusProxy() != nullptr) target = target->focusProxy();
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(target, &in);
}

}  // namespace vexo::gallery
