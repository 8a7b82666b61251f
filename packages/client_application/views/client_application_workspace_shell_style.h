#pragma once

// The numbers of the signed-in window's frame that are not theme tokens.

#include <chrono>

namespace vexo {

struct ClientApplicationWorkspaceShellStyle {
    int wideButtonWidth = 120;  // with its label, from the label breakpoint on
    int narrowButtonWidth = 48;
    int buttonInset = 4;  // between a button's fill and the top bar's edges
    int buttonRadius = 6;
    int iconSize = 16;
    int iconLabelGap = 8;
    int labelSize = 12;
    int indicatorWidth = 28;
    int indicatorHeight = 2;
    std::chrono::milliseconds indicatorDuration{200};  // ease-out cubic
};

}  // namespace vexo
