#include "vexo_calling_widget/call_action_icon_button.h"

#include <QPainter>
#include <QPainterPath>

#include "vexo_calling_widget/hover_zoom_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"

namespace vexo {

class CallActionIconButton::Square : public QWidget {
public:
    Square(CallActionIconButton *owner, int size) : owner_(owner) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), owner_->style_.radius, owner_->style_.radius);
        painter.fillPath(shape, owner_->fillColor());
    }

private:
    CallActionIconButton *owner_;
};

CallActionIconButton::CallActionIconButton(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    square_ = new Square(this, style_.size);
    button_ = new VexoIconButton({.size = style_.size}, square_);
    zoom_ = new HoverZoomButton({.child = square_}, this);
    zoom_->setGeometry(0, 0, style_.size, style_.size);
    setFixedSize(style_.size, style_.size);
    applyProps();
}

void CallActionIconButton::setProps(Props props) {
    props_ = std::move(props);
    applyProps();
}

QColor CallActionIconButton::fillColor() const {
    return props_.action ? props_.fill : theme_.data().colorScheme().surfaceSunken;
}

QColor CallActionIconButton::iconColor() const {
    return props_.action ? style_.enabledIcon : theme_.data().colorScheme().textDisabled;
}

void CallActionIconButton::applyProps() {
    const bool enabled = static_cast<bool>(props_.action);
    button_->setProps({.glyph = props_.glyph,
                       .iconSize = style_.iconSize,
                       .tooltip = props_.tooltip,
                       .onPressed = props_.action,
                       .color = iconColor(),
                       .size = style_.size,
                       .key = props_.key});
    zoom_->setProps({.child = square_, .enabled = enabled});
    square_->update();
}

bool CallActionIconButton::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyProps();
    return QWidget::event(event);
}

}  // namespace vexo
