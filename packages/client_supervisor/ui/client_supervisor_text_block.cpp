#include "client_supervisor/ui/client_supervisor_text_block.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "vexo_ui/controls/vexo_text_lines.h"

namespace vexo {

ClientSupervisorTextBlock::ClientSupervisorTextBlock(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ClientSupervisorTextBlock::setProps(Props props) {
    if (props == props_) return;
    props_ = std::move(props);
    setObjectName(props_.key);
    updateGeometry();
    update();
}

QFont ClientSupervisorTextBlock::textFont() const {
    VexoTextStyle style = theme_.data().toolkitTheme().typography().body;
    style.pixelSize = props_.size;
    style.weight = props_.weight;
    return style.font();
}

QColor ClientSupervisorTextBlock::textColor() const {
    return theme_.data().colorScheme().*props_.color;
}

QSize ClientSupervisorTextBlock::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(props_.text))),
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize ClientSupervisorTextBlock::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

bool ClientSupervisorTextBlock::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        updateGeometry();
        update();
    }
    return QWidget::event(event);
}

void ClientSupervisorTextBlock::paintEvent(QPaintEvent *) {
    const QFont font = textFont();
    const int lineHeight = QFontMetrics(font).height();
    const int fitting = std::max(1, static_cast<int>(height() / std::ceil(QFontMetricsF(font).height())));
    const int maxLines = std::min(props_.maxLines, fitting);
    // Breaking the text into lines is most of a paint: the lines are kept until what they depend on
    // changes.
    if (lines_.width != width() || lines_.maxLines != maxLines || lines_.text != props_.text ||
        lines_.font != font) {
        lines_ = {.text = props_.text,
                  .font = font,
                  .width = width(),
                  .maxLines = maxLines,
                  .lines = vexoTextLines(props_.text, font, width(), maxLines)};
    }
    QPainter painter(this);
    painter.setPen(textColor());
    painter.setFont(font);
    Qt::Alignment align = props_.alignment;
    if (layoutDirection() == Qt::RightToLeft)
        align = align & Qt::AlignRight ? Qt::AlignLeft : (align & Qt::AlignLeft ? Qt::AlignRight : align);
    int y = (height() - lineHeight * static_cast<int>(lines_.lines.size())) / 2;
    for (const QString &line : lines_.lines) {
        painter.drawText(QRect(0, y, width(), lineHeight), align | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

}  // namespace vexo
