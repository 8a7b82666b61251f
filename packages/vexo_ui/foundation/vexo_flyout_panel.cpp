#include "vexo_ui/foundation/vexo_flyout_panel.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "vexo_ui/foundation/vexo_shadow_effect.h"

namespace vexo {

VexoFlyoutPanel::VexoFlyoutPanel(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    auto *layout = new QVBoxLayout(this);
    const int inset = style_.padding + style_.borderWidth;
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(style_.titleGap);
    if (!props_.title.isEmpty()) {
        title_ = new QLabel(props_.title, this);
        title_->setTextFormat(Qt::PlainText);
        layout->addWidget(title_);
    }
    if (props_.content) layout->addWidget(props_.content, 1);
    if (props_.width) setFixedWidth(*props_.width);
    if (props_.maxHeight) setMaximumHeight(*props_.maxHeight);
    shadow_ = new VexoShadowEffect(this);
    setGraphicsEffect(shadow_);
    applyTheme();
}

bool VexoFlyoutPanel::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        applyTheme();
        update();
    }
    return QWidget::event(event);
}

void VexoFlyoutPanel::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    shadow_->setShadow(theme.shadows().medium, style_.radius);
    if (title_) {
        const VexoTextStyle text =
            theme.toolkitTheme().typography().bodyStrong.withColor(theme.colorScheme().textPrimary);
        title_->setFont(text.font());
        QPalette palette = title_->palette();
        palette.setColor(QPalette::WindowText, text.color);
        title_->setPalette(palette);
    }
}

void VexoFlyoutPanel::paintEvent(QPaintEvent *) {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal half = style_.borderWidth / 2.0;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    painter.setPen(QPen(colors.border, style_.borderWidth));
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(box, style_.radius, style_.radius);
}

}  // namespace vexo
