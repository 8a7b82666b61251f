#pragma once

// Rendering widgets for tests and the gallery: renderWidget() lays a widget out at its size (its
// size hint when it has none yet) and paints it, children and graphics effects included, into an
// image at one device pixel per logical pixel; pixelAt() reads one pixel exactly, for probes at the
// centre of a fill, where antialiasing cannot reach.
//
//     const QImage image = renderWidget(button);
//     EXPECT_EQ(pixelAt(image, button->rect().center()), theme.colorScheme().accent);

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

namespace vexo::testing {

QImage renderWidget(QWidget *widget);
QColor pixelAt(const QImage &image, QPoint point);
// The centre of `child` in the coordinates of `ancestor`'s image.
QPoint centreIn(const QWidget *child, const QWidget *ancestor);

}  // namespace vexo::testing
