#pragma once

// The numbers of the kit's status indicators that are not theme tokens.

namespace vexo {

struct VexoSegmentedIndicatorStyle {
    int barHeight = 16;
    int radius = 4;
    int gap = 8;  // between the icon and the bar
    int tooltipSize = 12;
};

}  // namespace vexo
