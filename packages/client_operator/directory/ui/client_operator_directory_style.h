#pragma once

// The measures of the operator's directory pages. Their colours come from the theme around the
// page; the presence colours, which carry meaning, are the theme's status slots, which hold the same
// opaque values in every preset.

namespace vexo {

struct ClientOperatorDirectoryRowStyle {
    int rowExtent = 30;
    int entryBaseIndent = 8;
    int departmentBaseIndent = 4;
    int departmentIndentPerLevel = 18;
    int dotSize = 12;
    int numberColumn = 52;
    int gap = 8;
    int titlePixelSize = 13;
    int pathPixelSize = 11;
    int ringSize = 14;
    int chevronSize = 10;
    int rightPadding = 12;
    int menuOffset = 4;
    // Rows kept beyond those in view, on each side, so that a short scroll binds no new widget.
    int poolOverscan = 2;
};

struct ClientOperatorDirectoryFrameStyle {
    int titleLineHeight = 36;
    int searchHeight = 36;
    int searchMaxWidth = 320;
    // From this header width on, the search sits beside the title.
    int searchBesideFrom = 560;
    int horizontalPadding = 24;
    int topPadding = 16;
    int headerGap = 12;
    // The rows bring their own 8 px indent, so the body starts that much before the title.
    int bodyInset = 16;
    int iconSize = 32;
};

}  // namespace vexo
