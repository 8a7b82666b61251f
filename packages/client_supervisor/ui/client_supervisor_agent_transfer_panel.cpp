#include "client_supervisor/ui/client_supervisor_agent_transfer_panel.h"

#include <QPainter>
#include <QVBoxLayout>

#include "client_supervisor/ui/client_supervisor_agent_transfer_header.h"

namespace vexo {

ClientSupervisorAgentTransferPanel::ClientSupervisorAgentTransferPanel(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    column_ = new QVBoxLayout(this);
    const int line = style_.borderWidth;
    column_->setContentsMargins(line, line, line, 0);
    column_->setSpacing(0);
    applyProps(nullptr);
}

void ClientSupervisorAgentTransferPanel::setProps(Props props) {
    const Props previous = std::exchange(props_, std::move(props));
    applyProps(&previous);
}

void ClientSupervisorAgentTransferPanel::applyProps(const Props *previous) {
    setObjectName(props_.key);
    while (QLayoutItem *item = column_->takeAt(0)) delete item;
    if (previous != nullptr) {
        if (previous->header != nullptr && previous->header != props_.header) previous->header->deleteLater();
        if (previous->body != nullptr && previous->body != props_.body) previous->body->deleteLater();
    }
    if (props_.header != nullptr) column_->addWidget(props_.header);
    if (props_.body != nullptr) {
        column_->addWidget(props_.body, 1);
    } else {
        column_->addStretch(1);
    }
    update();
}

QColor ClientSupervisorAgentTransferPanel::groundColor() const {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    return props_.highlighted ? colors.accentSoft : colors.surface;
}

QColor ClientSupervisorAgentTransferPanel::borderColor() const {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    return props_.highlighted ? colors.accent : colors.border;
}

bool ClientSupervisorAgentTransferPanel::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void ClientSupervisorAgentTransferPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), groundColor());
    const int line = style_.borderWidth;
    const QColor border = borderColor();
    painter.fillRect(QRect(0, 0, width(), line), border);
    painter.fillRect(QRect(0, 0, line, height()), border);
    painter.fillRect(QRect(width() - line, 0, line, height()), border);
}

}  // namespace vexo
