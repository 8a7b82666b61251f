#include "client_supervisor/ui/client_supervisor_text_block.h"

#include <QPainter>
#include <QStaticText>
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
    // Breaking and shaping the text is most of a paint: the shaped lines are kept until what they
    // depend on changes.
    if (lines_.width != width() || lines_.maxLines != maxLines || lines_.text != props_.text ||
        lines_.font != font) {
        lines_ = {.text = props_.text, .font = font, .width = width(), .maxLines = maxLines, .lines = {}};
        for (const QString &line : vexoTextLines(props_.text, font, width(), maxLines)) {
            QStaticText shaped(line);
            shaped.setTextFormat(Qt::PlainText);
            shaped.prepare(QTransform(), font);
            lines_.lines.append(shaped);
        }
    }
    QPainter painter(this);
    painter.setPen(textColor());
    painter.setFont(font);
    Qt::Alignment align = props_.alignment;
    if (layoutDirection() == Qt::RightToLeft)
        align = align & Qt::AlignRight ? Qt::AlignLeft : (align & Qt::AlignLeft ? Qt::AlignRight : align);
    const QFontMetricsF metrics(font);
    const qreal naturalHeight = metrics.ascent() + metrics.descent() + metrics.leading();
    int y = (height() - lineHeight * static_cast<int>(lines_.lines.size())) / 2;
    for (const QStaticText &line : lines_.lines) {
        // Where a line box of `lineHeight` puts the line, centred in height and aligned in width.
        const QSizeF size = line.size();
        const qreal x = align & Qt::AlignRight     ? width() - size.width()
                        : align & Qt::AlignHCenter ? (width() - size.width()) / 2
                                                   : 0;
        const qreal top = y + (lineHeight - naturalHeight) / 2;
        const bool overflows = x < 0 || top < y || size.width() > width() || naturalHeight > lineHeight;
        if (overflows) {
            painter.save();
            painter.setClipRect(QRect(0, y, width(), lineHeight), Qt::IntersectClip);
        }
        painter.drawStaticText(QPointF(x, top), line);
        if (overflows) painter.restore();
        y += lineHeight;
    }
}

}  // namespace vexo
