#pragma once

// VexoShadowEffect paints a shadow token below a widget shaped as a rounded rectangle: every layer
// is the rectangle grown by its spread, moved by its offset and blurred by its blur radius, painted
// first layer to last, then the widget on top. The widget keeps its own geometry; the shadow lies
// outside it, on whatever is below. The painted shadow is kept per size, corner radius and token,
// shared by every effect of the GUI thread, so a repaint costs a few image draws and a new widget of
// a size already seen (a flyout opened again, the rows of a list) blurs nothing; a large shadow is
// kept as its corners and edges only, stretched when painted. With setClipsSource(true) the
// widget itself is cut to the same rounded rectangle, antialiased, so that square children do not poke out at
// the corners (a widget mask would cut them with jagged edges).
//
//     auto *shadow = new VexoShadowEffect(window);
//     shadow->setShadow(theme.shadows().high, theme.radii().large);
//     window->setGraphicsEffect(shadow);

#include <QGraphicsEffect>
#include <QImage>
#include <vector>

#include "vexo_ui/foundation/vexo_shadows.h"

namespace vexo {

class VexoShadowEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit VexoShadowEffect(QObject *parent = nullptr);

    const VexoShadowList &shadow() const { return layers_; }
    qreal cornerRadius() const { return cornerRadius_; }
    void setShadow(VexoShadowList layers, qreal cornerRadius);
    bool clipsSource() const { return clipsSource_; }
    void setClipsSource(bool clips);

    QRectF boundingRectFor(const QRectF &rect) const override;

    // The shadow of a rounded rectangle of `size` alone, with `margin()` transparent pixels around
    // the rectangle on each side: what draw() paints below the widget.
    static QImage render(const QSize &size, qreal cornerRadius, const VexoShadowList &layers);
    static int margin(const VexoShadowList &layers);
    // Along each edge, away from the corners, the shadow is the same from pixel to pixel: the
    // rectangle a larger one is rendered for, its corners and one middle row and column, which
    // paint() stretches to the full size. What the cache keeps.
    static QSize compactSize(const QSize &size, qreal cornerRadius, const VexoShadowList &layers);
    // render(size, ...) drawn with its top left at `topLeft`, from the compact rendering, scaled by
    // `ratio` (device pixels a logical pixel).
    static void paint(QPainter &painter, const QPointF &topLeft, const QSize &size, qreal cornerRadius,
                      const VexoShadowList &layers, qreal ratio = 1);

protected:
    void draw(QPainter *painter) override;

private:
    static QImage cached(const QSize &size, qreal cornerRadius, const VexoShadowList &layers);

    VexoShadowList layers_;
    qreal cornerRadius_ = 0;
    bool clipsSource_ = false;
};

}  // namespace vexo
