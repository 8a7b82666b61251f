#pragma once

// The numbers of the supervisor's call details card and the chain panel that are not theme tokens.

#include <QColor>

namespace vexo {

struct VexoCallHistoryV2DetailsStyle {
    int width = 780;  // at most: a narrower offer is taken as it is
    int padding = 20;
    int gap = 12;
    int radius = 14;
    int lineWidth = 1;
    int titleSize = 20;
    int copyIconSize = 14;
    int copyButtonSize = 28;
    int stripHeight = 32;
    int stageGap = 8;
    int columnGap = 24;
    int stackedGap = 6;
    int sideBySideFrom = 600;  // inner width at which the field columns stand side by side
    int labelWidth = 104;
    int labelSize = 12;
    int valueSize = 13;
    int fieldPadding = 6;
    int headingGap = 8;
    int noteSize = 12;
};

struct VexoCallHistoryChainPanelStyle {
    int height = 76;
    int overflowHeight = 88;  // room for the scrollbar under the cards
    int radius = 6;
    int cardWidth = 300;
    int cardMargin = 8;
    int freeRight = 44;
    int scrollbarRoom = 12;
    int closeTop = 4;
    int closeRight = 8;
    int cardRadius = 6;
    int cardPadding = 10;
    int titleSize = 13;
    int subtitleSize = 12;
    int lineGap = 4;
    // A card that is not picked lets the panel's fill show through.
    static constexpr QRgb idleCardFill = 0x00000000;
    static QColor idleCardColor() { return QColor::fromRgba(idleCardFill); }
};

}  // namespace vexo
