#pragma once

// The numbers of the progress ring and bar that are not theme tokens.

#include <chrono>

namespace vexo {

struct VexoProgressStyle {
    std::chrono::milliseconds ringTurn{1000};  // one turn of the indeterminate ring
    double ringArcDegrees = 100;               // length of its arc
    std::chrono::milliseconds barSweep{1500};  // one pass of the indeterminate bar's segment
    double barSegment = 0.3;                   // its width, as a fraction of the bar
};

}  // namespace vexo
