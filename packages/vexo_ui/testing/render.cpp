#include "vexo_ui/testing/render.h"

#include <QApplication>
#include <QLayout>

namespace vexo::testing {

QImage renderWidget(QWidget *widget) {
    widget->ensurePolished();
    if (QLayout *layout = widget->layout()) layout->activate();
    if (!widget->testAttribute(Qt::WA_Resized)) widget->resize(widget->sizeHint().expandedTo(QSize(1, 1)));
    // Show it off screen so that layouts settle and children get their geometry, as on screen.
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    QApplication::sendPostedEvents();
    if (QLayout *layout = widget->layout()) layout->activate();
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    image.fill(0);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

QColor pixelAt(const QImage &image, QPoint point) {
    return QColor::fromRgba(image.pixel(point));
}

QPoint centreIn(const QWidget *child, const QWidget *ancestor) {
    return child->mapTo(ancestor, child->rect().center());
}

}  // namespace vexo::testing
