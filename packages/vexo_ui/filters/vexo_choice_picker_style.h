#pragma once

// The numbers of the choice pickers that are not theme tokens.

namespace vexo {

struct VexoChoicePickerStyle {
    int menuPaddingHorizontal = 4;
    int menuPaddingVertical = 2;
    int flyoutMargin = 24;  // kept free around a flyout when the window is smaller than it
    int sectionGap = 8;
    int smallGap = 4;
    int buttonGap = 8;
    // The flat flyout.
    int flatWidth = 360;
    int flatMaxHeight = 420;
    int flatRowHeight = 34;
    int flatOptionLines = 2;
    int statusMarkSize = 12;
    int statusMarkGap = 8;
    int rowPadding = 5;
    int checkGap = 6;
    // The grouped picker.
    int groupedWidth = 600;
    int groupedHeight = 480;
    int barHeight = 34;
    int barGap = 6;
    int toggleIconSize = 14;
    int headingHeight = 28;
    int headingPadding = 5;
    int treeRowHeight = 26;
    int resultRowHeight = 40;
    int depthIndent = 14;
    int indentReserve = 80;  // the row width an indent never takes
    int maxIndent = 140;
    int indentRight = 4;
    int groupLabelGap = 5;
    int textPixelSize = 12;
    int mutedPixelSize = 11;
    int strongWeight = 600;
    int textLines = 2;
    int scrollBarMinThumb = 18;
    // The checkbox.
    int checkSize = 16;
    int checkRadius = 3;
    int checkBorder = 1;
};

}  // namespace vexo
