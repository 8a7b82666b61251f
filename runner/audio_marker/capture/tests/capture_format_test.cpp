#include "runner/audio_marker/capture/capture_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runner/audio_marker/capture/hresult.h"

namespace vexo::audio_marker {
namespace {

CaptureWaveFormat extensible(uint16_t channels, uint16_t container, uint16_t valid, CaptureSubFormat sub) {
    return {.formatTag = waveFormatExtensible,
            .channels = channels,
            .samplesPerSecond = 48000,
            .blockAlign = uint16_t(channels * container / 8),
            .bitsPerSample = container,
            .extraSize = 22,
            .validBitsPerSample = valid,
            .channelMask = 0x3,
            .subFormat = sub};
}

TEST(CaptureFormat, TheRequestedFormatReadsAsStereoPcm16At44100) {
    const auto description = describeCaptureFormat(requestedCaptureFormat());
    ASSERT_TRUE(description);
    EXPECT_EQ(*description, (CaptureFormatDescription{.sampleRate = 44100,
                                                      .channels = 2,
                                                      .bitsPerSample = 16,
                                                      .validBitsPerSample = 16,
                                                      .blockAlign = 4,
                                                      .channelMask = 0,
                                                      .encoding = "pcm16_in_16",
                                                      .isFloat = false}));
}

TEST(CaptureFormat, ExtensibleFormatsTakeTheirValidBitsMaskAndSubFormat) {
    const auto pcm = describeCaptureFormat(extensible(2, 32, 24, CaptureSubFormat::pcm));
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->encoding, "pcm24_in_32");
    EXPECT_EQ(pcm->channelMask, 0x3u);
    EXPECT_FALSE(pcm->isFloat);

    const auto unstated = describeCaptureFormat(extensible(2, 24, 0, CaptureSubFormat::pcm));
    ASSERT_TRUE(unstated);
    EXPECT_EQ(unstated->encoding, "pcm24_in_24");

    const auto floating = describeCaptureFormat(extensible(8, 32, 32, CaptureSubFormat::ieeeFloat));
    ASSERT_TRUE(floating);
    EXPECT_EQ(floating->encoding, "float32");
    EXPECT_TRUE(floating->isFloat);

    CaptureWaveFormat plainFloat{.formatTag = waveFormatIeeeFloat,
                                 .channels = 1,
                                 .samplesPerSecond = 44100,
                                 .blockAlign = 4,
                                 .bitsPerSample = 32,
                                 .channelMask = 0xFF};
    const auto plain = describeCaptureFormat(plainFloat);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->channelMask, 0u) << "only the extensible format has a mask";
}

TEST(CaptureFormat, RefusesWhatTheConversionCannotRead) {
    CaptureWaveFormat shortExtension = extensible(2, 16, 16, CaptureSubFormat::pcm);
    shortExtension.extraSize = 21;
    CaptureWaveFormat noRate = requestedCaptureFormat();
    noRate.samplesPerSecond = 0;
    CaptureWaveFormat otherTag = requestedCaptureFormat();
    otherTag.formatTag = 2;
    CaptureWaveFormat wrongAlign = requestedCaptureFormat();
    wrongAlign.blockAlign = 6;
    CaptureWaveFormat eightBit = requestedCaptureFormat();
    eightBit.bitsPerSample = 8;
    eightBit.blockAlign = 2;
    CaptureWaveFormat nineChannels = extensible(9, 16, 16, CaptureSubFormat::pcm);
    for (const CaptureWaveFormat &format :
         {shortExtension, extensible(2, 16, 16, CaptureSubFormat::other), noRate, otherTag, wrongAlign,
          eightBit, nineChannels, extensible(2, 16, 20, CaptureSubFormat::pcm),
          extensible(2, 32, 24, CaptureSubFormat::ieeeFloat),
          extensible(1, 16, 16, CaptureSubFormat::ieeeFloat)}) {
        EXPECT_FALSE(describeCaptureFormat(format))
            << format.formatTag << " " << format.channels << "x" << format.bitsPerSample;
    }
}

