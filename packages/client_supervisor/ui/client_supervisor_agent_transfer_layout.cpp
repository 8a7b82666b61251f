#include "client_supervisor/ui/client_supervisor_agent_transfer_layout.h"

#include <algorithm>

namespace vexo {

ClientSupervisorAgentTransferLayout::ClientSupervisorAgentTransferLayout(Props props, QWidget *parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setProps(std::move(props));
}

void ClientSupervisorAgentTransferLayout::setProps(Props props) {
    const Props previous = std::exchange(props_, std::move(props));
    setObjectName(props_.key);
    adopt(props_.first, previous.first == props_.second ? nullptr : previous.first);
    adopt(props_.second, previous.second == props_.first ? nullptr : previous.second);
    updateGeometry();
    place();
}

void ClientSupervisorAgentTransferLayout::adopt(QWidget *panel, QWidget *previous) {
    if (previous != nullptr && previous != panel) previous->deleteLater();
    if (panel == nullptr) return;
    if (panel->parentWidget() != this) panel->setParent(this);
    panel->show();
}

bool ClientSupervisorAgentTransferLayout::sideBySide(std::optional<int> width) {
    return !width || *width >= ClientSupervisorAgentTransferStyle{}.sideBySideWidth;
}

QSize ClientSupervisorAgentTransferLayout::sizeHint() const {
    QSize first = props_.first ? props_.first->sizeHint() : QSize(0, 0);
    QSize second = props_.second ? props_.second->sizeHint() : QSize(0, 0);
    return {std::max(style_.sideBySideWidth, first.width() + style_.gap + second.width()),
            std::max(first.height(), second.height())};
}

QSize ClientSupervisorAgentTransferLayout::minimumSizeHint() const {
    return {0, 0};
}

void ClientSupervisorAgentTransferLayout::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void ClientSupervisorAgentTransferLayout::place() {
    const int gap = style_.gap;
    QRect first;
    QRect second;
    if (isSideBySide()) {
        const int half = std::max(0, (width() - gap) / 2);
        first = QRect(0, 0, half, height());
        second = QRect(half + gap, 0, std::max(0, width() - half - gap), height());
        if (layoutDirection() == Qt::RightToLeft) {
            first.moveLeft(width() - first.width());
            second.moveLeft(0);
        }
    } else {
        const int half = std::max(0, (height() - gap) / 2);
        first = QRect(0, 0, width(), half);
        second = QRect(0, half + gap, width(), std::max(0, height() - half - gap));
    }
    if (props_.first) props_.first->setGeometry(first);
    if (props_.second) props_.second->setGeometry(second);
}

}  // namespace vexo
