// Windows: the probe records the host's process tree through process loopback.

#include "runner/audio_marker/audio_marker_probe.h"
#include "runner/audio_marker/win32/process_loopback_capture_source.h"

namespace vexo {

AudioMarkerCapture systemAudioMarkerCapture() {
    return {
        .isSupported = audio_marker::win32::isPlayoutCaptureSupported,
        .makeSession =
            [] {
                auto source = std::make_shared<audio_marker::win32::ProcessLoopbackCaptureSource>();
                return AudioMarkerCaptureSession{
                    .source = source,
                    .requestClose = [source] { source->requestClose(); },
                };
            },
    };
}

}  // namespace vexo
