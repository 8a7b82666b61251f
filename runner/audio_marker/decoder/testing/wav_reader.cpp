#include "runner/audio_marker/decoder/testing/wav_reader.h"

#include <fstream>
#include <iterator>

namespace vexo::testing {
namespace {

constexpr uint16_t formatPcm = 1;
constexpr uint16_t formatExtensible = 0xFFFE;

uint32_t little32(std::span<const uint8_t> bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

uint16_t little16(std::span<const uint8_t> bytes, size_t at) {
    return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

WavAudio failure(std::string text) {
    WavAudio audio;
    audio.error = std::move(text);
    return audio;
}

}  // namespace

WavAudio parseWav(std::span<const uint8_t> bytes) {
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
        std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE") {
        return failure("not a RIFF WAVE file");
    }
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;
    uint32_t sampleRate = 0;
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(bytes.begin() + at, bytes.begin() + at + 4);
        const uint32_t size = little32(bytes, at + 4);
        const size_t body = at + 8;
        if (size > bytes.size() - body) return failure("chunk " + id + " runs past the end of the file");
        if (id == "fmt ") {
            if (size < 16) return failure("format chunk too short");
            uint16_t format = little16(bytes, body);
            if (format == formatExtensible && size >= 26) format = little16(bytes, body + 24);
            if (format != formatPcm) return failure("not PCM");
            channels = little16(bytes, body + 2);
            sampleRate = little32(bytes, body + 4);
            bitsPerSample = little16(bytes, body + 14);
            if (bitsPerSample != 16) return failure("not 16-bit samples");
            if (channels == 0 || sampleRate == 0 || sampleRate > 0x7FFFFFFF)
                return failure("bad format values");
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) return failure("data before the format chunk");
            WavAudio audio;
            audio.sampleRate = int32_t(sampleRate);
            audio.channels.resize(channels);
            const size_t frames = size / (2u * channels);
            for (auto &channel : audio.channels) channel.reserve(frames);
            for (size_t frame = 0; frame < frames; ++frame) {
                for (size_t c = 0; c < channels; ++c) {
                    audio.channels[c].push_back(int16_t(little16(bytes, body + (frame * channels + c) * 2)));
                }
            }
            return audio;
        }
        at = body + size + (size & 1);  // chunks are padded to an even size
    }
    return failure("no data chunk");
}

WavAudio readWavFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return failure("cannot open " + path);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    WavAudio audio = parseWav(bytes);
    if (!audio.error.empty()) audio.error = path + ": " + audio.error;
    return audio;
}

}  // namespace vexo::testing
