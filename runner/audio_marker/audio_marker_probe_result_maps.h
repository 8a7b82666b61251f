#pragma once

// The probe result as the channel sends it: the success value of a completed capture, and the
// details of the error that any other outcome answers with. Counters and durations are integers,
// ratios doubles (0 stays 0.0), texts strings; the codec picks the integers' width.
//
//     reply.success(Value(toResultMap(result)));
//     reply.error(result.errorCode, result.errorMessage, Value(toDiagnosticsMap(result)));

#include "platform/value/value.h"
#include "runner/audio_marker/capture/audio_marker_probe_result.h"

namespace vexo::audio_marker {

// 40 entries, and "detected_marker_id", "confidence_ratio" and "snr_db" when the result has them.
value::ValueMap toResultMap(const AudioMarkerProbeResult &result);
// 25 entries.
value::ValueMap toDiagnosticsMap(const AudioMarkerProbeResult &result);

}  // namespace vexo::audio_marker
