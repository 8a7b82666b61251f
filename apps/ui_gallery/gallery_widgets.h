#pragma once

// Small widgets the gallery's pages are made of: a line of text in a text style, and a colour chip.

#include <QWidget>

#include "vexo_ui/foundation/vexo_text_style.h"
#include "vexo_ui/foundation/vexo_theme_data.h"

namespace vexo::gallery {

class TextLine : public QWidget {
public:
    TextLine(QString text, VexoTextStyle style, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString text_;
    VexoTextStyle style_;
};

// A square of one colour with a one-pixel border of the scheme's `border`, so that colours close to
// the background still show their edge. Translucent colours are shown over the background.
class ColorChip : public QWidget {
public:
    ColorChip(QColor color, const VexoThemeData &theme, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor color_;
    const VexoThemeData &theme_;
};

// A chip with a name and its ARGB value beside it.
QWidget *swatchTile(const QString &name, const QColor &color, const VexoThemeData &theme, int width);

}  // namespace vexo::gallery
