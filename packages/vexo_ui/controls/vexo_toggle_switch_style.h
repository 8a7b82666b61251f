#pragma once

// The numbers of the toggle switch that are not theme tokens.

namespace vexo {

struct VexoToggleSwitchStyle {
    int trackWidth = 36;
    int trackHeight = 20;
    int thumbInset = 3;  // between the track's edge and the thumb
    int focusRingWidth = 2;
    double disabledOpacity = 0.45;
};

}  // namespace vexo
