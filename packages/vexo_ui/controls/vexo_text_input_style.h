#pragma once

// The numbers and fixed colours of the kit's text input that are not theme tokens.

#include <QColor>
#include <chrono>

namespace vexo {

struct VexoTextInputStyle {
    int radius = 6;
    int borderWidth = 1;
    int horizontalPadding = 12;
    int affixBoxWidth = 40;  // the box of the prefix icon and of the suffix
    int prefixIconSize = 16;
    int caretWidth = 2;
    int caretRadius = 2;
    int defaultHeight = 34;
    int defaultWidth = 240;  // what the input asks for when its owner gives it no width
    QColor lightFill = QColor::fromRgba(0xFFFFFFFF);  // the enabled fill in a light theme
    QColor editorBackground = QColor::fromRgba(0);    // the embedded editor shows the box through
    std::chrono::milliseconds caretBlink{500};        // each phase of the caret's blink
};

}  // namespace vexo
