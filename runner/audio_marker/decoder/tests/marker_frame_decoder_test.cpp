#include "runner/audio_marker/decoder/marker_frame_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "runner/audio_marker/decoder/testing/audio_marker_signal_generator.h"

namespace vexo::audio_marker {
namespace {

using testing::AudioMarkerSignalGenerator;
using testing::BlendedSymbol;
using testing::FramedMarkerSignal;

std::vector<int16_t> sine(int32_t rate, double frequency, size_t count, double amplitude = 0.5,
                          double phase = 0.3) {
    std::vector<int16_t> samples(count);
    for (size_t n = 0; n < count; ++n) {
        samples[n] = int16_t(std::lround(
            32767.0 * amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(n) / rate + phase)));
    }
    return samples;
}

// The power of one DFT bin over every step-th sample, summed in long double.
long double dftPower(const std::vector<int16_t> &samples, size_t start, size_t count, double frequency,
                     int32_t rate, size_t step) {
    const long double omega = 2.0L * std::numbers::pi_v<long double> * frequency * step / rate;
    std::complex<long double> sum = 0;
    for (size_t k = 0; k * step < count; ++k) {
        sum += (samples[start + k * step] / 32768.0L) * std::polar(1.0L, -omega * k);
    }
    return std::norm(sum);
}

TEST(MarkerFrameCrc, IsTheSmbusCrcOfTheCheckString) {
    const std::string check = "123456789";
    EXPECT_EQ(markerFrameCrc8({reinterpret_cast<const uint8_t *>(check.data()), check.size()}), 0xF4);
    // Code and tag bytes of real frames, computed apart from either of our CRCs.
    struct Case {
        uint8_t code, tag, crc;
    };
    for (const Case &c : {Case{0x31, 0x00, 0xEC}, Case{0x32, 0x07, 0xC6}, Case{0x33, 0x5A, 0x47},
                          Case{0x32, 0xFF, 0x20}, Case{0x34, 0x07, 0xB8}}) {
        const uint8_t bytes[] = {c.code, c.tag};
        EXPECT_EQ(markerFrameCrc8(bytes), c.crc) << int(c.code) << "/" << int(c.tag);
    }
}

TEST(MarkerGoertzel, EqualsTheDecimatedDftBinOfASine) {
    struct Case {
        int32_t rate;
        double tone, measured;
        size_t start, count;
    };
    for (const Case &c :
         {Case{48000, 1000, 1000, 0, 576}, Case{48000, 2000, 2000, 37, 403}, Case{44100, 2000, 2000, 5, 370},
          Case{44100, 1000, 1300, 11, 529}, Case{8000, 1000, 1000, 3, 67}, Case{16000, 2000, 2000, 0, 192}}) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.measured << " Hz");
        const auto samples = sine(c.rate, c.tone, c.start + c.count + 8);
        const size_t step = size_t(std::max(1, c.rate / 16000));
        const long double expected = dftPower(samples, c.start, c.count, c.measured, c.rate, step);
        const double power = goertzelPower(samples, c.start, c.count, c.measured, c.rate);
        EXPECT_NEAR(power / double(expected), 1.0, 1e-9);
    }
    const auto samples = sine(48000, 1000, 100);
    EXPECT_EQ(goertzelPower(samples, 10, 0, 1000, 48000), 0.0);
}

TEST(MarkerSymbol, WindowMayEndAtTheLastSampleButNotPastIt) {
    // Symbol 0 of a frame at 0 with L = 100 and no guard takes samples 0..99.
    struct Case {
        size_t available;
        double offset, guard;
        bool ok;
    };
    for (const Case &c : {Case{100, 0, 0, true}, Case{99, 0, 0, false}, Case{100, 0.5, 0, false},
                          Case{100, 0.49, 0, true}, Case{100, -0.5, 0, false}, Case{100, -0.49, 0, true},
                          Case{70, 0, 0.3, true}, Case{69, 0, 0.3, false}, Case{100, 0, 0.5, false}}) {
        SCOPED_TRACE(::testing::Message()
                     << c.available << " samples, offset " << c.offset << ", guard " << c.guard);
        const auto samples = sine(16000, 1000, c.available);
        EXPECT_EQ(measureMarkerSymbol(samples, 0, 0, 100.0, c.offset, c.guard, 16000).ok, c.ok);
    }
    const auto samples = sine(16000, 2000, 400);
    EXPECT_TRUE(measureMarkerSymbol(samples, 300, 0, 100.0, 0, 0, 16000).ok);
    EXPECT_FALSE(measureMarkerSymbol(samples, 301, 0, 100.0, 0, 0, 16000).ok);
    EXPECT_TRUE(measureMarkerSymbol(samples, 0, 3, 100.0, 0, 0, 16000).ok);
    EXPECT_FALSE(measureMarkerSymbol(samples, 0, 4, 100.0, 0, 0, 16000).ok);
}

