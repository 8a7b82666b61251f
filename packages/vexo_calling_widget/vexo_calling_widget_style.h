#pragma once

// The sizes, colours and motion of the calling view's small controls, from the theme's numbers.
// Colours that depend on the theme are read through the functions below at draw time.

#include <QColor>
#include <chrono>

#include "vexo_ui/foundation/vexo_theme_data.h"

namespace vexo {

struct VexoHoverZoomStyle {
    double hoveredScale = 1.05;
    std::chrono::milliseconds duration{120};
};

struct VexoMicrophoneStyle {
    int faceSize = 32;
    int iconSize = 22;
    std::chrono::milliseconds attentionPeriod{5000};
    double shakeHertz = 6;
    double shakeRadians = 3.14159265358979323846 / 36;
    double grownScale = 1.18;
    double levelEdge = 0.02;      // half the width of the soft edge, as a share of the height
    double silentLevel = 0.001;   // at most this shows the plain icon
    double fullLevel = 0.999;     // at least this shows the icon wholly in the level colour
    double lightLevelMix = 0.32;  // towards white, in a light theme
    QColor white = QColor(255, 255, 255);
};

// The colour of the live input level: the success colour, lightened in a light theme.
inline QColor vexoMicrophoneLevelColor(const VexoThemeData &theme, const VexoMicrophoneStyle &style = {}) {
    const QColor success = theme.colorScheme().success;
    if (theme.brightness() != VexoBrightness::light) return success;
    const auto mix = [&](int from, int to) {
        return static_cast<int>(std::lround(from + (to - from) * style.lightLevelMix));
    };
    return QColor(mix(success.red(), style.white.red()), mix(success.green(), style.white.green()),
                  mix(success.blue(), style.white.blue()), success.alpha());
}

struct VexoSessionTimerStyle {
    int width = 82;
    int textSize = 11;
    int progressGap = 3;
    int progressWidth = 78;
    int progressHeight = 1;
    std::chrono::milliseconds progressSpan{300000};  // the line is full after five minutes
};

struct VexoEmptyCallAreaStyle {
    int iconOnlyBelow = 96;
    int compactBelow = 160;
    int bareIconSize = 20;
    int compactCircle = 36;
    int compactIconSize = 18;
    int compactGap = 4;
    int largeCircle = 44;
    int largeIconSize = 20;
    int largeGap = 12;
    int hintGap = 4;
    int titleSize = 13;
    int hintSize = 11;
    double hintLineHeight = 1.35;
    int borderWidth = 1;
};

struct VexoCallActionButtonStyle {
    int size = 32;
    int radius = 6;
    int iconSize = 16;
    QColor enabledIcon = QColor(255, 255, 255);
};

struct VexoDialPadStyle {
    int maxContentWidth = 320;
    int padding = 12;
    int digitHeight = 32;
    int digitGap = 4;
    int callHeight = 36;
    int sectionGap = 8;
    int lineWidth = 1;
    int clearIconSize = 16;
    int clearButtonSize = 24;
};

struct VexoDtmfStyle {
    int iconSize = 22;
    int keypadWidth = 156;
    int displayHeight = 30;
    int toneHeight = 34;
    int toneGap = 4;
    int sequenceSize = 13;
    int displayPadding = 8;
    int closeSize = 24;
    int closeIconSize = 12;
};

struct VexoCallingToolbarStyle {
    int height = 52;
    int dividerWidth = 1;
    int padding = 12;
    int sosSize = 22;
    int sosGap = 6;
    int dtmfGap = 4;
    int actionGap = 4;
};

}  // namespace vexo
