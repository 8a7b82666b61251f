#pragma once

// Painting a short text in at most a few lines, the last one cut with an ellipsis, the block
// centred vertically in its box: titles of window strips, time labels.
//
//     vexoDrawTextLines(painter, titleBox, title, titleFont, 2);

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;

namespace vexo {

// The lines `text` takes in `width`, at most `maxLines`, the last one elided.
QStringList vexoTextLines(const QString &text, const QFont &font, int width, int maxLines);
void vexoDrawTextLines(QPainter &painter, const QRect &box, const QString &text, const QFont &font,
                       int maxLines, Qt::Alignment horizontal = Qt::AlignLeft);

}  // namespace vexo
