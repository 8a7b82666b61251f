#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_dialog_frame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "vexo_ui/foundation/vexo_overlay_layer.h"

namespace vexo {

ClientSupervisorOutboundDialogFrame::ClientSupervisorOutboundDialogFrame(QWidget *parent, const QString &key,
                                                                         std::optional<int> maximumWidth,
                                                                         QSize contentSize)
    : QWidget(&VexoOverlayLayer::of(parent)), parent_(parent) {
    setObjectName(key);
    setFocusPolicy(Qt::StrongFocus);
    // The barrier: a press beside the frame reaches nothing below and closes nothing.
    setAttribute(Qt::WA_NoMousePropagation);
    frame_ = new QWidget(this);
    frame_->setObjectName(key + QStringLiteral("-frame"));
    const int frameWidth = maximumWidth.value_or(style_.defaultMaximumWidth);
    frame_->setMaximumWidth(frameWidth);
    auto *outer = new QVBoxLayout(frame_);
    outer->setContentsMargins(style_.padding, style_.padding, style_.padding, style_.padding);
    outer->setSpacing(0);
    title_ = new QLabel(frame_);
    title_->setObjectName(key + QStringLiteral("-title"));
    outer->addWidget(title_);
    outer->addSpacing(style_.titleGap);
    content_ = new QWidget(frame_);
    content_->setFixedSize(std::min(contentSize.width(), frameWidth - 2 * style_.padding),
                           contentSize.height());
    outer->addWidget(content_);
    outer->addSpacing(style_.buttonGap);
    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(style_.buttonSpacing);
    buttons_->addStretch(1);
    outer->addLayout(buttons_);
    applyTheme();
}

ClientSupervisorOutboundDialogFrame::~ClientSupervisorOutboundDialogFrame() = default;

void ClientSupervisorOutboundDialogFrame::setTitle(const QString &title) {
    title_->setText(title);
}

void ClientSupervisorOutboundDialogFrame::present() {
    auto &layer = *static_cast<VexoOverlayLayer *>(parentWidget());
    setGeometry(layer.rect());
    VexoOverlayLayer::setCoversPage(this);
    show();
    layer.bringToFront();
    setFocus();
}

void ClientSupervisorOutboundDialogFrame::close() {
    if (closing_) return;
    closing_ = true;
    hide();
    deleteLater();
}

bool ClientSupervisorOutboundDialogFrame::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

void ClientSupervisorOutboundDialogFrame::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        escape();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ClientSupervisorOutboundDialogFrame::paintEvent(QPaintEvent *) {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    QPainter painter(this);
    painter.fillRect(rect(), colors.scrim);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(QRectF(frame_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), style_.radius,
                            style_.radius);
}

void ClientSupervisorOutboundDialogFrame::resizeEvent(QResizeEvent *) {
    const QSize size = frame_->sizeHint().boundedTo(frame_->maximumSize());
    frame_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void ClientSupervisorOutboundDialogFrame::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    title_->setFont(theme.toolkitTheme().typography().title.font());
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, theme.colorScheme().textPrimary);
    title_->setPalette(palette);
    update();
}

}  // namespace vexo
