#pragma once

// A level test of the microphone without recording: where it stands and the levels it last measured
// (linear amplitudes 0..1 before and after the engine's audio processing, when it has them).

#include <QString>
#include <optional>

#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class RtcMicrophoneTestStatus { starting, running, stopped, failed };

template <>
struct EnumNames<RtcMicrophoneTestStatus> {
    static constexpr std::string_view type = "RtcMicrophoneTestStatus";
    static constexpr std::array<std::string_view, 4> values{"starting", "running", "stopped", "failed"};
};

struct RtcMicrophoneTestSnapshot {
    qint64 generation = 0;  // positive: names one native test
    RtcMicrophoneTestStatus status = RtcMicrophoneTestStatus::starting;
    std::optional<double> inputLevel;
    std::optional<double> processedLevel;
    std::optional<QString> profile;

    friend bool operator==(const RtcMicrophoneTestSnapshot &, const RtcMicrophoneTestSnapshot &) = default;
};

}  // namespace vexo
