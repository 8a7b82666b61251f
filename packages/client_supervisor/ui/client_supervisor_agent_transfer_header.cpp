#include "client_supervisor/ui/client_supervisor_agent_transfer_header.h"

#include <QHBoxLayout>
#include <QPainter>

#include "client_supervisor/ui/client_supervisor_text_block.h"

namespace vexo {

ClientSupervisorAgentTransferHeader::ClientSupervisorAgentTransferHeader(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setFixedHeight(style_.headerHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(style_.horizontalInset, 0, style_.horizontalInset, 0);
    row_->setSpacing(style_.countGap);
    title_ = new ClientSupervisorTextBlock({});
    applyProps(nullptr);
}

void ClientSupervisorAgentTransferHeader::setProps(Props props) {
    const Props previous = std::exchange(props_, std::move(props));
    applyProps(&previous);
}

void ClientSupervisorAgentTransferHeader::applyProps(const Props *previous) {
    setObjectName(props_.key);
    title_->setProps({.text = props_.title,
                      .size = style_.textSize,
                      .weight = style_.titleWeight,
                      .color = &VexoColorScheme::textPrimary,
                      .maxLines = style_.titleMaxLines});
    while (QLayoutItem *item = row_->takeAt(0)) delete item;
    if (previous != nullptr && previous->trailing != nullptr && previous->trailing != props_.trailing)
        previous->trailing->deleteLater();
    row_->addWidget(title_, 1);
    if (props_.trailing != nullptr) row_->addWidget(props_.trailing, 0, Qt::AlignVCenter);
}

bool ClientSupervisorAgentTransferHeader::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void ClientSupervisorAgentTransferHeader::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), theme_.data().colorScheme().surfaceSunken);
}

}  // namespace vexo
