#pragma once

// The numbers of the kit's flyouts that are not theme tokens.

namespace vexo {

struct VexoFlyoutStyle {
    int anchorGap = 4;      // between the anchor and the flyout
    int screenMargin = 12;  // the flyout stays this far inside the window
};

}  // namespace vexo
