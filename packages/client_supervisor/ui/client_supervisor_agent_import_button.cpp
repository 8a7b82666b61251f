#include "client_supervisor/ui/client_supervisor_agent_import_button.h"

#include <QPainter>

#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

ClientSupervisorAgentImportButton::ClientSupervisorAgentImportButton(Props props, QWidget *parent)
    : QAbstractButton(parent), props_(std::move(props)) {
    setFixedSize(style_.size, style_.size);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (props_.busy) return;
        const auto onPressed = props_.onPressed;
        invokeCallback(onPressed);
    });
    applyProps();
}

void ClientSupervisorAgentImportButton::setProps(Props props) {
    props_ = std::move(props);
    applyProps();
}

void ClientSupervisorAgentImportButton::applyProps() {
    setObjectName(props_.key);
    setToolTip(props_.tooltip);
    setAccessibleName(props_.tooltip);
    setEnabled(!props_.busy && static_cast<bool>(props_.onPressed));
    if (props_.busy && ring_ == nullptr) {
        ring_ = new VexoProgressRing({.size = style_.ringSize, .stroke = style_.ringStroke}, this);
        ring_->setAttribute(Qt::WA_TransparentForMouseEvents);
        ring_->setGeometry((style_.size - style_.ringSize) / 2, (style_.size - style_.ringSize) / 2,
                           style_.ringSize, style_.ringSize);
        ring_->show();
    } else if (!props_.busy && ring_ != nullptr) {
        delete ring_;
        ring_ = nullptr;
    }
    update();
}

bool ClientSupervisorAgentImportButton::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    switch (event->type()) {
        case QEvent::Enter:
            hovered_ = true;
            update();
            break;
        case QEvent::Leave:
            hovered_ = false;
            update();
            break;
        case QEvent::EnabledChange:
            update();
            break;
        default:
            break;
    }
    return QAbstractButton::event(event);
}

void ClientSupervisorAgentImportButton::paintEvent(QPaintEvent *) {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double half = style_.borderWidth / 2.0;
    const QColor fill =
        isDown() ? colors.borderStrong : (hovered_ && isEnabled() ? colors.surfaceHover : colors.surface);
    painter.setBrush(fill);
    painter.setPen(QPen(hasFocus() ? colors.accent : colors.borderStrong, style_.borderWidth));
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), style_.radius, style_.radius);
    if (ring_ != nullptr) return;
    VexoIcon::paint(painter, QRectF(rect()), VexoIcon::importExport, style_.iconSize,
                    isEnabled() ? colors.textPrimary : colors.textDisabled);
}

}  // namespace vexo
