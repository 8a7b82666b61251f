#include "runner/audio_marker/capture/capture_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vexo::audio_marker {
namespace {

int32_t readSigned(const uint8_t *sample, int32_t containerBits) {
    switch (containerBits) {
        case 16: {
            int16_t value;
            std::memcpy(&value, sample, sizeof value);
            return value;
        }
        case 24: {
            const uint32_t value = uint32_t(sample[0]) | uint32_t(sample[1]) << 8 | uint32_t(sample[2]) << 16;
            return int32_t(value << 8) >> 8;
        }
        default: {
            int32_t value;
            std::memcpy(&value, sample, sizeof value);
            return value;
        }
    }
}

int16_t integerSample(const uint8_t *sample, int32_t containerBits, int32_t validBits) {
    int64_t value = readSigned(sample, containerBits);
    value >>= containerBits - validBits;
    if (validBits > 16) {
        value >>= validBits - 16;
    } else if (validBits < 16) {
        value *= int64_t(1) << (16 - validBits);
    }
    return int16_t(std::clamp<int64_t>(value, -32768, 32767));
}

int16_t floatSample(const uint8_t *sample) {
    float value;
    std::memcpy(&value, sample, sizeof value);
    // A NaN compares false everywhere; it is read as silence rather than left to the conversion.
    if (!(value == value)) return 0;
    return int16_t(std::round(double(std::clamp(value, -1.0f, 1.0f)) * 32767.0));
}

}  // namespace

CaptureWaveFormat requestedCaptureFormat() {
    return {.formatTag = waveFormatPcm,
            .channels = 2,
            .samplesPerSecond = 44100,
            .averageBytesPerSecond = 176400,
            .blockAlign = 4,
            .bitsPerSample = 16,
            .extraSize = 0};
}

bool isConvertibleSampleLayout(int32_t channels, int32_t bitsPerSample, int32_t validBitsPerSample,
                               int32_t blockAlign, bool isFloat) {
    if (channels < 1 || channels > 8) return false;
    if (bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32) return false;
    if (validBitsPerSample < 1 || validBitsPerSample > bitsPerSample) return false;
    if (isFloat && (bitsPerSample != 32 || validBitsPerSample != 32)) return false;
    return blockAlign == channels * bitsPerSample / 8;
}

std::optional<CaptureFormatDescription> describeCaptureFormat(const CaptureWaveFormat &format) {
    CaptureFormatDescription description;
    switch (format.formatTag) {
        case waveFormatPcm:
        case waveFormatIeeeFloat:
            description.isFloat = format.formatTag == waveFormatIeeeFloat;
            description.validBitsPerSample = format.bitsPerSample;
            break;
        case waveFormatExtensible:
            if (format.extraSize < 22) return std::nullopt;
            if (format.subFormat == CaptureSubFormat::other) return std::nullopt;
            description.isFloat = format.subFormat == CaptureSubFormat::ieeeFloat;
            description.validBitsPerSample =
                format.validBitsPerSample != 0 ? format.validBitsPerSample : format.bitsPerSample;
            description.channelMask = format.channelMask;
            break;
        default:
            return std::nullopt;
    }
    description.sampleRate = int32_t(std::min<uint32_t>(format.samplesPerSecond, INT32_MAX));
    description.channels = format.channels;
    description.bitsPerSample = format.bitsPerSample;
    description.blockAlign = format.blockAlign;
    if (format.samplesPerSecond == 0 ||
        !isConvertibleSampleLayout(description.channels, description.bitsPerSample,
                                   description.validBitsPerSample, description.blockAlign,
                                   description.isFloat)) {
        return std::nullopt;
    }
    description.encoding = description.isFloat ? std::string("float32")
                                               : "pcm" + std::to_string(description.validBitsPerSample) +
                                                     "_in_" + std::to_string(description.bitsPerSample);
    return description;
}

bool appendCaptureBuffer(const void *data, uint32_t frameCount, bool silent,
                         const CaptureFormatDescription &description, size_t sampleCap,
                         std::vector<std::vector<int16_t>> &channelBuffers) {
    if (!isConvertibleSampleLayout(description.channels, description.bitsPerSample,
                                   description.validBitsPerSample, description.blockAlign,
                                   description.isFloat) ||
        channelBuffers.size() != size_t(description.channels) || (!silent && data == nullptr)) {
        return false;
    }
    const auto *bytes = static_cast<const uint8_t *>(data);
    const size_t sampleBytes = size_t(description.bitsPerSample) / 8;
    for (uint32_t frame = 0; frame < frameCount; ++frame) {
        if (channelBuffers[0].size() >= sampleCap) break;
        for (size_t channel = 0; channel < channelBuffers.size(); ++channel) {
            int16_t value = 0;
            if (!silent) {
                const uint8_t *sample =
                    bytes + size_t(frame) * size_t(description.blockAlign) + channel * sampleBytes;
                value = description.isFloat ? floatSample(sample)
                                            : integerSample(sample, description.bitsPerSample,
                                                            description.validBitsPerSample);
            }
            channelBuffers[channel].push_back(value);
        }
    }
    return true;
}

}  // namespace vexo::audio_marker
