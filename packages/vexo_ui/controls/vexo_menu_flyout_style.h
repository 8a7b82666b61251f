#pragma once

// The numbers of the kit's menu flyout that are not theme tokens.

namespace vexo {

struct VexoMenuFlyoutStyle {
    int radius = 6;  // the menu's box
    int borderWidth = 1;
    int entryHeight = 32;
    int entryRadius = 4;
    int entryPadding = 12;  // left and right inside an entry
    int leadingBox = 16;    // the leading part is centred in a square of this side
    int leadingGap = 12;
    int selectedBarWidth = 3;
    int selectedBarHeight = 16;
    int separatorHeight = 9;  // a 1 px line in the middle
    int minimumWidth = 160;
};

}  // namespace vexo
