#include "runner/audio_marker/decoder/tone_cadence_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "runner/audio_marker/decoder/rounding.h"

namespace vexo::audio_marker {
namespace {

constexpr double sampleScale = 1.0 / 32768.0;
constexpr double neighbourOffsetHz = 100.0;

struct WindowRange {
    uint64_t first;
    uint64_t last;
};
// Windows relative to the pattern's first one; the windows between the ranges straddle an edge of
// the rhythm and are not looked at.
constexpr std::array<WindowRange, 3> onRanges{{{0, 4}, {10, 20}, {28, 32}}};
constexpr std::array<WindowRange, 3> offRanges{{{6, 8}, {22, 26}, {34, 88}}};
constexpr double onWindowCount = 21.0;
constexpr double offWindowCount = 63.0;

// The Hann weights of a window of count samples; a window's weights depend on its length alone,
// so a path's windows share one table.
std::vector<double> hannWeights(uint64_t count) {
    std::vector<double> weights;
    if (count < 2) return weights;
    weights.resize(count);
    const double last = double(count - 1);
    for (uint64_t i = 0; i < count; ++i)
        weights[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / last);
    return weights;
}

double weightedGoertzel(Samples window, const std::vector<double> &weights, double frequencyHz,
                        int32_t sampleRate) {
    if (window.size() < 2) return 0;
    const double coeff = 2.0 * std::cos(2.0 * std::numbers::pi * frequencyHz / double(sampleRate));
    double s1 = 0;
    double s2 = 0;
    for (size_t i = 0; i < window.size(); ++i) {
        const double s = weights[i] * double(window[i]) * sampleScale + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

ToneWindow measureWeightedWindow(Samples window, const std::vector<double> &weights, double frequencyHz,
                                 int32_t sampleRate) {
    if (window.empty()) return {};
    double sumOfSquares = 0;
    for (const int16_t sample : window) {
        const double x = double(sample) * sampleScale;
        sumOfSquares += x * x;
    }
    const double count = double(window.size());
    const double rms = std::sqrt(sumOfSquares / count);
    const double power = weightedGoertzel(window, weights, frequencyHz, sampleRate);
    const double amplitude = std::sqrt(std::max(2.0 * power, 0.0)) / std::max(0.5 * (count - 1.0), 1.0);
    const double neighbour =
        std::max(weightedGoertzel(window, weights, frequencyHz + neighbourOffsetHz, sampleRate),
                 weightedGoertzel(window, weights, frequencyHz - neighbourOffsetHz, sampleRate));
    const double neighbourRatio = std::min(power / std::max(neighbour, 1e-12), 1e9);
    return {
        .present = amplitude >= 0.004 && amplitude / std::max(rms, 1e-12) >= 0.45 && neighbourRatio >= 10.0,
        .neighbourRatio = neighbourRatio,
        .power = power};
}

}  // namespace

std::optional<double> toneMarkerFrequency(std::string_view markerId) {
    if (markerId == "tone_a") return 1250.0;
    if (markerId == "tone_b") return 1950.0;
    if (markerId == "tone_c") return 2750.0;
    return std::nullopt;
}

uint64_t toneWindowLength(int32_t sampleRate) {
    return std::max<uint64_t>(1, roundedCount(0.04 * double(sampleRate)));
}

uint64_t toneWindowHop(int32_t sampleRate) {
    return std::max<uint64_t>(1, roundedCount(0.02 * double(sampleRate)));
}

double goertzelPowerHann(Samples samples, uint64_t start, uint64_t count, double frequencyHz,
                         int32_t sampleRate) {
    if (start >= samples.size()) return 0;
    count = std::min<uint64_t>(count, samples.size() - start);
    return weightedGoertzel(samples.subspan(start, count), hannWeights(count), frequencyHz, sampleRate);
}

ToneWindow measureToneWindow(Samples samples, uint64_t start, uint64_t count, double frequencyHz,
                             int32_t sampleRate) {
    if (start >= samples.size()) return {};
    count = std::min<uint64_t>(count, samples.size() - start);
    return measureWeightedWindow(samples.subspan(start, count), hannWeights(count), frequencyHz, sampleRate);
}

std::vector<ToneWindow> measureToneWindows(Samples samples, int32_t sampleRate, double frequencyHz) {
    const uint64_t length = toneWindowLength(sampleRate);
    const uint64_t hop = toneWindowHop(sampleRate);
    const std::vector<double> weights = hannWeights(length);
    std::vector<ToneWindow> windows;
    for (uint64_t start = 0; start + length <= samples.size(); start += hop) {
        windows.push_back(
            measureWeightedWindow(samples.subspan(start, length), weights, frequencyHz, sampleRate));
    }
    return windows;
}

std::optional<ToneCadenceMatch> matchToneCadence(const std::vector<ToneWindow> &windows, uint64_t i) {
    if (i > windows.size() || windows.size() - i < toneCadenceWindows) return std::nullopt;
    int onPresent = 0;
    int offPresent = 0;
    double onPower = 0;
    double offPower = 0;
    std::vector<double> presentNeighbourRatios;
    for (const WindowRange &range : onRanges) {
        for (uint64_t w = i + range.first; w <= i + range.last; ++w) {
            onPower += windows[w].power;
            if (!windows[w].present) continue;
            ++onPresent;
            presentNeighbourRatios.push_back(windows[w].neighbourRatio);
        }
    }
    for (const WindowRange &range : offRanges) {
        for (uint64_t w = i + range.first; w <= i + range.last; ++w) {
            offPower += windows[w].power;
            if (windows[w].present) ++offPresent;
        }
    }
    const double powerRatio = (onPower / onWindowCount) / std::max(offPower / offWindowCount, 1e-12);
    if (onPresent / onWindowCount < 0.8 || offPresent / offWindowCount > 0.2 || powerRatio < 6.3 ||
        onPresent == 0) {
        return std::nullopt;
    }
    std::sort(presentNeighbourRatios.begin(), presentNeighbourRatios.end());
    const double lowerQuartile = presentNeighbourRatios[presentNeighbourRatios.size() / 4];
    return ToneCadenceMatch{.windowIndex = i, .confidence = std::min(powerRatio, lowerQuartile)};
}

void mergeToneCadenceMatch(std::vector<ToneCadenceMatch> &matches, ToneCadenceMatch match) {
    if (matches.empty() || match.windowIndex - matches.back().windowIndex >= toneCadenceMergeWindows) {
        matches.push_back(match);
    } else if (match.confidence > matches.back().confidence) {
        matches.back() = match;
    }
}

AudioMarkerChannelAnalysis analyseToneCadenceChannel(Samples samples, int32_t sampleRate,
                                                     const std::string &expectedMarkerId, double frequencyHz,
                                                     double minimumConfidenceRatio, uint64_t signalPathIndex,
                                                     DecoderAbort abort) {
    AudioMarkerChannelAnalysis analysis;
    analysis.signalPathIndex =
        int32_t(std::min<uint64_t>(signalPathIndex, uint64_t(SaturatingCount::maximum)));
    const uint64_t hop = toneWindowHop(sampleRate);
    if (hop > UINT64_MAX / 90 || samples.size() < 90 * hop) {
        analysis.status = "insufficient_samples";
        return analysis;
    }
    analysis.analysed = true;
    AudioMarkerCounters &counters = analysis.counters;
    const std::vector<ToneWindow> windows = measureToneWindows(samples, sampleRate, frequencyHz);

    std::vector<ToneCadenceMatch> matches;
    for (uint64_t i = 0; i + toneCadenceWindows <= windows.size(); ++i) {
        if (abortRequested(abort)) return analysis;
        ++counters.acquisitionCandidateCount;
        const std::optional<ToneCadenceMatch> match = matchToneCadence(windows, i);
        if (!match) continue;
        ++counters.preambleCandidateCount;
        mergeToneCadenceMatch(matches, *match);
    }

    counters.consistentFrameCount = SaturatingCount(int64_t(std::min<size_t>(matches.size(), INT32_MAX)));
    std::vector<double> qualified;
    for (const ToneCadenceMatch &match : matches) {
        if (match.confidence >= minimumConfidenceRatio) {
            ++counters.confidenceQualifiedFrameCount;
            qualified.push_back(match.confidence);
        } else {
            ++counters.confidenceRejectedFrameCount;
        }
    }

    if (qualified.size() >= size_t(requiredConsistentFrames)) {
        std::sort(qualified.begin(), qualified.end(), std::greater<>());
        analysis.selectedQuorumConfidence = qualified[1];
        analysis.expectedMatch =
            AudioMarkerMatch{.markerId = expectedMarkerId,
                             .confidenceRatio = qualified[1],
                             .consistentFrameCount = counters.consistentFrameCount,
                             .signalPathIndex = int64_t(std::min<uint64_t>(signalPathIndex, INT64_MAX))};
        analysis.status = "detected_expected";
    } else if (matches.empty()) {
        analysis.status = "tone_cadence_not_found";
    } else if (matches.size() == 1) {
        analysis.status = "tone_single_pattern";
    } else {
        ++counters.confidenceRejectionCount;
        analysis.status = "below_minimum_confidence";
    }
    return analysis;
}

}  // namespace vexo::audio_marker
