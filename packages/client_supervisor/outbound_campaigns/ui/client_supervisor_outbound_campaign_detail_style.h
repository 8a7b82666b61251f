#pragma once

// The numbers of the outbound campaign detail page that are not theme tokens.

#include <QColor>
#include <QMargins>

namespace vexo {

struct ClientSupervisorOutboundCampaignDetailStyle {
    // The indicators' segment colours: fixed, the same in every colour scheme.
    static constexpr QRgb waitingTone = 0xFF84B1FF;
    static constexpr QRgb completedTone = 0xFF55C49B;
    static constexpr QRgb failedTone = 0xFFE85E5E;
    static constexpr QRgb pausedTone = 0xFFFFB787;
    static constexpr QRgb otherTone = 0xFFD4C5C7;
    static constexpr QRgb noCallsTone = 0xFFFFF79A;
    static QColor tone(QRgb rgba) { return QColor::fromRgba(rgba); }

    QMargins insets = {12, 4, 12, 0};
    int headerHeight = 34;
    int tabStripWidth = 200;
    QSize tabSize = {100, 30};
    int tabRadius = 8;
    int tabTextSize = 13;
    int buttonBoxWidth = 68;
    int buttonSize = 28;
    int iconSize = 16;
    int importIconSize = 17;
    int ringSize = 14;
    double ringStroke = 2;
    int taskLinkMaxWidth = 220;
    int noticeGap = 4;
    int bodyRingSize = 32;
    double bodyRingStroke = 4.5;
    int stateIconSize = 24;
    int stateGap = 8;
    int textSize = 13;
    int indicatorIconSize = 16;
    int customersIndicatorMaxWidth = 420;
    int indicatorGap = 8;
};

}  // namespace vexo
