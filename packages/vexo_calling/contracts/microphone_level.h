#pragma once

// The microphone level vocabulary: where a level came from, how good it is, and the 60 dB meter
// position that every level the application shows goes through.
//
//     microphoneMeterLevel(1.0);   // 1
//     microphoneMeterLevel(0.1);   // 0.6667 (-20 dB)
//     microphoneMeterLevel(peak / 32768.0);   // a 16-bit sample peak

#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class MicrophoneLevelSource { mediaSource, suppressed };
enum class MicrophoneLevelQuality { measured, suppressed, unavailable };

template <>
struct EnumNames<MicrophoneLevelSource> {
    static constexpr std::string_view type = "MicrophoneLevelSource";
    static constexpr std::array<std::string_view, 2> values{"mediaSource", "suppressed"};
};

template <>
struct EnumNames<MicrophoneLevelQuality> {
    static constexpr std::string_view type = "MicrophoneLevelQuality";
    static constexpr std::array<std::string_view, 3> values{"measured", "suppressed", "unavailable"};
};

// Meter position from 0 to 1 for a linear amplitude (1.0 is full scale). Not finite, or at most
// 0.001 (-60 dB), gives 0.
double microphoneMeterLevel(double amplitude);

}  // namespace vexo
