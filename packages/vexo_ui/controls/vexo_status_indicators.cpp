#include "vexo_ui/controls/vexo_status_indicators.h"

#include <QPainter>
#include <cmath>

#include "vexo_ui/controls/vexo_operator_status_catalog.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

namespace {

void paintDisc(QWidget *widget, const QColor &color) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(widget->rect()));
}

}  // namespace

VexoOperatorStatusIndicator::VexoOperatorStatusIndicator(Props props, QWidget *parent)
    : QWidget(parent), props_(props) {
    applyProps();
}

void VexoOperatorStatusIndicator::setProps(Props props) {
    if (props == props_) return;
    const bool resized = props.size != props_.size;
    props_ = props;
    applyProps();
    if (resized) updateGeometry();
    update();
}

void VexoOperatorStatusIndicator::applyProps() {
    const int side = static_cast<int>(std::ceil(props_.size));
    setFixedSize(side, side);
    setToolTip(props_.withTooltip ? VexoOperatorStatusCatalog::labelOf(props_.status) : QString());
}

bool VexoOperatorStatusIndicator::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void VexoOperatorStatusIndicator::paintEvent(QPaintEvent *) {
    const QColor color = VexoOperatorStatusCatalog::colorOf(props_.status, theme_.data());
    const int size = static_cast<int>(std::lround(props_.size));
    const QRectF box(0, 0, props_.size, props_.size);
    QPainter painter(this);
    switch (props_.status) {
        case OperatorWorkStatus::blocked:
            VexoIcon::paint(painter, box, VexoIcon::filledCircle, size, style_.glyphContrast);
            VexoIcon::paint(painter, box, VexoIcon::blocked, size, color);
            break;
        case OperatorWorkStatus::onCall:
            VexoIcon::paint(painter, box, VexoIcon::filledCircle, size, color);
            VexoIcon::paint(painter, box, VexoIcon::callFilled,
                            static_cast<int>(std::lround(props_.size * style_.callGlyphScale)),
                            style_.glyphContrast);
            break;
        default:
            VexoIcon::paint(painter, box, VexoIcon::filledCircle, size, color);
            break;
    }
}

class VexoLayeredStatusIndicator::Inner : public QWidget {
public:
    explicit Inner(VexoLayeredStatusIndicator *owner) : QWidget(owner), owner_(owner) {
        setObjectName(QStringLiteral("vexo-user-status-layered-indicator-inner"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override { paintDisc(this, owner_->props_.innerColor); }

private:
    VexoLayeredStatusIndicator *owner_;
};

VexoLayeredStatusIndicator::VexoLayeredStatusIndicator(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(QStringLiteral("vexo-user-status-layered-indicator"));
    setFixedSize(style_.layeredSize, style_.layeredSize);
    inner_ = new Inner(this);
    const int offset = (style_.layeredSize - style_.layeredInnerSize) / 2;
    inner_->setGeometry(offset, offset, style_.layeredInnerSize, style_.layeredInnerSize);
}

void VexoLayeredStatusIndicator::setProps(Props props) {
    if (props == props_) return;
    props_ = std::move(props);
    update();
    inner_->update();
}

void VexoLayeredStatusIndicator::paintEvent(QPaintEvent *) {
    paintDisc(this, props_.outerColor);
}

VexoStatusDot::VexoStatusDot(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setFixedSize(style_.dotSize, style_.dotSize);
    setToolTip(props_.tooltip);
}

void VexoStatusDot::setProps(Props props) {
    if (props == props_) return;
    props_ = std::move(props);
    setToolTip(props_.tooltip);
    update();
}

void VexoStatusDot::paintEvent(QPaintEvent *) {
    if (props_.color) paintDisc(this, *props_.color);
}

}  // namespace vexo
