#pragma once

// The recording player's numbers that are not theme tokens.

#include <QColor>

namespace vexo {

struct VexoCallRecordingPlayerStyle {
    int gap = 4;          // between the controls of the row
    int buttonSize = 28;  // the play, stop and download boxes
    int iconSize = 13;
    double loadingRingStroke = 2;  // in the play button's place while loading
    int savingRingSize = 13;       // in the download button while saving
    double savingRingStroke = 1.5;
    int timePixelSize = 11;
    int errorPixelSize = 12;
    int errorMaxLines = 2;
    // The play button: a filled box in its colour, framed in it, with a white glyph.
    double controlRadius = 6;
    double controlBorderWidth = 1;
    double pressedTowardBackground = 0.2;
    double hoveredTowardWhite = 0.1;
    QColor controlGlyph = Qt::white;
};

}  // namespace vexo
