#pragma once

// The numbers of the user status menu that are not theme tokens.

#include <chrono>

namespace vexo {

struct VexoUserStatusMenuStyle {
    int height = 24;
    int horizontalPadding = 12;
    int verticalPadding = 3;
    int radius = 6;
    int gap = 8;  // between the label and the mark
    int markSize = 16;
    int minimumRowWidth = 88;
    int maximumRowWidth = 150;
    double ringStroke = 3;
    double ringTrackOpacity = 0.62;
    int optionIconSize = 12;
    int logoutGlyphSize = 14;
    int menuPaddingHorizontal = 4;
    int menuPaddingVertical = 2;
    std::chrono::milliseconds transition{180};
    int logoutButtonHeight = 32;
};

}  // namespace vexo
