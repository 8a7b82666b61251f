#pragma once

// The numbers of the kit's page and window frames that are not theme tokens.

#include <QFont>

namespace vexo {

struct VexoPageContentStyle {
    int maxWidth = 1300;
};

struct VexoFloatingWindowStyle {
    int borderWidth = 1;
    int stripHeight = 36;
    int stripPaddingLeft = 12;
    int stripPaddingRight = 4;
    int dividerWidth = 1;
    int titleSize = 11;
    QFont::Weight titleWeight = QFont::DemiBold;
    int titleMaxLines = 2;
    int titleGap = 8;  // between the title and the close button
};

struct VexoEditorHeaderStyle {
    int surfaceHeight = 40;
    int horizontalPadding = 28;
    int busyHeight = 2;
    int tabWidth = 150;
    int tabHeight = 30;
    int tabRadius = 8;
    int tabBorderWidth = 1;
    double inertOpacity = 0.4;  // tabs without an action
};

struct VexoInfoBarStyle {
    int padding = 10;     // on every side, the toolkit theme giving none
    int endPadding = 36;  // more at the end edge, under the close button
    int closeInset = 8;   // the close button from the top and from the end
    int radius = 4;
    int borderWidth = 1;
    int iconSize = 16;
    int gap = 12;             // between the glyph, the title and the content
    double markStroke = 1.6;  // the severity glyph's mark, in logical pixels
};

struct VexoRefreshBarStyle {
    int height = 32;
    int gap = 8;
    int buttonSize = 28;
    int ringSize = 14;
    double ringStroke = 2;
    int glyphSize = 15;
    int labelMaxLines = 2;
};

}  // namespace vexo
