#pragma once

// The sizes, type and motion of the notification toasts, the panel and the bell that are not theme
// tokens. Colours come from the theme; only the badge's text is fixed white on the danger colour.

#include <QColor>
#include <QFont>
#include <chrono>

namespace vexo {

struct VexoNotificationViewStyle {
    // Type, in logical pixels.
    int titleSize = 13;
    int messageSize = 13;
    int panelTitleSize = 15;
    int countLineSize = 11;
    int metaSize = 10;
    int linkSize = 12;
    int technicalDetailsSize = 11;  // 10.5 rounded up: fonts take whole pixels here
    int callDetailsSize = 12;       // 11.5 likewise
    int occurrenceSize = 11;
    int badgeTextSize = 9;
    int emptyTitleSize = 13;

    // The toast.
    int toastRadius = 10;
    int toastPadding = 14;
    int toastIconSize = 16;
    int toastGap = 10;
    int closeTarget = 28;
    int closeGlyph = 12;
    int toastMaximumWidth = 420;

    // A card and the list.
    int cardRadius = 10;
    int cardPadding = 12;
    int barWidth = 3;
    int barHeight = 40;
    int barRadius = 2;
    int cardGap = 10;  // between the bar and the text
    int listMargin = 12;
    int listSpacing = 8;
    int lineGap = 4;  // between the title, the message and the meta row
    int rowGap = 6;   // above the toggle row
    int occurrencePadding = 6;
    int occurrenceHeight = 18;

    // The message.
    int messageLines = 3;
    int markerSize = 8;
    int markerGap = 6;

    // The details toggle and the inline details.
    int chevronSize = 12;
    int linkGap = 4;
    int linkHeight = 20;
    int detailsRadius = 6;
    int detailsPadding = 8;
    int detailsMaximumHeight = 220;
    int detailsGap = 8;
    int copyGlyph = 14;
    int scrollThumb = 4;

    // The panel.
    int headerPadding = 14;
    int headerButtonSize = 30;
    int headerButtonGlyph = 16;
    int headerButtonGap = 2;
    int dividerWidth = 1;
    int emptyBellSize = 28;

    // The bell.
    int bellArea = 32;
    int bellGlyph = 17;
    int badgeOverhang = 3;
    int badgeMinimumWidth = 17;
    int badgeHeight = 17;
    int badgeRadius = 9;
    int badgePadding = 4;
    int badgeBorder = 1;
    QColor badgeText = QColor::fromRgba(0xFFFFFFFF);

    // Motion.
    std::chrono::milliseconds toastEntry{1200};
    std::chrono::milliseconds toastExit{550};
    std::chrono::milliseconds scrimFade{180};
    std::chrono::milliseconds panelSlide{240};
    std::chrono::milliseconds hoverFade{100};
    std::chrono::milliseconds detailsReveal{180};
    double closedPanelOffset = 1.05;  // of its width, to the right
};

}  // namespace vexo
