// Linux: the probe records the monitor of PulseAudio's default output.

#include "runner/audio_marker/audio_marker_probe.h"
#include "runner/audio_marker/pulse/pulse_monitor_capture_source.h"

namespace vexo {

AudioMarkerCapture systemAudioMarkerCapture() {
    return {
        .isSupported = audio_marker::isPulseMonitorCaptureSupported,
        .makeSession =
            [] {
                return AudioMarkerCaptureSession{std::make_shared<audio_marker::PulseMonitorCaptureSource>()};
            },
    };
}

}  // namespace vexo
