#include "vexo_calling/contracts/microphone_level.h"

#include <algorithm>
#include <cmath>

namespace vexo {

double microphoneMeterLevel(double amplitude) {
    if (!std::isfinite(amplitude) || amplitude <= 0.001) return 0;
    const double a = std::clamp(amplitude, 0.0, 1.0);
    const double decibels = 20 * std::log10(a);
    return std::clamp((decibels + 60) / 60, 0.0, 1.0);
}

}  // namespace vexo