TEST(MarkerSymbol, ReadsTheStrongerToneAndEqualPowersAsZero) {
    const auto low = sine(48000, 1000, 576);
    const auto high = sine(48000, 2000, 576);
    const MarkerSymbol zero = measureMarkerSymbol(low, 0, 0, 576.0, 0, 0.15, 48000);
    const MarkerSymbol one = measureMarkerSymbol(high, 0, 0, 576.0, 0, 0.15, 48000);
    EXPECT_FALSE(zero.bit);
    EXPECT_TRUE(one.bit);
    EXPECT_GT(zero.ratio, 100.0);
    EXPECT_GT(one.ratio, 100.0);

    // Only the window's last sample set: both tones measure exactly its square.
    std::vector<int16_t> impulse(100, 0);
    impulse[99] = 12000;
    const MarkerSymbol equal = measureMarkerSymbol(impulse, 0, 0, 100.0, 0, 0, 16000);
    ASSERT_TRUE(equal.ok);
    EXPECT_FALSE(equal.bit);
    EXPECT_EQ(equal.ratio, 1.0);

    const std::vector<int16_t> silence(600, 0);
    const MarkerSymbol quiet = measureMarkerSymbol(silence, 0, 0, 576.0, 0, 0.15, 48000);
    ASSERT_TRUE(quiet.ok);
    EXPECT_FALSE(quiet.bit);
    EXPECT_EQ(quiet.ratio, 0.0);
}

// A frame of 0x32 with tag 0 in the middle of a second of silence.
struct FrameCase {
    const char *name;
    int32_t rate;
    FramedMarkerSignal frame;
    bool found;
    bool softRecovered;
};

TEST(MarkerFrameAt, DecodesAtTheNominalTiming) {
    const std::vector<FrameCase> cases{
        {"clean at 48 kHz", 48000, {.markerCode = 0x32, .payloadTag = 0x07}, true, false},
        {"clean at 44.1 kHz, phase restarting",
         44100,
         {.markerCode = 0x31, .payloadTag = 0xFF, .phaseContinuous = false},
         true,
         false},
        {"clean at 8 kHz", 8000, {.markerCode = 0x33, .payloadTag = 0x5A}, true, false},
        {"one weak flipped code bit",
         48000,
         {.markerCode = 0x32, .payloadTag = 0x07, .blendedSymbols = {{20, 0.6}}},
         true,
         true},
        {"one weak flipped CRC bit",
         44100,
         {.markerCode = 0x33, .payloadTag = 0x01, .blendedSymbols = {{36, 0.62}}},
         true,
         true},
        {"strongly flipped tag bit",
         48000,
         {.markerCode = 0x32, .payloadTag = 0x07, .flippedSymbols = {30}},
         false,
         false},
        {"code 0x34 with its right CRC", 48000, {.markerCode = 0x34, .payloadTag = 0x07}, false, false},
        {"inverted CRC", 48000, {.markerCode = 0x32, .payloadTag = 0x07, .validCrc = false}, false, false},
        // Pair (31, 37) repairs the frame sent, pair (38, 39) makes tag 1 with its CRC: which one
        // was sent cannot be told.
        {"two repairs that disagree",
         48000,
         {.markerCode = 0x32,
          .payloadTag = 0x00,
          .blendedSymbols = {{31, 0.56}, {37, 0.56}, {38, 0.44}, {39, 0.44}}},
         false,
         false},
    };
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.name);
        AudioMarkerSignalGenerator signal(c.rate);
        signal.silence(0.25);
        const double start = signal.framedMarker(c.frame);
        signal.silence(0.25);
        const auto samples = signal.samples();
        const MarkerFrameAttempt attempt =
            decodeMarkerFrameAt(samples, uint64_t(start), c.rate, signal.nominalSymbolLength());
        ASSERT_EQ(attempt.frame.has_value(), c.found);
        if (!c.found) continue;
        EXPECT_EQ(attempt.frame->markerCode, c.frame.markerCode);
        EXPECT_EQ(attempt.frame->payloadTag, c.frame.payloadTag);
        EXPECT_EQ(attempt.frame->markerId, std::string("marker_") + char('a' + c.frame.markerCode - 0x31));
        EXPECT_EQ(attempt.frame->position, int64_t(start));
        EXPECT_EQ(attempt.frame->softRecovered, c.softRecovered);
        if (c.softRecovered) {
            EXPECT_EQ(attempt.softRecoveryTrials.value(), attempt.timingLocked ? 30 : 15);
        } else {
            EXPECT_FALSE(attempt.frame->timingLocked);
            EXPECT_FALSE(attempt.timingLocked);
            EXPECT_EQ(attempt.softRecoveryTrials.value(), 0);
        }
    }
}

