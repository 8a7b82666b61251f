#pragma once

// VexoToolkitStyle draws the stock Qt widgets that screens embed (line edits, combo boxes and their
// popups, tooltips, menus) from the palette a theme scope hands down, with the kit's corner radius,
// on top of Fusion. No style sheets: everything comes from the palette.
//
//     QApplication::setStyle(new VexoToolkitStyle);

#include <QProxyStyle>

namespace vexo {

class VexoToolkitStyle : public QProxyStyle {
    Q_OBJECT
public:
    VexoToolkitStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};

}  // namespace vexo
