#pragma once

// The numbers and fixed colours of the kit's buttons that are not theme tokens.

#include <QColor>

namespace vexo {

struct VexoButtonStyle {
    int radius = 6;
    int horizontalPadding = 12;
    int gap = 8;  // between the leading part and the content
    int leadingGlyphSize = 16;
    int outlineWidth = 1;
    QColor filledContent = QColor::fromRgba(0xFFFFFFFF);
    QColor ghostFill = QColor::fromRgba(0);  // transparent
    double pressedFilledBlend = 0.2;         // towards background
    double pressedOtherBlend = 0.45;         // towards background
    double hoverFilledBlend = 0.08;          // towards textPrimary
};

struct VexoIconButtonStyle {
    int radius = 6;
    int defaultSize = 32;
    int defaultIconSize = 16;
    QColor restBackground = QColor::fromRgba(0);  // transparent, also while disabled
};

}  // namespace vexo
