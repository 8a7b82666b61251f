#pragma once

// The sizes of the listen-in views.

#include <chrono>

namespace vexo {

struct ClientOperatorSpyStyle {
    int padding = 16;
    int gap = 8;
    int cardGap = 4;  // between the cards of the live list
    int cardPadding = 10;
    int cardRadius = 6;
    int bannerPadding = 8;
    int bannerRadius = 4;
    int avatar = 40;
    int avatarTextSize = 15;
    int titleLines = 2;
    int iconButton = 32;
    int iconSize = 16;
    int glyphRoom = 2;  // around the mode button's glyph, which grows
    int ringSize = 16;
    int bigRingSize = 24;
    int messageIcon = 28;
    int buttonHeight = 36;
    int elapsedSize = 18;
    // The mode button grows with the listener's voice: 1 + levelScale × level.
    double levelScale = 0.08;
    std::chrono::milliseconds levelMotion{120};
    std::chrono::seconds repaint{1};
};

}  // namespace vexo