template <typename T>
std::vector<uint8_t> bytesOf(const std::vector<T> &values) {
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

CaptureFormatDescription layout(int32_t channels, int32_t container, int32_t valid, bool isFloat = false) {
    return {.sampleRate = 48000,
            .channels = channels,
            .bitsPerSample = container,
            .validBitsPerSample = valid,
            .blockAlign = channels * container / 8,
            .isFloat = isFloat};
}

std::vector<int16_t> convertMono(const std::vector<uint8_t> &bytes, uint32_t frames,
                                 const CaptureFormatDescription &description) {
    std::vector<std::vector<int16_t>> channels(1);
    EXPECT_TRUE(appendCaptureBuffer(bytes.data(), frames, false, description, 1000, channels));
    return channels[0];
}

TEST(CaptureFormat, IntegerSamplesBecome16BitByTheirValidBits) {
    EXPECT_EQ(convertMono(bytesOf<int16_t>({-32768, 32767, 1}), 3, layout(1, 16, 16)),
              (std::vector<int16_t>{-32768, 32767, 1}));
    // 12 valid bits in 16: the low 4 bits are padding and come out cleared.
    EXPECT_EQ(convertMono(bytesOf<int16_t>({0x1237, -0x1237}), 2, layout(1, 16, 12)),
              (std::vector<int16_t>{0x1230, -0x1240}));
    // 24 valid bits in 32: the top 16 bits of the container.
    EXPECT_EQ(convertMono(bytesOf<int32_t>({0x12345600, int32_t(0x80000000), -256}), 3, layout(1, 32, 24)),
              (std::vector<int16_t>{0x1234, -32768, -1}));
    EXPECT_EQ(convertMono(bytesOf<int32_t>({0x7FFFFFFF, 0x00010000}), 2, layout(1, 32, 32)),
              (std::vector<int16_t>{32767, 1}));
    // Packed 24-bit samples, sign-extended from bit 23.
    const std::vector<uint8_t> packed{0x00, 0x34, 0x12, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(convertMono(packed, 3, layout(1, 24, 24)), (std::vector<int16_t>{0x1234, -32768, -1}));
    // 20 valid bits in a 24-bit container.
    const std::vector<uint8_t> twenty{0x50, 0x34, 0x12};
    EXPECT_EQ(convertMono(twenty, 1, layout(1, 24, 20)), (std::vector<int16_t>{0x1234}));
}

TEST(CaptureFormat, FloatSamplesAreClampedScaledAndRoundedHalfAway) {
    EXPECT_EQ(convertMono(bytesOf<float>({1.5f, -1.5f, 0.5f, -0.5f, 0.0f}), 5, layout(1, 32, 32, true)),
              (std::vector<int16_t>{32767, -32767, 16384, -16384, 0}));
}

TEST(CaptureFormat, FramesInterleaveIntoTheirChannels) {
    std::vector<std::vector<int16_t>> channels(2);
    ASSERT_TRUE(appendCaptureBuffer(bytesOf<int16_t>({1, -1, 2, -2}).data(), 2, false, layout(2, 16, 16), 100,
                                    channels));
    EXPECT_EQ(channels[0], (std::vector<int16_t>{1, 2}));
    EXPECT_EQ(channels[1], (std::vector<int16_t>{-1, -2}));
}

TEST(CaptureFormat, SilentBuffersAppendZerosWithoutReadingAndTheCapDropsTheRest) {
    std::vector<std::vector<int16_t>> channels{{7}, {7}};
    ASSERT_TRUE(appendCaptureBuffer(nullptr, 3, true, layout(2, 16, 16), 100, channels));
    EXPECT_EQ(channels[0], (std::vector<int16_t>{7, 0, 0, 0}));
    EXPECT_EQ(channels[1], (std::vector<int16_t>{7, 0, 0, 0}));

    ASSERT_TRUE(appendCaptureBuffer(bytesOf<int16_t>({1, 1, 2, 2, 3, 3}).data(), 3, false, layout(2, 16, 16),
                                    5, channels));
    EXPECT_EQ(channels[0], (std::vector<int16_t>{7, 0, 0, 0, 1}));
    EXPECT_EQ(channels[1].size(), 5u);
    const int16_t none[2]{};
    ASSERT_TRUE(appendCaptureBuffer(none, 0, false, layout(2, 16, 16), 5, channels)) << "an empty buffer";
}

TEST(CaptureFormat, RefusedBuffersAppendNothing) {
    std::vector<std::vector<int16_t>> two(2);
    std::vector<std::vector<int16_t>> one(1);
    const std::vector<uint8_t> data(16);
    EXPECT_FALSE(appendCaptureBuffer(nullptr, 1, false, layout(2, 16, 16), 100, two));
    EXPECT_FALSE(appendCaptureBuffer(data.data(), 1, false, layout(2, 16, 16), 100, one));
    CaptureFormatDescription badAlign = layout(2, 16, 16);
    badAlign.blockAlign = 3;
    EXPECT_FALSE(appendCaptureBuffer(data.data(), 1, false, badAlign, 100, two));
    EXPECT_TRUE(two[0].empty());
    EXPECT_TRUE(one[0].empty());
}

TEST(CaptureFormat, SampleLayoutRules) {
    struct Case {
        int32_t channels, container, valid, align;
        bool isFloat, convertible;
    };
    for (const Case &c :
         {Case{1, 16, 16, 2, false, true}, Case{8, 32, 32, 32, true, true}, Case{2, 24, 1, 6, false, true},
          Case{0, 16, 16, 0, false, false}, Case{9, 16, 16, 18, false, false},
          Case{2, 20, 20, 5, false, false}, Case{2, 16, 0, 4, false, false}, Case{2, 16, 17, 4, false, false},
          Case{2, 32, 24, 8, true, false}, Case{2, 16, 16, 8, false, false}}) {
        EXPECT_EQ(isConvertibleSampleLayout(c.channels, c.container, c.valid, c.align, c.isFloat),
                  c.convertible)
            << c.channels << "x" << c.valid << "/" << c.container << " align " << c.align;
    }
}

TEST(Hresult, TextAndWin32Codes) {
    EXPECT_EQ(formatHresultText(hresultOk), "0x00000000");
    EXPECT_EQ(formatHresultText(hresultCancelled), "0x800704C7");
    EXPECT_EQ(formatHresultText(int32_t(0x88890004)), "0x88890004");
    EXPECT_EQ(hresultFromWin32(1223), hresultCancelled);
    EXPECT_EQ(hresultFromWin32(1460), hresultTimeout);
    EXPECT_EQ(hresultFromWin32(31), hresultGenFailure);
    EXPECT_EQ(hresultFromWin32(0x12345), int32_t(0x80072345)) << "only the low 16 bits";
    EXPECT_EQ(hresultFromWin32(0), 0);
    EXPECT_EQ(hresultFromWin32(int32_t(0x8007000E)), int32_t(0x8007000E));
    EXPECT_EQ(hresultFromLastError(0), hresultFail);
    EXPECT_EQ(hresultFromLastError(5), int32_t(0x80070005));
}

}  // namespace
}  // namespace vexo::audio_marker
