#pragma once

// The numbers of the operator status indicators, the layered mark and the status dot that are not
// theme tokens.

#include <QColor>

namespace vexo {

struct VexoStatusIndicatorStyle {
    // The disc behind the blocked glyph and the call glyph on the on-call disc: white in every
    // theme, since they sit on a status colour that is itself the same in every theme.
    QColor glyphContrast = QColor(0xFF, 0xFF, 0xFF);
    double callGlyphScale = 0.7;  // of the indicator's size
    int layeredSize = 16;
    int layeredInnerSize = 10;
    int dotSize = 12;
};

}  // namespace vexo
