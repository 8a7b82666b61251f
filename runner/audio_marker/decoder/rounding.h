#pragma once

// The decoder's two roundings: to the nearest integer with halves away from zero (std::round), and
// the ceiling taken as an unsigned 64-bit count. A value that no integer of the target type holds
// (not finite, or out of range) is refused or saturated here instead of being converted blindly.

#include <cmath>
#include <cstdint>
#include <optional>

namespace vexo::audio_marker {

inline std::optional<int64_t> roundedIndex(double value) {
    const double rounded = std::round(value);
    if (!(rounded > -9.2e18 && rounded < 9.2e18)) return std::nullopt;
    return int64_t(rounded);
}

inline uint64_t saturatedCount(double integral) {
    if (!(integral > 0)) return 0;
    if (integral >= 1.8e19) return UINT64_MAX;
    return uint64_t(integral);
}

inline uint64_t roundedCount(double value) {
    return saturatedCount(std::round(value));
}
inline uint64_t ceiledCount(double value) {
    return saturatedCount(std::ceil(value));
}

}  // namespace vexo::audio_marker
