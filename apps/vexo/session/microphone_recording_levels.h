#pragma once

// The level curve of a finished microphone recording, on the scale of the level meter
// (microphoneMeterLevel: 0 at -60 dBFS and below, 1 at full scale). One value per 100 ms of the
// recording, the last stretch possibly shorter: the meter position of the stretch's largest absolute
// 16-bit sample over 32768, all channels together. It fails with FormatError "Invalid bounded
// microphone recording format" unless the rate is 8000..48000 Hz, the channels 1 or 2 and the
// duration 1..5000 ms, and with "Microphone recording PCM length mismatch" unless the WAV holds its
// 44-byte header and exactly rate × milliseconds / 1000 frames. It touches nothing but its
// argument, so it may run in a background worker.
//
//     const std::vector<double> levels = buildMicrophoneRecordingLevels(recording);   // 50 for 5 s
//     const double shown = levels[position / 100ms];

#include <vector>

#include "vexo_calling/contracts/microphone_level.h"
#include "vexo_calling/media/rtc_microphone_recording.h"

namespace vexo {

std::vector<double> buildMicrophoneRecordingLevels(const RtcMicrophoneRecording &recording);

}  // namespace vexo
