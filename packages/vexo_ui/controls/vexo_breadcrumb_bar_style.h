#pragma once

// The numbers of the breadcrumb bar that are not theme tokens.

namespace vexo {

struct VexoBreadcrumbBarStyle {
    int height = 32;
    int chevronSize = 12;
    int chevronGap = 4;  // on each side of a chevron
    int overflowButtonSize = 28;
    int overflowIconSize = 14;
    int labelMaxLines = 2;
    int focusRadius = 4;
    int menuPaddingHorizontal = 4;
    int menuPaddingVertical = 4;
};

}  // namespace vexo
