#pragma once

// The numbers and fixed colours of the adaptive navigation pane that are not theme tokens.

#include <QColor>
#include <chrono>

namespace vexo {

struct VexoNavigationStyle {
    std::chrono::milliseconds paneDuration{200};       // the pane's width, ease-in-out cubic
    std::chrono::milliseconds selectionDuration{200};  // the selection bar's height, ease-out cubic
    double labelThreshold = 0.5;  // labels show once the pane is this much wider than the rail
    int dividerWidth = 1;
    int contentTop = 4;  // the body below the top edge
    int toggleSize = 30;
    int toggleGlyphSize = 16;
    int itemGap = 2;  // above and below every entry and the toggle
    int listTop = 10;
    int listBottom = 4;
    int itemRadius = 6;  // with labels; square without
    int iconSize = 16;
    int labelSize = 12;
    int labelMaxLines = 2;
    int markWidth = 3;
    double markHeight = 16.8;
    int markRadius = 2;
    int badgeMinSize = 14;
    int badgeRadius = 7;
    int badgePadding = 3;  // left and right
    int badgeAbove = 6;    // over the icon's top edge
    int badgeBeyond = 7;   // past the icon's right edge
    int badgeTextSize = 9;
    int badgeMaxCount = 99;  // from one more on the badge reads "99+"
    QColor badgeText = QColor::fromRgba(0xFFFFFFFF);
};

}  // namespace vexo
