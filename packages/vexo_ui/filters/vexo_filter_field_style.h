#pragma once

// The numbers of the filter fields that are not theme tokens.

namespace vexo {

struct VexoFilterFieldStyle {
    int captionInset = 5;    // the caption's left edge, from the field's
    int captionRise = 5;     // how far the caption stands above the field's top edge
    int captionPadding = 3;  // left and right of the caption's text, on its fill
    int captionPixelSize = 10;
    int fieldHeight = 34;
    int contentPadding = 8;  // left and right inside a picker button
    int iconSize = 14;
    int iconGap = 8;
    int valueLines = 2;
};

}  // namespace vexo
