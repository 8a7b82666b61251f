#pragma once

// The numbers of the radio button that are not theme tokens.

namespace vexo {

struct VexoRadioButtonStyle {
    int circleSize = 16;
    int dotSize = 8;  // the mark inside a selected circle
    int border = 1;
    int textGap = 8;  // between the circle and the text
    int textPixelSize = 13;
    int focusRingGap = 2;
    double disabledOpacity = 0.45;
};

}  // namespace vexo
