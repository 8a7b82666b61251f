#pragma once

// The numbers of the combo box, the call-scope filter, the filter panel and its page header that
// are not theme tokens.

namespace vexo {

struct VexoFilterPanelStyle {
    // The combo box.
    int comboHeight = 34;
    int comboPadding = 8;  // left and right of the label
    int comboLines = 2;
    int comboTextPixelSize = 12;
    int comboChevronSize = 12;
    int comboChevronGap = 6;
    // The call-scope control and its flyout.
    int scopeWidth = 300;
    int scopeFlyoutWidth = 360;
    int scopeFlyoutMaxHeight = 430;
    int flyoutMargin = 24;  // kept free around the flyout when the window is smaller than it
    int scopeGap = 8;
    int scopeRowHeight = 34;
    int scopeRowPadding = 5;
    int scopeInputHeight = 34;
    // The panel.
    int panelGap = 8;  // between neighbours and between runs
    int panelInset = 8;
    int panelRadius = 6;
    int panelBorder = 1;
    int textFieldWidth = 200;
    int dateRangeFieldWidth = 260;
    int dayTimeFieldWidth = 220;
    int choiceFieldWidth = 220;
    int otherFieldWidth = 200;
    // The page header.
    int headerHeight = 34;
    int headerDateGap = 8;    // between the title and the update text
    int headerToggleGap = 4;  // between the update text and the toggle
    int headerDatePixelSize = 12;
    double headerDateShare = 0.55;  // of the header's width, at most
    int toggleIconSize = 14;
};

}  // namespace vexo
