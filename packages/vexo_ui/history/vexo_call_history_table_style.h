#pragma once

// The call-history table's numbers that are not theme tokens.

#include <QColor>

namespace vexo {

struct VexoCallHistoryTableStyle {
    // The toolkit's purple accent, for transfers: the colour scheme has no slot for it.
    static constexpr QRgb transferTone = 0xFF744DA9;
    static QColor transferColor() { return QColor::fromRgba(transferTone); }

    int rowHeight = 38;  // a 37 px body and the row's bottom line
    int headerHeight = 32;
    int lineWidth = 1;
    int cellInset = 8;
    int minCellInset = 0;  // what a text too wide for its column keeps of the margin
    int textSize = 12;
    int maxLines = 2;
    double flexibleFactor = 1.2;

    // Type cell.
    int stageIconSize = 16;
    int incomingIconSize = 13;
    int externalIconSize = 12;
    int iconGap = 3;
    int slotIconSize = 13;  // fixed slots of supervisor rows
    int slotWidth = 16;
    int slotGap = 2;
    int externalSlotWidth = 14;
    int externalSlotIconSize = 11;
    int slotHeight = 16;

    // Recording cell.
    int recordingIconSize = 14;
    int recordingButtonSize = 28;
    int savingRingSize = 14;
    double savingRingStroke = 1.5;
};

}  // namespace vexo