TEST(MarkerFrameAt, NeedsTheLastSymbolsWindowButNoMore) {
    AudioMarkerSignalGenerator signal(48000);
    signal.silence(0.01);
    const double start = signal.framedMarker({.markerCode = 0x32, .payloadTag = 0x07});
    const auto samples = signal.samples();
    // The last symbol is measured up to 15 % of a symbol before its end.
    const auto end = size_t(std::lround(start + 39.85 * 576.0));
    const std::vector<int16_t> exact(samples.begin(), samples.begin() + std::ptrdiff_t(end));
    const std::vector<int16_t> short_(samples.begin(), samples.begin() + std::ptrdiff_t(end - 1));
    EXPECT_TRUE(decodeMarkerFrameAt(exact, uint64_t(start), 48000, 576.0).frame);
    EXPECT_FALSE(decodeMarkerFrameAt(short_, uint64_t(start), 48000, 576.0).frame);
}

TEST(MarkerFrameAt, GivesNothingWhenThePreambleDoesNotRead) {
    AudioMarkerSignalGenerator signal(48000);
    signal.silence(0.1);
    const double start = signal.framedMarker({.markerCode = 0x32, .flippedSymbols = {3}});
    signal.silence(0.1);
    const auto samples = signal.samples();
    const MarkerFrameAttempt attempt = decodeMarkerFrameAt(samples, uint64_t(start), 48000, 576.0);
    EXPECT_FALSE(attempt.frame);
    EXPECT_FALSE(attempt.timingLocked);
    EXPECT_EQ(attempt.softRecoveryTrials.value(), 0);
}

TEST(MarkerFrameSoft, TriesAllFifteenFlipsOfTheFiveWeakestPayloadBits) {
    AudioMarkerSignalGenerator signal(48000);
    const double start = signal.framedMarker({.markerCode = 0x32, .payloadTag = 0x07});
    signal.silence(0.05);
    const auto samples = signal.samples();
    MarkerBits bits{};
    MarkerRatios ratios{};
    for (int j = 0; j < markerFrameSymbols; ++j) {
        const MarkerSymbol symbol = measureMarkerSymbol(samples, uint64_t(start), j, 576.0, 0, 0.15, 48000);
        bits[size_t(j)] = symbol.bit;
        ratios[size_t(j)] = symbol.ratio;
    }
    ASSERT_TRUE(parseMarkerFrame(bits, ratios, 0, false, false));

    // Two bits of the tag broken and made the least certain: only the pair flip repairs them; the
    // preamble's weak ratios do not make its bits candidates.
    ratios[0] = 0.5;
    bits[26] = !bits[26];
    bits[29] = !bits[29];
    ratios[26] = 2.0;
    ratios[29] = 2.0;
    SaturatingCount trials(5);
    const std::optional<MarkerFrame> repaired = recoverMarkerFrameSoft(bits, ratios, 123, true, trials);
    ASSERT_TRUE(repaired);
    EXPECT_EQ(trials.value(), 20);
    EXPECT_EQ(repaired->payloadTag, 0x07);
    EXPECT_EQ(repaired->position, 123);
    EXPECT_TRUE(repaired->softRecovered);
    EXPECT_TRUE(repaired->timingLocked);
    EXPECT_EQ(repaired->confidence, 0.5);

    // The sixth weakest bit is out of reach.
    bits[26] = !bits[26];
    bits[33] = !bits[33];
    ratios[26] = 100.0;
    for (int j : {16, 17, 18, 19}) ratios[size_t(j)] = 3.0;
    ratios[33] = 3.5;
    SaturatingCount more;
    EXPECT_FALSE(recoverMarkerFrameSoft(bits, ratios, 0, false, more));
    EXPECT_EQ(more.value(), 15);
}

