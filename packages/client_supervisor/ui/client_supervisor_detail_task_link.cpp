#include "client_supervisor/ui/client_supervisor_detail_task_link.h"

#include <QPainter>
#include <cmath>

#include "vexo_ui/controls/vexo_text_lines.h"
#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {

ClientSupervisorDetailTaskLink::ClientSupervisorDetailTaskLink(Props props, QWidget *parent)
    : QAbstractButton(parent), props_(std::move(props)) {
    setFixedHeight(style_.height);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        const auto onPressed = props_.onPressed;
        invokeCallback(onPressed);
    });
    applyProps();
}

void ClientSupervisorDetailTaskLink::setProps(Props props) {
    props_ = std::move(props);
    applyProps();
}

void ClientSupervisorDetailTaskLink::applyProps() {
    setObjectName(props_.key);
    setText(props_.label);
    setAccessibleName(props_.label);
    setEnabled(static_cast<bool>(props_.onPressed));
    updateGeometry();
    update();
}

QFont ClientSupervisorDetailTaskLink::labelFont() const {
    VexoTextStyle style = theme_.data().toolkitTheme().typography().body;
    style.pixelSize = style_.labelSize;
    QFont font = style.font();
    font.setUnderline(true);
    return font;
}

QColor ClientSupervisorDetailTaskLink::labelColor() const {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    if (!isEnabled()) return colors.textDisabled;
    return underMouse() || isDown() ? colors.accentHover : colors.accent;
}

QSize ClientSupervisorDetailTaskLink::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(props_.label))) + 2 * style_.horizontalInset,
            style_.height};
}

QSize ClientSupervisorDetailTaskLink::minimumSizeHint() const {
    return {2 * style_.horizontalInset, style_.height};
}

bool ClientSupervisorDetailTaskLink::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        updateGeometry();
        update();
    }
    switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::EnabledChange:
            update();
            break;
        default:
            break;
    }
    return QAbstractButton::event(event);
}

void ClientSupervisorDetailTaskLink::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QFont font = labelFont();
    const QRect box = rect().adjusted(style_.horizontalInset, 0, -style_.horizontalInset, 0);
    const int fitting = std::max(1, static_cast<int>(box.height() / std::ceil(QFontMetricsF(font).height())));
    painter.setPen(labelColor());
    const Qt::Alignment align = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    vexoDrawTextLines(painter, box, props_.label, font, std::min(style_.labelMaxLines, fitting), align);
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme_.data().colorScheme().accent, 1, Qt::DotLine));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

}  // namespace vexo
