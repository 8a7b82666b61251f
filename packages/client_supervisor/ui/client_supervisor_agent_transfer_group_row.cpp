#include "client_supervisor/ui/client_supervisor_agent_transfer_group_row.h"

#include <QHBoxLayout>
#include <QPainter>

#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

ClientSupervisorAgentTransferGroupRow::ClientSupervisorAgentTransferGroupRow(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setFixedHeight(style_.groupRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(style_.horizontalInset, 0, style_.horizontalInset, 0);
    row->setSpacing(0);
    icon_ = new VexoGlyph({.size = style_.groupIconSize});
    label_ = new ClientSupervisorTextBlock({});
    count_ = new ClientSupervisorTextBlock({});
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addSpacing(style_.groupIconGap);
    row->addWidget(label_, 1);
    row->addSpacing(style_.countGap);
    row->addWidget(count_, 0);
    applyProps();
}

void ClientSupervisorAgentTransferGroupRow::setProps(Props props) {
    props_ = std::move(props);
    applyProps();
}

void ClientSupervisorAgentTransferGroupRow::applyProps() {
    setObjectName(props_.key);
    icon_->setProps({.glyph = props_.draggable ? VexoIcon::dragHandle : VexoIcon::lock,
                     .size = style_.groupIconSize,
                     .color = theme_.data().colorScheme().textSecondary});
    label_->setProps({.text = props_.label,
                      .size = style_.textSize,
                      .weight = style_.titleWeight,
                      .maxLines = style_.titleMaxLines});
    label_->setToolTip(props_.label);
    count_->setProps({.text = QString::number(props_.count),
                      .size = style_.textSize,
                      .color = &VexoColorScheme::textSecondary,
                      .alignment = Qt::AlignRight});
}

bool ClientSupervisorAgentTransferGroupRow::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        applyProps();
        update();
    }
    return QWidget::event(event);
}

void ClientSupervisorAgentTransferGroupRow::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), theme_.data().colorScheme().surfaceSunken);
}

}  // namespace vexo