TEST(MarkerTimingLock, FollowsAFrameWhoseTimingIsOff) {
    const FramedMarkerSignal sent{.markerCode = 0x31, .payloadTag = 0x3C};
    AudioMarkerSignalGenerator signal(44100);
    signal.silence(0.05);
    const double start = signal.framedMarker(sent);
    signal.silence(0.05);
    const auto samples = signal.samples();
    const double length = signal.nominalSymbolLength();
    const std::array<uint8_t, 5> bytes = AudioMarkerSignalGenerator::frameBytes(sent);
    const auto sentBits = [&] {
        MarkerBits bits{};
        for (int j = 0; j < markerFrameSymbols; ++j)
            bits[size_t(j)] = ((bytes[size_t(j / 8)] >> (7 - j % 8)) & 1) != 0;
        return bits;
    }();
    const auto smallest = [](const MarkerRatios &ratios) {
        return *std::min_element(ratios.begin(), ratios.end());
    };

    const MarkerSymbols onTime = measureSymbolsTimingLocked(samples, uint64_t(start), 44100, length);
    ASSERT_TRUE(onTime.ok);
    EXPECT_EQ(onTime.bits, sentBits);

    // Measured from a quarter of a symbol late, the lock moves back onto the symbols: its least
    // certain symbol is far more certain than at the fixed timing.
    const uint64_t late = uint64_t(std::llround(start + 0.25 * length));
    const MarkerSymbols locked = measureSymbolsTimingLocked(samples, late, 44100, length);
    ASSERT_TRUE(locked.ok);
    EXPECT_EQ(locked.bits, sentBits);
    MarkerRatios fixed{};
    for (int j = 0; j < markerFrameSymbols; ++j) {
        fixed[size_t(j)] = measureMarkerSymbol(samples, late, j, length, 0, 0.15, 44100).ratio;
    }
    EXPECT_GT(smallest(locked.ratios), 4 * smallest(fixed));

    // A preamble symbol no timing reads right fails the whole measurement.
    AudioMarkerSignalGenerator broken(44100);
    const double brokenStart = broken.framedMarker({.markerCode = 0x31, .flippedSymbols = {9}});
    broken.silence(0.05);
    EXPECT_FALSE(measureSymbolsTimingLocked(broken.samples(), uint64_t(brokenStart), 44100, length).ok);
}

TEST(MarkerFramePreference, DirectBeatsSoftThenOnlyAStrictlyHigherConfidence) {
    const MarkerFrame direct{.markerId = "marker_b", .markerCode = 0x32, .confidence = 5.0};
    MarkerFrame soft = direct;
    soft.softRecovered = true;
    soft.confidence = 50.0;
    MarkerFrame higher = direct;
    higher.confidence = 5.5;
    EXPECT_TRUE(isPreferredMarkerFrame(direct, std::nullopt));
    EXPECT_TRUE(isPreferredMarkerFrame(soft, std::nullopt));
    EXPECT_TRUE(isPreferredMarkerFrame(direct, soft));
    EXPECT_FALSE(isPreferredMarkerFrame(soft, direct));
    EXPECT_TRUE(isPreferredMarkerFrame(higher, direct));
    EXPECT_FALSE(isPreferredMarkerFrame(direct, higher));
    EXPECT_FALSE(isPreferredMarkerFrame(direct, direct));
}

