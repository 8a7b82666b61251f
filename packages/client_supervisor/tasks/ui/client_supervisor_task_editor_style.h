#pragma once

// The measures of the task editor page and its agents tab. Colours come from the theme.

#include <chrono>

namespace vexo {

struct ClientSupervisorTaskEditorStyle {
    // The settings column.
    int formWidth = 350;
    int formHorizontalMargin = 24;
    int formVerticalMargin = 20;
    int fieldSpacing = 8;
    int labelGap = 4;
    int durationInputWidth = 100;
    int optionalBoxGap = 8;
    int loadingRingSize = 48;
    int savingRingSize = 14;
    int bottomBarPadding = 12;
    int buttonSpacing = 8;
    int barSpacing = 8;
    int titlePixelSize = 14;
    std::chrono::milliseconds searchDebounce{120};
};

struct ClientSupervisorTaskAgentsStyle {
    int toolbarHeight = 40;
    int toolbarGap = 6;
    int fillingLabelGap = 8;
    int tabPadding = 12;
    std::chrono::milliseconds crossFade{150};

    // The settings table.
    int headerHeight = 60;
    int rowHeight = 30;
    int boxSize = 16;
    int textPadding = 8;
    int headerTextPadding = 2;
    int textPixelSize = 12;
    int textLines = 2;
    int lockSize = 12;
    int rule = 1;
    int headerToggleGap = 2;
    double unboundedWidth = 900;
    int minValueWidth = 80;
    int minNameWidth = 150;

    // The numeric cell.
    int numericPixelSize = 12;
    int numericPadding = 6;
    std::chrono::milliseconds commitDelay{120};
};

}  // namespace vexo
