#include "vexo_ui/controls/vexo_toggle_switch.h"

#include <QPainter>
#include <QPointer>

#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {

VexoToggleSwitch::VexoToggleSwitch(Props props, QWidget *parent)
    : QAbstractButton(parent), props_(std::move(props)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!props_.enabled) return;
        invokeCallback(props_.onChanged, !props_.checked);
    });
    applyProps();
}

void VexoToggleSwitch::setProps(Props props) {
    const bool same = props.checked == props_.checked && props.enabled == props_.enabled &&
                      props.accessibleName == props_.accessibleName && props.tooltip == props_.tooltip &&
                      props.key == props_.key;
    props_ = std::move(props);
    if (!same) applyProps();
}

void VexoToggleSwitch::applyProps() {
    setObjectName(props_.key);
    setChecked(props_.checked);
    setEnabled(props_.enabled);
    setFocusPolicy(props_.enabled ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleName(props_.accessibleName);
    setToolTip(props_.tooltip);
    update();
}

QSize VexoToggleSwitch::sizeHint() const {
    return {style_.trackWidth, style_.trackHeight};
}

bool VexoToggleSwitch::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QAbstractButton::event(event);
}

void VexoToggleSwitch::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void VexoToggleSwitch::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void VexoToggleSwitch::paintEvent(QPaintEvent *) {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!props_.enabled) painter.setOpacity(style_.disabledOpacity);
    const QRectF track(QPointF((width() - style_.trackWidth) / 2.0, (height() - style_.trackHeight) / 2.0),
                       QSizeF(style_.trackWidth, style_.trackHeight));
    const qreal radius = track.height() / 2;
    QColor fill = props_.checked ? colors.accent : colors.surfaceSunken;
    if (props_.enabled && (isDown() || hovered_))
        fill = props_.checked ? colors.accentHover : colors.surfaceHover;
    painter.setPen(props_.checked ? Qt::NoPen : QPen(colors.borderStrong, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    const qreal thumb = track.height() - 2 * style_.thumbInset;
    const qreal x =
        props_.checked ? track.right() - style_.thumbInset - thumb : track.left() + style_.thumbInset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(props_.checked ? colors.onAccent : colors.textSecondary);
    painter.drawEllipse(QRectF(x, track.top() + style_.thumbInset, thumb, thumb));

    if (hasFocus()) {
        painter.setPen(QPen(colors.accent, style_.focusRingWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
}

}  // namespace vexo
