#include "vexo_ui/filters/vexo_choice_text.h"

#include <QMouseEvent>
#include <QPainter>

#include "vexo_ui/controls/vexo_text_lines.h"
#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {

VexoChoiceText::VexoChoiceText(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    setToolTip(props_.text);
    if (props_.onPressed) setCursor(Qt::PointingHandCursor);
    if (!props_.onPressed) setAttribute(Qt::WA_TransparentForMouseEvents);
}

QFont VexoChoiceText::textFont() const {
    VexoTextStyle text = theme_.data().toolkitTheme().typography().body;
    text.pixelSize = props_.muted ? style_.mutedPixelSize : style_.textPixelSize;
    text.weight = props_.strong ? static_cast<QFont::Weight>(style_.strongWeight) : QFont::Normal;
    return text.font();
}

QSize VexoChoiceText::sizeHint() const {
    const QFontMetrics metrics(textFont());
    return {metrics.horizontalAdvance(props_.text), metrics.height()};
}

bool VexoChoiceText::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void VexoChoiceText::paintEvent(QPaintEvent *) {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    QPainter painter(this);
    const QFont font = textFont();
    painter.setFont(font);
    painter.setPen(props_.muted ? colors.textMuted : colors.textPrimary);
    if (props_.alignment & Qt::AlignHCenter) {
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, props_.text);
        return;
    }
    vexoDrawTextLines(painter, rect(), props_.text, font, props_.lines);
}

void VexoChoiceText::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && props_.onPressed && rect().contains(event->position().toPoint()))
        invokeCallback(props_.onPressed);
}

}  // namespace vexo
