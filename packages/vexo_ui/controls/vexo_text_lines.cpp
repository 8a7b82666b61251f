#include "vexo_ui/controls/vexo_text_lines.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace vexo {

QStringList vexoTextLines(const QString &text, const QFont &font, int width, int maxLines) {
    const QFontMetrics metrics(font);
    QStringList lines;
    if (text.isEmpty() || maxLines <= 0) return lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (static_cast<int>(lines.size()) < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (static_cast<int>(lines.size()) == maxLines - 1) {
            lines << metrics.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void vexoDrawTextLines(QPainter &painter, const QRect &box, const QString &text, const QFont &font,
                       int maxLines, Qt::Alignment horizontal) {
    const QStringList lines = vexoTextLines(text, font, box.width(), maxLines);
    const int lineHeight = QFontMetrics(font).height();
    int y = box.top() + (box.height() - lineHeight * static_cast<int>(lines.size())) / 2;
    painter.setFont(font);
    for (const QString &line : lines) {
        painter.drawText(QRect(box.left(), y, box.width(), lineHeight), horizontal | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

}  // namespace vexo
