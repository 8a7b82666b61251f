#include "runner/audio_marker/decoder/tone_cadence_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "runner/audio_marker/decoder/testing/audio_marker_signal_generator.h"

namespace vexo::audio_marker {
namespace {

using testing::AudioMarkerSignalGenerator;

constexpr int32_t rate = 44100;
constexpr double toneB = 1950.0;

AudioMarkerChannelAnalysis analyse(const std::vector<int16_t> &samples, double minimum = 6.3,
                                   int32_t sampleRate = rate, uint64_t path = 0) {
    return analyseToneCadenceChannel(samples, sampleRate, "tone_b", toneB, minimum, path);
}

// The strongest match of each run of matching positions, found by trying every position.
std::vector<double> strongestMatchPerCadence(const std::vector<int16_t> &samples) {
    const auto windows = measureToneWindows(samples, rate, toneB);
    std::vector<double> strongest;
    uint64_t last = 0;
    for (uint64_t i = 0; i + toneCadenceWindows <= windows.size(); ++i) {
        const auto match = matchToneCadence(windows, i);
        if (!match) continue;
        if (strongest.empty() || i - last >= 60) {
            strongest.push_back(match->confidence);
        } else {
            strongest.back() = std::max(strongest.back(), match->confidence);
        }
        last = i;
    }
    return strongest;
}

TEST(ToneTable, NamesThreeFrequencies) {
    EXPECT_EQ(toneMarkerFrequency("tone_a"), 1250.0);
    EXPECT_EQ(toneMarkerFrequency("tone_b"), 1950.0);
    EXPECT_EQ(toneMarkerFrequency("tone_c"), 2750.0);
    EXPECT_EQ(toneMarkerFrequency("tone_d"), std::nullopt);
    EXPECT_EQ(toneMarkerFrequency("marker_a"), std::nullopt);
    EXPECT_EQ(toneMarkerFrequency("Tone_a"), std::nullopt);
    EXPECT_EQ(toneWindowLength(44100), 1764u);
    EXPECT_EQ(toneWindowHop(44100), 882u);
    EXPECT_EQ(toneWindowLength(8025), 321u);
    EXPECT_EQ(toneWindowHop(8025), 161u);  // 160.5 rounds away from zero
    EXPECT_EQ(toneWindowHop(1), 1u);
}

TEST(ToneGoertzel, EqualsTheHannWeightedDftBinOfASine) {
    struct Case {
        int32_t sampleRate;
        double tone, measured;
        size_t start, count;
    };
    for (const Case &c : {Case{44100, 1950, 1950, 0, 1764}, Case{8000, 1250, 1250, 17, 320},
                          Case{48000, 2750, 2850, 100, 1920}, Case{16000, 1950, 1850, 3, 640}}) {
        SCOPED_TRACE(::testing::Message() << c.sampleRate << " Hz, " << c.measured << " Hz");
        std::vector<int16_t> samples(c.start + c.count + 5);
        for (size_t n = 0; n < samples.size(); ++n) {
            samples[n] = int16_t(
                std::lround(20000.0 * std::sin(2 * std::numbers::pi * c.tone * n / c.sampleRate + 1)));
        }
        const long double omega = 2.0L * std::numbers::pi_v<long double> * c.measured / c.sampleRate;
        std::complex<long double> sum = 0;
        for (size_t i = 0; i < c.count; ++i) {
            const long double weight =
                0.5L - 0.5L * std::cos(2.0L * std::numbers::pi_v<long double> * i / (c.count - 1));
            sum += weight * (samples[c.start + i] / 32768.0L) * std::polar(1.0L, -omega * i);
        }
        const double power = goertzelPowerHann(samples, c.start, c.count, c.measured, c.sampleRate);
        EXPECT_NEAR(power / double(std::norm(sum)), 1.0, 1e-9);
    }
    const std::vector<int16_t> two{1000, -1000};
    EXPECT_EQ(goertzelPowerHann(two, 0, 1, 1950, 44100), 0.0);
    EXPECT_EQ(goertzelPowerHann(two, 0, 0, 1950, 44100), 0.0);
}

TEST(ToneWindow, NeedsALoudCleanToneWithoutNeighbours) {
    struct Case {
        const char *name;
        double amplitude, companionHz, companionAmplitude, noise;
        bool present;
    };
    for (const Case &c :
         {Case{"a clean tone", 0.3, 0, 0, 0, true},
          Case{"a faint tone", 0.005, 0, 0, 0, false},  // 0.0035 rms, below 0.004
          Case{"just loud enough", 0.0065, 0, 0, 0, true}, Case{"drowned in noise", 0.05, 0, 0, 0.2, false},
          Case{"a component 80 Hz away", 0.3, toneB + 80, 0.3, 0, false},
          Case{"a component 400 Hz away", 0.3, toneB - 400, 0.3, 0, true}}) {
        SCOPED_TRACE(c.name);
        AudioMarkerSignalGenerator signal(rate);
        signal.addTone(0, 1764, toneB, c.amplitude);
        if (c.companionHz > 0) signal.addTone(0, 1764, c.companionHz, c.companionAmplitude);
        if (c.noise > 0) signal.addWhiteNoise(c.noise, 3);
        const auto samples = signal.samples();
        const ToneWindow window = measureToneWindow(samples, 0, 1764, toneB, rate);
        EXPECT_EQ(window.present, c.present);
        if (c.companionHz == toneB + 80) {
            EXPECT_LT(window.neighbourRatio, 10.0);
        }
    }
    const std::vector<int16_t> silence(1764, 0);
    const ToneWindow quiet = measureToneWindow(silence, 0, 1764, toneB, rate);
    EXPECT_FALSE(quiet.present);
    EXPECT_EQ(quiet.power, 0.0);
}

TEST(ToneCadenceChannel, NinetyHopsAreAnalysedAndOneSampleLessIsNot) {
    for (const int32_t sampleRate : {8000, 44100}) {
        SCOPED_TRACE(sampleRate);
        const size_t hops = 90 * toneWindowHop(sampleRate);
        const auto enough = analyse(std::vector<int16_t>(hops, 0), 6.3, sampleRate, 2);
        EXPECT_TRUE(enough.analysed);
        EXPECT_EQ(enough.status, "tone_cadence_not_found");
        EXPECT_EQ(enough.counters.acquisitionCandidateCount.value(), 1);
        EXPECT_EQ(enough.signalPathIndex, 2);
        const auto tooShort = analyse(std::vector<int16_t>(hops - 1, 0), 6.3, sampleRate);
        EXPECT_FALSE(tooShort.analysed);
        EXPECT_EQ(tooShort.status, "insufficient_samples");
        EXPECT_EQ(tooShort.counters, AudioMarkerCounters{});
    }
}

TEST(ToneCadenceChannel, MatchesOneCadenceOnce) {
    AudioMarkerSignalGenerator signal(rate);
    signal.silence(0.3);
    signal.toneCadence(toneB, 0.3);
    signal.silence(0.3);
    signal.addWhiteNoise(0.003, 5);
    const AudioMarkerChannelAnalysis analysis = analyse(signal.samples());
    EXPECT_EQ(analysis.status, "tone_single_pattern");
    EXPECT_FALSE(analysis.expectedMatch);
    EXPECT_EQ(analysis.counters.consistentFrameCount.value(), 1);
    EXPECT_EQ(analysis.counters.confidenceQualifiedFrameCount.value(), 1);
    // Neighbouring positions match the same cadence too, and merge into the one match.
    EXPECT_GE(analysis.counters.preambleCandidateCount.value(), 2);
    EXPECT_EQ(analysis.selectedQuorumConfidence, 0.0);
}

TEST(ToneCadenceChannel, TwoCadencesDetectTheToneAtTheWeakerConfidence) {
    AudioMarkerSignalGenerator signal(rate);
    signal.silence(0.2);
    signal.toneCadence(toneB, 0.4);
    signal.silence(0.5);
    signal.toneCadence(toneB, 0.05);
    signal.silence(0.2);
    signal.addWhiteNoise(0.004, 9);
    const auto samples = signal.samples();
    const std::vector<double> strongest = strongestMatchPerCadence(samples);
    ASSERT_EQ(strongest.size(), 2u);

    const AudioMarkerChannelAnalysis analysis = analyse(samples, 6.3, rate, 1);
    EXPECT_EQ(analysis.status, "detected_expected");
    ASSERT_TRUE(analysis.expectedMatch);
    EXPECT_EQ(analysis.expectedMatch->markerId, "tone_b");
    EXPECT_EQ(analysis.expectedMatch->confidenceRatio, std::min(strongest[0], strongest[1]));
    EXPECT_EQ(analysis.expectedMatch->consistentFrameCount.value(), 2);
    EXPECT_EQ(analysis.expectedMatch->signalPathIndex, 1);
    EXPECT_EQ(analysis.selectedQuorumConfidence, analysis.expectedMatch->confidenceRatio);
    EXPECT_FALSE(analysis.otherMatch);
    const AudioMarkerCounters &c = analysis.counters;
    EXPECT_EQ(c.consistentFrameCount.value(), 2);
    EXPECT_EQ(c.confidenceQualifiedFrameCount.value(), 2);
    for (const SaturatingCount unused :
         {c.payloadDecodeAttemptCount, c.timingLockedPayloadCount, c.directCrcValidFrameCount,
          c.softRecoveredCrcValidFrameCount, c.softRecoveryCandidateCount, c.crcValidFrameCount}) {
        EXPECT_EQ(unused.value(), 0);
    }

    const AudioMarkerChannelAnalysis strict = analyse(samples, std::max(strongest[0], strongest[1]) * 2);
    EXPECT_EQ(strict.status, "below_minimum_confidence");
    EXPECT_EQ(strict.counters.confidenceRejectionCount.value(), 1);
    EXPECT_EQ(strict.counters.confidenceRejectedFrameCount.value(), 2);
    EXPECT_FALSE(strict.expectedMatch);
}

TEST(ToneCadenceChannel, RejectsASteadyToneAndATonePlayedWithANeighbour) {
    AudioMarkerSignalGenerator steady(rate);
    steady.steadyTone(toneB, 4.0, 0.3);
    const auto steadySamples = steady.samples();
    const auto windows = measureToneWindows(steadySamples, rate, toneB);
    EXPECT_TRUE(std::all_of(windows.begin(), windows.end(), [](const ToneWindow &w) { return w.present; }));
    const AudioMarkerChannelAnalysis steadyAnalysis = analyse(steadySamples);
    EXPECT_EQ(steadyAnalysis.status, "tone_cadence_not_found");
    EXPECT_EQ(steadyAnalysis.counters.preambleCandidateCount.value(), 0);

    AudioMarkerSignalGenerator crowded(rate);
    crowded.silence(0.2);
    const uint64_t first = crowded.toneCadence(toneB, 0.3);
    crowded.addToneCadence(first, toneB + 80, 0.3);
    crowded.silence(0.5);
    const uint64_t second = crowded.toneCadence(toneB, 0.3);
    crowded.addToneCadence(second, toneB + 80, 0.3);
    const auto crowdedSamples = crowded.samples();
    const auto crowdedWindows = measureToneWindows(crowdedSamples, rate, toneB);
    EXPECT_TRUE(std::none_of(crowdedWindows.begin(), crowdedWindows.end(),
                             [](const ToneWindow &w) { return w.present; }));
    EXPECT_EQ(analyse(crowdedSamples).status, "tone_cadence_not_found");
}

// 89 windows from a rhythm: on-windows present with the given neighbour ratios and power, the
// others absent with power 1; then `offPresent` off-windows and `onMissing` on-windows changed.
std::vector<ToneWindow> rhythm(double onPower, int onMissing, int offPresent) {
    const std::vector<uint64_t> on = [] {
        std::vector<uint64_t> windows;
        for (const auto &[first, last] : {std::pair{0, 4}, std::pair{10, 20}, std::pair{28, 32}}) {
            for (int w = first; w <= last; ++w) windows.push_back(uint64_t(w));
        }
        return windows;
    }();
    std::vector<ToneWindow> windows(89, ToneWindow{.present = false, .neighbourRatio = 1, .power = 1});
    for (size_t k = 0; k < on.size(); ++k) {
        windows[on[k]] = {.present = true, .neighbourRatio = double(21 - k) * 10, .power = onPower};
    }
    for (int k = 0; k < onMissing; ++k) windows[on[size_t(k)]].present = false;
    // Off-windows from the end of the pattern backwards; the edge windows 5, 9, 21, 27 and 33
    // are never looked at.
    for (int k = 0; k < offPresent; ++k) windows[size_t(88 - k)].present = true;
    for (const uint64_t edge : {5, 9, 21, 27, 33})
        windows[edge] = {.present = true, .neighbourRatio = 0, .power = 1e6};
    return windows;
}

TEST(ToneCadenceMatch, NeedsTheOnWindowsTheOffWindowsAndThePowerRatio) {
    struct Case {
        const char *name;
        double onPower;
        int onMissing, offPresent;
        std::optional<double> confidence;
    };
    // Present on-windows have neighbour ratios 10 .. 210 (for those left), so the lower quartile is
    // the ratio at index n/4 of them in ascending order.
    for (const Case &c : {Case{"every on-window, no off-window", 1000, 0, 0, 60.0},
                          Case{"four on-windows missing", 1000, 4, 0, 50.0},
                          Case{"five on-windows missing", 1000, 5, 0, std::nullopt},
                          Case{"twelve off-windows present", 1000, 0, 12, 60.0},
                          Case{"thirteen off-windows present", 1000, 0, 13, std::nullopt},
                          Case{"a power ratio under the quartile", 20, 0, 0, 20.0},
                          Case{"a power ratio just over 6.3", 6.31, 0, 0, 6.31},
                          Case{"a power ratio just under 6.3", 6.29, 0, 0, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        // The off-windows that are present keep power 1, so the ratio stays onPower.
        const auto match = matchToneCadence(rhythm(c.onPower, c.onMissing, c.offPresent), 0);
        ASSERT_EQ(match.has_value(), c.confidence.has_value());
        if (!match) continue;
        EXPECT_EQ(match->windowIndex, 0u);
        EXPECT_NEAR(match->confidence, *c.confidence, 1e-9);
    }
    std::vector<ToneWindow> shifted(3, ToneWindow{});
    const auto windows = rhythm(1000, 0, 0);
    shifted.insert(shifted.end(), windows.begin(), windows.end());
    EXPECT_EQ(matchToneCadence(shifted, 3)->windowIndex, 3u);
    EXPECT_FALSE(matchToneCadence(shifted, 4));  // runs past the last window
}

TEST(ToneCadenceMerge, MatchesLessThan25WindowsApartKeepTheStrongerOne) {
    struct Case {
        const char *name;
        std::vector<ToneCadenceMatch> before;
        ToneCadenceMatch added;
        std::vector<ToneCadenceMatch> after;
    };
    const std::vector<Case> cases{
        {"first", {}, {3, 7.0}, {{3, 7.0}}},
        {"near and stronger takes the place", {{3, 7.0}}, {27, 8.0}, {{27, 8.0}}},
        {"near and equal is dropped", {{3, 7.0}}, {4, 7.0}, {{3, 7.0}}},
        {"near and weaker is dropped", {{3, 7.0}}, {10, 6.5}, {{3, 7.0}}},
        {"25 windows on is a match of its own", {{3, 7.0}}, {28, 1.0}, {{3, 7.0}, {28, 1.0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ToneCadenceMatch> matches = c.before;
        mergeToneCadenceMatch(matches, c.added);
        EXPECT_EQ(matches, c.after);
    }
}

TEST(ToneCadenceChannel, StopsWhenAborted) {
    AudioMarkerSignalGenerator signal(rate);
    signal.toneCadence(toneB);
    signal.toneCadence(toneB);
    const std::atomic<bool> stop{true};
    const auto analysis = analyseToneCadenceChannel(signal.samples(), rate, "tone_b", toneB, 6.3, 0, &stop);
    EXPECT_EQ(analysis.counters.acquisitionCandidateCount.value(), 0);
    EXPECT_FALSE(analysis.expectedMatch);
}

}  // namespace
}  // namespace vexo::audio_marker
