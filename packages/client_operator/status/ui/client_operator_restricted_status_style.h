#pragma once

// The restricted-status cover's fixed colours (the status's own, not the theme's) and sizes.

#include <QColor>

namespace vexo {

struct ClientOperatorRestrictedStatusStyle {
    static QColor breakColor() { return QColor::fromRgba(0xFFFBC02D); }
    static QColor blockedColor() { return QColor::fromRgba(0xFFE81123); }
    static QColor notDisturbColor() { return QColor::fromRgba(0xFFF7630C); }
    int maximumWidth = 520;
    int badgeSize = 72;
    int iconSize = 32;
    int ringStroke = 2;
    int ringGap = 6;         // between the badge and the ring around it
    int commentPadding = 8;  // above and below the lines of the break comment's box
};

}  // namespace vexo
