#pragma once

// What one capture is asked to do, as the probe's argument checks let it through: the marker to
// look for (none: any framed marker), how long to record and how confident a detection must be.
// The capture thread gets its own copy.

#include <cstdint>
#include <optional>
#include <string>

namespace vexo::audio_marker {

struct AudioMarkerCaptureRequest {
    std::optional<std::string> expectedMarkerId{};
    int32_t observationWindowMs = 0;    // 100..60000
    double minimumConfidenceRatio = 1;  // 1..100000
    bool operator==(const AudioMarkerCaptureRequest &) const = default;
};

}  // namespace vexo::audio_marker