TEST(MarkerPreambleCandidates, NeighboursMergeOnlyWhenStrictlyBetter) {
    struct Case {
        const char *name;
        std::vector<PreambleCandidate> before;
        PreambleCandidate added;
        std::vector<PreambleCandidate> after;
    };
    const std::vector<Case> cases{
        {"first", {}, {100, 3.0}, {{100, 3.0}}},
        {"near and stronger moves the last", {{100, 3.0}}, {180, 3.5}, {{180, 3.5}}},
        {"near and equal is dropped", {{100, 3.0}}, {180, 3.0}, {{100, 3.0}}},
        {"near and weaker is dropped", {{100, 3.0}}, {199, 2.0}, {{100, 3.0}}},
        {"at the separation is appended", {{100, 3.0}}, {200, 1.0}, {{100, 3.0}, {200, 1.0}}},
        {"only the last one is looked at", {{0, 9.0}, {150, 1.0}}, {210, 2.0}, {{0, 9.0}, {210, 2.0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PreambleCandidate> candidates = c.before;
        addPreambleCandidate(candidates, c.added, 100);
        EXPECT_EQ(candidates, c.after);
    }
}

TEST(MarkerPreambleScan, FindsAFrameAndCountsEveryPositionAndDrift) {
    for (const int32_t rate : {48000, 44100}) {
        SCOPED_TRACE(rate);
        AudioMarkerSignalGenerator signal(rate);
        signal.silence(0.1);
        const double start = signal.framedMarker({.markerCode = 0x31, .payloadTag = 9});
        signal.silence(0.1);
        const auto samples = signal.samples();
        const double length = signal.nominalSymbolLength();
        AudioMarkerCounters counters;
        const auto candidates = scanMarkerPreambles(samples, rate, length, counters);
        ASSERT_EQ(candidates.size(), 1u);
        EXPECT_NEAR(double(candidates[0].position), start, length / 4.0);
        EXPECT_GT(candidates[0].score, 100.0);
        const uint64_t hop = uint64_t(std::lround(length / 8.0));
        const uint64_t span = uint64_t(std::ceil(1.04 * 16.0 * length));
        EXPECT_EQ(counters.acquisitionCandidateCount.value(),
                  int32_t(9 * ((samples.size() - span) / hop + 1)));
        EXPECT_EQ(counters.preambleCandidateCount.value(), 1);

        const MarkerFrameAttempt attempt = decodeMarkerFrameNear(samples, candidates[0], rate, length);
        ASSERT_TRUE(attempt.frame);
        EXPECT_EQ(attempt.frame->payloadTag, 9);
        EXPECT_FALSE(attempt.frame->softRecovered);
    }
    AudioMarkerCounters counters;
    const std::vector<int16_t> short_(8805, 0);
    EXPECT_TRUE(scanMarkerPreambles(short_, 44100, 529.2, counters).empty());
    EXPECT_EQ(counters.acquisitionCandidateCount.value(), 0);
}

TEST(MarkerFrameNear, FindsFramesWithAClockDriftAndAnOffTiming) {
    struct Case {
        int32_t rate;
        double drift, offset;
        bool phaseContinuous;
    };
    for (const Case &c : {Case{48000, 0.03, 37.4, true}, Case{48000, -0.035, 0.5, true},
                          Case{44100, 0.02, 20.0, false}, Case{44100, -0.02, 63.0, true}}) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, drift " << c.drift << ", offset " << c.offset);
        AudioMarkerSignalGenerator signal(c.rate);
        signal.silence(0.1);
        const double start = signal.framedMarker({.markerCode = 0x33,
                                                  .payloadTag = 0x42,
                                                  .clockDrift = c.drift,
                                                  .phaseContinuous = c.phaseContinuous});
        signal.silence(0.1);
        signal.addWhiteNoise(0.01, 7);
        const auto samples = signal.samples();
        const double length = signal.nominalSymbolLength();
        // The candidate given is off by offset samples from the frame's start.
        const MarkerFrameAttempt attempt =
            decodeMarkerFrameNear(samples, {uint64_t(std::llround(start - c.offset)), 1.0}, c.rate, length);
        ASSERT_TRUE(attempt.frame);
        EXPECT_EQ(attempt.frame->markerId, "marker_c");
        EXPECT_EQ(attempt.frame->payloadTag, 0x42);
        EXPECT_NEAR(double(attempt.frame->position), start, length / 4.0);
    }
}

}  // namespace
}  // namespace vexo::audio_marker
