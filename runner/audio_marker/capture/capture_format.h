#pragma once

// The sample formats a playout capture may deliver, and how a delivered buffer becomes 16-bit
// samples per channel. CaptureWaveFormat holds the fields of a WAVEFORMATEX (with the extensible
// part) without the Windows headers, so that every capture source, and the tests, describe their
// format in the one way the conversion reads.
//
//     const auto description = describeCaptureFormat(requestedCaptureFormat());   // 44100 Hz, 2 x pcm16
//     std::vector<std::vector<int16_t>> channels(2);
//     appendCaptureBuffer(data, frames, silent, *description, sampleCap, channels);

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexo::audio_marker {

inline constexpr uint16_t waveFormatPcm = 1;
inline constexpr uint16_t waveFormatIeeeFloat = 3;
inline constexpr uint16_t waveFormatExtensible = 0xFFFE;

// The sub-format GUID of an extensible format, as far as the conversion tells them apart.
enum class CaptureSubFormat { pcm, ieeeFloat, other };

struct CaptureWaveFormat {
    uint16_t formatTag = waveFormatPcm;
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t averageBytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;  // cbSize
    // Read only for waveFormatExtensible with extraSize >= 22:
    uint16_t validBitsPerSample = 0;
    uint32_t channelMask = 0;
    CaptureSubFormat subFormat = CaptureSubFormat::other;
};

// The one format the probe asks for: PCM, 2 channels, 44100 Hz, 16 bits.
CaptureWaveFormat requestedCaptureFormat();

struct CaptureFormatDescription {
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t bitsPerSample = 0;       // container size of one sample
    int32_t validBitsPerSample = 0;  // significant bits in the container
    int32_t blockAlign = 0;
    uint32_t channelMask = 0;
    std::string encoding{};  // "float32", or "pcm<valid>_in_<container>"
    bool isFloat = false;
    bool operator==(const CaptureFormatDescription &) const = default;
};

std::optional<CaptureFormatDescription> describeCaptureFormat(const CaptureWaveFormat &format);

bool isConvertibleSampleLayout(int32_t channels, int32_t bitsPerSample, int32_t validBitsPerSample,
                               int32_t blockAlign, bool isFloat);

// Appends frameCount frames of data (interleaved, in the described layout) to the channel buffers,
// one buffer per channel; a silent buffer appends zeros and is not read. Once buffer 0 holds
// sampleCap samples the rest is dropped. False (nothing appended) when the layout cannot be
// converted, the buffers do not match the channel count, or a buffer that is not silent has no data.
bool appendCaptureBuffer(const void *data, uint32_t frameCount, bool silent,
                         const CaptureFormatDescription &description, size_t sampleCap,
                         std::vector<std::vector<int16_t>> &channelBuffers);

}  // namespace vexo::audio_marker
