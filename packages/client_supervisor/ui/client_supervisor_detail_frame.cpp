#include "client_supervisor/ui/client_supervisor_detail_frame.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace vexo {

DetailFrameBorder::DetailFrameBorder(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("client-supervisor-detail-frame-border"));
}

void DetailFrameBorder::setProps(Props props) {
    if (props == props_) return;
    props_ = std::move(props);
    requestRepaint();
}

void DetailFrameBorder::requestRepaint() {
    ++repaintRequests_;
    update();
}

QPainterPath DetailFrameBorder::strokeClip(QSizeF size, double gapWidth, double gapEndOffset,
                                           Qt::LayoutDirection direction) {
    QPainterPath area;
    area.addRect(QRectF(QPointF(0, 0), size));
    if (gapWidth <= 0) return area;
    const double x = direction == Qt::RightToLeft ? gapEndOffset : size.width() - gapEndOffset - gapWidth;
    QPainterPath gap;
    gap.addRect(QRectF(x, 0, gapWidth, 1));
    return area.subtracted(gap);
}

void DetailFrameBorder::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LayoutDirectionChange) requestRepaint();
    QWidget::changeEvent(event);
}

void DetailFrameBorder::paintEvent(QPaintEvent *) {
    if (width() <= 0 || height() <= 0) return;
    const QRectF frame(rect());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The page shows outside the rounded corners, over whatever of the body reaches into them.
    QPainterPath outside;
    outside.addRect(frame);
    QPainterPath rounded;
    rounded.addRoundedRect(frame, style_.radius, style_.radius);
    painter.fillPath(outside.subtracted(rounded), props_.outside);

    if (props_.gapWidth > 0)
        painter.setClipPath(
            strokeClip(frame.size(), props_.gapWidth, props_.gapEndOffset, layoutDirection()));
    const double half = style_.borderWidth / 2.0;
    painter.setPen(QPen(props_.color, style_.borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame.adjusted(half, half, -half, -half), style_.radius - half,
                            style_.radius - half);
}

// The body's ground: the surface colour under the page's child.
class ClientSupervisorDetailFrame::Body : public QWidget {
public:
    Body() {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
    }
    void setChild(QWidget *child) {
        if (child == child_) return;
        if (child_ != nullptr) child_->deleteLater();
        child_ = child;
        if (child_ != nullptr) layout_->addWidget(child_);
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), theme_.data().colorScheme().surface);
    }

private:
    VexoThemeCache theme_{this};
    QVBoxLayout *layout_;
    QWidget *child_ = nullptr;
};

ClientSupervisorDetailFrame::ClientSupervisorDetailFrame(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(style_.bodyInsets);
    body_ = new Body;
    body_->setObjectName(QStringLiteral("client-supervisor-detail-frame-body"));
    layout->addWidget(body_);
    border_ = new DetailFrameBorder({}, this);
    applyProps(nullptr);
}

QWidget *ClientSupervisorDetailFrame::body() const {
    return body_;
}

void ClientSupervisorDetailFrame::setProps(Props props) {
    const Props previous = std::exchange(props_, std::move(props));
    applyProps(&previous);
}

void ClientSupervisorDetailFrame::applyProps(const Props *) {
    setObjectName(props_.key);
    body_->setChild(props_.child);
    syncBorder();
}

void ClientSupervisorDetailFrame::syncBorder() {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    border_->setProps({.color = colors.border,
                       .outside = colors.background,
                       .gapWidth = props_.gapWidth,
                       .gapEndOffset = props_.gapEndOffset});
    border_->setGeometry(rect());
    border_->raise();
}

bool ClientSupervisorDetailFrame::event(QEvent *event) {
    if (theme_.refreshOn(event)) syncBorder();
    return QWidget::event(event);
}

void ClientSupervisorDetailFrame::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    border_->setGeometry(rect());
    border_->raise();
}

}  // namespace vexo
