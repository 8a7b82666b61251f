#pragma once

// The sizes and motion of the call overlay's content.

#include <chrono>

namespace vexo {

struct VexoCallOverlayStyle {
    int horizontalPadding = 24;
    int verticalPadding = 12;
    int gap = 8;
    int buttonGap = 12;
    int titleSize = 18;
    int detailsSize = 12;
    int detailsLines = 4;
    int reasonLines = 2;
    int buttonHeight = 36;
    // The pulsing icon.
    int box = 68;
    int circle = 58;
    int iconSize = 26;
    int ringWidth = 2;
    double ringGrowth = 0.35;
    std::chrono::milliseconds pulse{1400};
};

}  // namespace vexo
