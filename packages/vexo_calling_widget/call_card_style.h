#pragma once

// The sizes, motion and resting shadow of a call card and its parts.

#include <chrono>

#include "vexo_ui/foundation/vexo_shadows.h"

namespace vexo {

struct VexoCallCardStyle {
    int radius = 10;
    int borderWidth = 1;
    int paddingLeft = 14;
    int paddingTop = 10;
    int paddingBottom = 10;
    int menuStrip = 32;
    int menuButtonSize = 28;
    int menuIconSize = 14;
    int menuTop = 6;
    int firstRowHeight = 18;
    int rowGap = 2;
    int contextSize = 11;
    int titleSize = 15;
    int secondarySize = 12;
    int transferSize = 11;
    int pillSize = 10;
    int pillPaddingX = 7;
    int pillHeight = 16;
    int spinnerSize = 14;
    double spinnerStroke = 2;
    int holdIconSize = 12;
    int holdTextSize = 12;
    int holdGap = 4;
    int titleGap = 8;
    int barWidth = 3;
    int barInset = 10;
    int hoverRadius = 9;
    double hoverOpacity = 0.55;
    std::chrono::milliseconds lookDuration{200};
    std::chrono::milliseconds hoverDuration{120};
    // The shadow of a card without the active look; the active one takes the theme's low elevation.
    VexoShadowList restingShadow = {VexoShadows::light().low.back()};
};

}  // namespace vexo

namespace vexo {

struct VexoCallAreaStyle {
    int padding = 12;
    int gap = 8;
    std::chrono::milliseconds insertDuration{200};
    std::chrono::milliseconds removeDuration{400};
    std::chrono::milliseconds emptyStateDelay{400};
};

}  // namespace vexo
