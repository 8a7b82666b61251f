#pragma once

// Reads the 16-bit PCM WAV files the tests' recordings are made as: the sample rate and each
// channel's samples. Anything else (another encoding or sample size, a damaged file) is an error
// text instead.
//
//     WavAudio audio = readWavFile(path);
//     if (!audio.error.empty()) FAIL() << audio.error;

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vexo::testing {

struct WavAudio {
    int32_t sampleRate = 0;
    std::vector<std::vector<int16_t>> channels;
    std::string error;  // empty when the file was read
};

WavAudio parseWav(std::span<const uint8_t> bytes);
WavAudio readWavFile(const std::string &path);

}  // namespace vexo::testing
