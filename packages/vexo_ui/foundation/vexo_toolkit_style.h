#pragma once

// VexoToolkitStyle draws the stock Qt widgets that screens embed (line edits, combo boxes and their
// popups, tooltips, menus) from the palette a theme scope hands down, with the kit's corner radius,
// on top of Fusion. No style sheets: everything comes from the palette. Obscured text shows U+2022
// for each character. A text widget that carries the `ownCaretProperty` draws its caret itself (Qt
// cannot colour its own), so the style gives it a text cursor of no width.
//
//     QApplication::setStyle(new VexoToolkitStyle);
//     editor->setProperty(VexoToolkitStyle::ownCaretProperty, true);
//     editor->setStyle(vexoToolkitStyle());   // whatever style the application runs

#include <QProxyStyle>

namespace vexo {

class VexoToolkitStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr const char *ownCaretProperty = "vexoOwnCaret";
    static constexpr char16_t passwordCharacter = 0x2022;

    VexoToolkitStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};

// The application's style when it is a VexoToolkitStyle, else one instance kept for the kit's own
// editors, deleted with the application.
QStyle *vexoToolkitStyle();

}  // namespace vexo
