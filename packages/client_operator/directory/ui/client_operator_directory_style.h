#pragma once

// The measures and the presence colours of the operator's directory pages. Only the presence
// colours carry meaning, so they are fixed opaque values that no theme changes; everything else
// comes from the theme around the page.

#include <QColor>

namespace vexo {

struct ClientOperatorPresenceColors {
    QColor available = QColor(0x10, 0x7C, 0x10);
    QColor away = QColor(0xFB, 0xC0, 0x2D);
    QColor busy = QColor(0xE8, 0x11, 0x23);
    QColor unavailable = QColor(0xF7, 0x63, 0x0C);
    QColor offline = QColor(0x97, 0x95, 0x93);
};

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
