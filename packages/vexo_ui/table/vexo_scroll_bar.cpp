#include "vexo_ui/table/vexo_scroll_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace vexo {

VexoScrollBar::VexoScrollBar(Props props, QWidget *parent) : QWidget(parent), props_(props) {
    setAttribute(Qt::WA_Hover);
    setObjectName(props_.key);
    listen();
}

VexoScrollBar::~VexoScrollBar() = default;

void VexoScrollBar::setProps(Props props) {
    if (props == props_) return;
    const bool relisten = props.controller != props_.controller;
    props_ = props;
    setObjectName(props_.key);
    if (relisten) {
        lifetime_.end();
        dragging_ = false;
        listen();
    }
    updateGeometry();
    update();
}

void VexoScrollBar::listen() {
    if (props_.controller == nullptr) return;
    props_.controller->changes().listen(lifetime_, [this](const VexoScrollPosition &) { update(); });
}

QSize VexoScrollBar::sizeHint() const {
    return props_.orientation == Qt::Vertical ? QSize(style_.thickness, 0) : QSize(0, style_.thickness);
}

int VexoScrollBar::trackLength() const {
    return props_.orientation == Qt::Vertical ? height() : width();
}

int VexoScrollBar::along(QPointF point) const {
    return static_cast<int>(std::lround(props_.orientation == Qt::Vertical ? point.y() : point.x()));
}

QRect VexoScrollBar::thumbRect() const {
    const VexoScrollController *controller = props_.controller;
    if (controller == nullptr || controller->maxOffset() <= 0 || controller->contentExtent() <= 0) return {};
    const int track = trackLength();
    const double visible = controller->viewportExtent() / controller->contentExtent();
    const int length =
        std::min(track, std::max(style_.minThumbLength, static_cast<int>(std::lround(track * visible))));
    const int start =
        static_cast<int>(std::lround((track - length) * controller->offset() / controller->maxOffset()));
    return props_.orientation == Qt::Vertical ? QRect(0, start, width(), length)
                                              : QRect(start, 0, length, height());
}

bool VexoScrollBar::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void VexoScrollBar::paintEvent(QPaintEvent *) {
    const QRect thumb = thumbRect();
    if (thumb.isEmpty()) return;
    const VexoColorScheme &colors = theme_.data().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dragging_ || hovered_ ? colors.textMuted : colors.borderStrong);
    painter.drawRoundedRect(QRectF(thumb), style_.radius, style_.radius);
}

void VexoScrollBar::mousePressEvent(QMouseEvent *event) {
    VexoScrollController *controller = props_.controller;
    const QRect thumb = thumbRect();
    if (event->button() != Qt::LeftButton || controller == nullptr || thumb.isEmpty()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int at = along(event->position());
    const int thumbStart = props_.orientation == Qt::Vertical ? thumb.top() : thumb.left();
    const int thumbLength = props_.orientation == Qt::Vertical ? thumb.height() : thumb.width();
    if (at >= thumbStart && at < thumbStart + thumbLength) {
        dragging_ = true;
        dragGrab_ = at - thumbStart;
        update();
    } else {
        const double page = controller->viewportExtent();
        controller->scrollBy(at < thumbStart ? -page : page);
    }
    event->accept();
}

void VexoScrollBar::mouseMoveEvent(QMouseEvent *event) {
    VexoScrollController *controller = props_.controller;
    if (!dragging_ || controller == nullptr) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QRect thumb = thumbRect();
    const int thumbLength = props_.orientation == Qt::Vertical ? thumb.height() : thumb.width();
    const int free = trackLength() - thumbLength;
    if (free > 0) {
        const double fraction = std::clamp(double(along(event->position()) - dragGrab_) / free, 0.0, 1.0);
        controller->jumpTo(fraction * controller->maxOffset());
    }
    event->accept();
}

void VexoScrollBar::mouseReleaseEvent(QMouseEvent *event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        update();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void VexoScrollBar::wheelEvent(QWheelEvent *event) {
    VexoScrollController *controller = props_.controller;
    if (controller == nullptr) {
        event->ignore();
        return;
    }
    const QPoint delta = event->angleDelta();
    const int notches =
        props_.orientation == Qt::Vertical ? delta.y() : (delta.x() != 0 ? delta.x() : delta.y());
    controller->scrollBy(-notches / 120.0 * props_.wheelStep);
    event->accept();
}

void VexoScrollBar::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void VexoScrollBar::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

}  // namespace vexo
