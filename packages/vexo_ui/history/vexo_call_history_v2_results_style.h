#pragma once

// The numbers of the supervisor's call-history results that are not theme tokens.

namespace vexo {

struct VexoCallHistoryV2ResultsStyle {
    int countLineHeight = 32;
    int countGap = 16;  // between the count and the chain's text
    int countLines = 2;
    int progressHeight = 2;
    int statusPixelSize = 12;
    int statusLines = 4;
    int statusPadding = 4;  // above and below the status line
    int minTableWidth = 964;
    int menuPaddingHorizontal = 4;
    int menuPaddingVertical = 2;
};

}  // namespace vexo
