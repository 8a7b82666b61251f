#pragma once

// The numbers of the data table and its scrollbars that are not theme tokens.

namespace vexo {

struct VexoScrollBarStyle {
    int thickness = 8;
    int minThumbLength = 18;
    int radius = 4;
};

struct VexoDataTableStyle {
    int headerInset = 8;  // left and right of header and group header content
    int titleSize = 12;
    int groupedTitleSize = 10;  // the titles of grouped columns, in the lower band
    int groupTitleSize = 12;
    int arrowGap = 4;
    int maxHeaderLines = 2;
    int lineWidth = 1;
    int sidewaysWheelStep = 20;
};

}  // namespace vexo
