#pragma once

// The call-details window's numbers that are not theme tokens.

#include <QColor>

namespace vexo {

struct VexoCallDetailsStyle {
    // The transfer status colour: the theme has no slot for it.
    static constexpr QRgb transferTone = 0xFF8B5CF6;
    static QColor transferColor() { return QColor::fromRgba(transferTone); }
    int lineHeight = 25;
    int labelWidth = 112;
    int labelGap = 8;  // the least room between a label's text and its value
    int pixelSize = 12;
    int maxLines = 2;  // of a label or a value, the last one cut with an ellipsis
    int freeRight = 20;
    int copyButtonSize = 28;
    int copyIconSize = 14;
    int marginLeft = 12;
    int margin = 8;
    int playerGap = 4;
};

}  // namespace vexo
