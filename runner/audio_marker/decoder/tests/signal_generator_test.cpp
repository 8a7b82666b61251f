#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runner/audio_marker/decoder/testing/audio_marker_signal_generator.h"
#include "runner/audio_marker/decoder/testing/wav_reader.h"

namespace vexo::testing {
namespace {

TEST(MarkerSignalGenerator, BuildsFramesWithTheirReferenceBytes) {
    const std::string check = "123456789";
    EXPECT_EQ(
        AudioMarkerSignalGenerator::crc8({reinterpret_cast<const uint8_t *>(check.data()), check.size()}),
        0xF4);
    struct Case {
        FramedMarkerSignal frame;
        std::array<uint8_t, 5> bytes;
    };
    for (const Case &c : {Case{{.markerCode = 0x31, .payloadTag = 0x00}, {0xA5, 0x5A, 0x31, 0x00, 0xEC}},
                          Case{{.markerCode = 0x32, .payloadTag = 0x07}, {0xA5, 0x5A, 0x32, 0x07, 0xC6}},
                          Case{{.markerCode = 0x33, .payloadTag = 0x5A}, {0xA5, 0x5A, 0x33, 0x5A, 0x47}},
                          Case{{.markerCode = 0x32, .payloadTag = 0x07, .validCrc = false},
                               {0xA5, 0x5A, 0x32, 0x07, 0x39}}}) {
        EXPECT_EQ(AudioMarkerSignalGenerator::frameBytes(c.frame), c.bytes);
    }
}

TEST(MarkerSignalGenerator, PlacesAFrameOfFortySymbolsAfterItsOffset) {
    AudioMarkerSignalGenerator signal(48000);
    signal.silence(0.01);
    EXPECT_EQ(signal.size(), 480u);
    const double start = signal.framedMarker({.clockDrift = 0.01}, 10.5);
    EXPECT_EQ(start, 490.5);
    EXPECT_EQ(signal.size(), uint64_t(std::ceil(490.5 + 40 * 576 * 1.01)));
    const auto samples = signal.samples();
    EXPECT_EQ(samples[490], 0);
    EXPECT_NE(samples[492], 0);
}

TEST(MarkerSignalGenerator, QuantisesClipsAndInverts) {
    AudioMarkerSignalGenerator signal(8000);
    signal.silenceSamples(4);
    signal.addDc(0.5);
    EXPECT_EQ(signal.samples(), (std::vector<int16_t>{16384, 16384, 16384, 16384}));
    signal.applyGain(3.0);
    EXPECT_EQ(signal.samples(), (std::vector<int16_t>{32767, 32767, 32767, 32767}));
    signal.addDc(-4.0);
    EXPECT_EQ(signal.samples(), (std::vector<int16_t>{-32768, -32768, -32768, -32768}));
    signal.clip(0.25);
    EXPECT_EQ(signal.samples(), (std::vector<int16_t>{-8192, -8192, -8192, -8192}));
    const std::vector<int16_t> loud{-32768, -1, 0, 32767};
    EXPECT_EQ(AudioMarkerSignalGenerator::antiphase(loud), (std::vector<int16_t>{32767, 1, 0, -32767}));
}

TEST(MarkerSignalGenerator, MakesTheSameNoiseForTheSameSeed) {
    const auto noise = [](uint64_t seed) {
        AudioMarkerSignalGenerator signal(48000);
        signal.silence(1.0);
        signal.addWhiteNoise(0.1, seed);
        return signal.samples();
    };
    const auto first = noise(5);
    EXPECT_EQ(first, noise(5));
    EXPECT_NE(first, noise(6));
    double sum = 0;
    for (const int16_t sample : first) sum += (sample / 32768.0) * (sample / 32768.0);
    EXPECT_NEAR(std::sqrt(sum / double(first.size())), 0.1, 0.002);
}

std::vector<uint8_t> wavBytes(uint16_t format, uint16_t channels, uint16_t bits, std::vector<int16_t> samples,
                              bool extraChunk = false) {
    std::vector<uint8_t> out;
    const auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    const auto put16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    const auto tag = [&](const char *id) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(id[i]));
    };
    tag("RIFF");
    put32(0);
    tag("WAVE");
    if (extraChunk) {
        tag("LIST");
        put32(3);
        for (const uint8_t byte : {1, 2, 3, 0}) out.push_back(byte);  // odd size, padded
    }
    tag("fmt ");
    put32(16);
    put16(format);
    put16(channels);
    put32(44100);
    put32(44100u * channels * 2);
    put16(uint16_t(channels * 2));
    put16(bits);
    tag("data");
    put32(uint32_t(samples.size() * 2));
    for (const int16_t s : samples) put16(uint16_t(s));
    return out;
}

TEST(WavReader, ReadsSixteenBitPcmByChannel) {
    const WavAudio stereo = parseWav(wavBytes(1, 2, 16, {1, -1, 2, -2, 32767, -32768}, true));
    ASSERT_EQ(stereo.error, "");
    EXPECT_EQ(stereo.sampleRate, 44100);
    ASSERT_EQ(stereo.channels.size(), 2u);
    EXPECT_EQ(stereo.channels[0], (std::vector<int16_t>{1, 2, 32767}));
    EXPECT_EQ(stereo.channels[1], (std::vector<int16_t>{-1, -2, -32768}));

    EXPECT_EQ(parseWav(wavBytes(6, 1, 16, {1})).error, "not PCM");  // A-law
    EXPECT_EQ(parseWav(wavBytes(1, 1, 8, {1})).error, "not 16-bit samples");
    auto truncated = wavBytes(1, 1, 16, {1, 2, 3});
    truncated.pop_back();
    EXPECT_EQ(parseWav(truncated).error, "chunk data runs past the end of the file");
    EXPECT_EQ(parseWav(std::vector<uint8_t>{'R', 'I', 'F', 'F'}).error, "not a RIFF WAVE file");
    EXPECT_NE(readWavFile("/nonexistent/marker.wav").error, "");
}

}  // namespace
}  // namespace vexo::testing
