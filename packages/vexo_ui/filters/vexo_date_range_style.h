#pragma once

// The numbers of the date-range picker and its calendar that are not theme tokens.

namespace vexo {

struct VexoDateRangeStyle {
    int flyoutWidth = 320;
    int calendarWidth = 304;
    int headerHeight = 40;
    int weekdayHeight = 24;
    int weekdayPixelSize = 11;
    int rowHeight = 36;
    int visibleRows = 6;
    int chevronSize = 10;
    int circle = 32;     // the selection circle
    int todayRing = 28;  // the ring around today
    int bandInset = 2;   // the band's distance from the cell's top and bottom
    int dayPixelSize = 12;
    int bandAlpha = 44;
    int selectionAlpha = 74;
    int disabledAlpha = 90;
    int gap = 4;         // above the calendar and above the summary
    int actionsGap = 8;  // above the buttons, and between them
    int monthJumpMs = 167;
};

struct VexoDayTimeRangeStyle {
    int flyoutWidth = 300;
    int gap = 8;
    int errorGap = 4;
    int errorPixelSize = 12;
};

}  // namespace vexo
