#include "vexo_ui/testing/pointer.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

namespace vexo::testing {

void dragFromCentre(QWidget *widget, QPointF delta) {
    const QPoint from = widget->rect().center();
    const QPointF to = QPointF(from) + delta;
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to.toPoint());
}

}  // namespace vexo::testing
