#pragma once

// The constant token groups that every preset shares: spacing, density, corner radii, control sizes
// and motion. Sizes are logical pixels, durations milliseconds. Control style structs start from
// these and override single fields with designated initializers.

#include <chrono>

namespace vexo {

struct VexoSpacing {
    int xxs = 4;
    int xs = 8;
    int sm = 12;
    int md = 16;
    int lg = 20;
    int xl = 24;
    int xxl = 32;
    int xxxl = 40;
    friend bool operator==(const VexoSpacing &, const VexoSpacing &) = default;
};

struct VexoDensityMetrics {
    int controlHeight = 28;
    int horizontalPadding = 12;
    int gap = 8;
    friend bool operator==(const VexoDensityMetrics &, const VexoDensityMetrics &) = default;
};

struct VexoRadii {
    int small = 4;
    int control = 6;
    int medium = 10;
    int large = 14;
    int pill = 999;
    friend bool operator==(const VexoRadii &, const VexoRadii &) = default;
};

struct VexoControlSizes {
    int large = 36;
    int medium = 32;
    int small = 28;
    int iconButton = 32;
    int sidePanelWidth = 340;
    friend bool operator==(const VexoControlSizes &, const VexoControlSizes &) = default;
};

struct VexoMotion {
    std::chrono::milliseconds fast{120};
    std::chrono::milliseconds medium{200};
    friend bool operator==(const VexoMotion &, const VexoMotion &) = default;
};

}  // namespace vexo
