#include "vexo_ui/controls/vexo_glyph.h"

#include <QPainter>

namespace vexo {

VexoGlyph::VexoGlyph(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    setFixedSize(props_.size, props_.size);
}

void VexoGlyph::setProps(Props props) {
    if (props == props_) return;
    props_ = std::move(props);
    setObjectName(props_.key);
    setFixedSize(props_.size, props_.size);
    update();
}

bool VexoGlyph::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void VexoGlyph::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QColor color = props_.color.value_or(theme_.data().colorScheme().textPrimary);
    VexoIcon::paint(painter, QRectF(rect()), props_.glyph, props_.size, color);
}

}  // namespace vexo
