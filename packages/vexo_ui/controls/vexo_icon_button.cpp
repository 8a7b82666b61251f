#include "vexo_ui/controls/vexo_icon_button.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {

VexoIconButton::VexoIconButton(Props props, QWidget *parent)
    : QAbstractButton(parent), props_(std::move(props)) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { pressed(); });
    applyProps(nullptr);
}

void VexoIconButton::setProps(Props props) {
    const Props previous = std::exchange(props_, std::move(props));
    applyProps(&previous);
}

void VexoIconButton::applyProps(const Props *previous) {
    setObjectName(props_.key);
    setToolTip(props_.tooltip);
    setAccessibleName(props_.tooltip);
    setEnabled(static_cast<bool>(props_.onPressed));
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const int side = props_.size.value_or(style_.defaultSize);
    setFixedSize(side, side);
    if (previous != nullptr && previous->icon != nullptr && previous->icon != props_.icon) {
        previous->icon->deleteLater();
    }
    if (props_.icon != nullptr) {
        props_.icon->setParent(this);
        props_.icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        const QSize hint = props_.icon->sizeHint();
        props_.icon->setGeometry((side - hint.width()) / 2, (side - hint.height()) / 2, hint.width(),
                                 hint.height());
        props_.icon->show();
    }
    update();
}

void VexoIconButton::pressed() {
    const auto onPressed = props_.onPressed;
    invokeCallback(onPressed);
}

QColor VexoIconButton::background() const {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    if (!isEnabled()) return style_.restBackground;
    if (isDown()) return colors.borderStrong;
    if (props_.selected) return colors.accentSoft;
    if (hovered_) return colors.surfaceHover;
    return style_.restBackground;
}

QColor VexoIconButton::iconColor() const {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    if (!isEnabled()) return colors.textDisabled;
    if (props_.selected) return colors.accent;
    return props_.color.value_or(colors.textSecondary);
}

QSize VexoIconButton::sizeHint() const {
    const int side = props_.size.value_or(style_.defaultSize);
    return {side, side};
}

bool VexoIconButton::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QAbstractButton::event(event);
}

void VexoIconButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), style_.radius, style_.radius);
    painter.fillPath(shape, background());
    if (props_.icon == nullptr)
        VexoIcon::paint(painter, QRectF(rect()), props_.glyph, props_.iconSize, iconColor());
}

void VexoIconButton::keyPressEvent(QKeyEvent *event) {
    if (detail::isActivationKey(event) && isEnabled() && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void VexoIconButton::focusInEvent(QFocusEvent *event) {
    QAbstractButton::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        showFocusRing(true);
}

void VexoIconButton::focusOutEvent(QFocusEvent *event) {
    QAbstractButton::focusOutEvent(event);
    showFocusRing(false);
}

void VexoIconButton::showFocusRing(bool shown) {
    detail::setFocusRing(this, theme_.data(), style_.radius, shown);
}

void VexoIconButton::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void VexoIconButton::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

VexoIconButton::Props VexoCloseButton::iconProps(Props props) {
    return {.glyph = VexoIcon::close,
            .iconSize = 12,
            .tooltip = std::move(props.tooltip),
            .onPressed = std::move(props.onPressed),
            .color = props.color,
            .size = 28,
            .selected = false,
            .key = std::move(props.key)};
}

VexoCloseButton::VexoCloseButton(Props props, QWidget *parent)
    : VexoIconButton(iconProps(std::move(props)), parent) {}

void VexoCloseButton::setProps(Props props) {
    VexoIconButton::setProps(iconProps(std::move(props)));
}

}  // namespace vexo
