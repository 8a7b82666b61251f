#include "runner/audio_marker/decoder/marker_frame_decoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "runner/audio_marker/decoder/rounding.h"

namespace vexo::audio_marker {
namespace {

constexpr uint8_t preambleFirstByte = 0xA5;
constexpr uint8_t preambleSecondByte = 0x5A;
constexpr double sampleScale = 1.0 / 32768.0;
constexpr double minimumPower = 1e-9;

// Clock drifts tried while scanning for preambles, and while looking for the best timing of a frame.
constexpr std::array<double, 9> scanDrifts{-0.04, -0.03, -0.02, -0.01, 0.0, 0.01, 0.02, 0.03, 0.04};
constexpr std::array<double, 17> frameDrifts{-0.04, -0.035, -0.03, -0.025, -0.02, -0.015, -0.01, -0.005, 0.0,
                                             0.005, 0.01,   0.015, 0.02,   0.025, 0.03,   0.035, 0.04};
constexpr double scanGuard = 0.2;
constexpr double frameGuard = 0.15;

constexpr std::array<uint8_t, 256> crcTable = [] {
    std::array<uint8_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
        uint8_t crc = uint8_t(value);
        for (int bit = 0; bit < 8; ++bit) crc = uint8_t((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
        table[size_t(value)] = crc;
    }
    return table;
}();

std::optional<std::string> markerIdForCode(uint8_t code) {
    switch (code) {
        case 0x31:
            return "marker_a";
        case 0x32:
            return "marker_b";
        case 0x33:
            return "marker_c";
        default:
            return std::nullopt;
    }
}

// The 40 symbols at timing offset 0, stopping at the first that cannot be measured or whose
// preamble bit is wrong.
MarkerSymbols measureSymbolsDirect(Samples samples, uint64_t frameStart, int32_t sampleRate,
                                   double symbolLength) {
    MarkerSymbols symbols;
    for (int j = 0; j < markerFrameSymbols; ++j) {
        const MarkerSymbol symbol =
            measureMarkerSymbol(samples, frameStart, j, symbolLength, 0.0, frameGuard, sampleRate);
        if (!symbol.ok || (j < markerPreambleSymbols && symbol.bit != markerPreambleBit(j))) return {};
        symbols.bits[size_t(j)] = symbol.bit;
        symbols.ratios[size_t(j)] = symbol.ratio;
    }
    symbols.ok = true;
    return symbols;
}

void keepPreferred(std::optional<MarkerFrame> &kept, std::optional<MarkerFrame> candidate) {
    if (candidate && isPreferredMarkerFrame(*candidate, kept)) kept = std::move(candidate);
}

}  // namespace

uint8_t markerFrameCrc8(std::span<const uint8_t> bytes) {
    uint8_t crc = 0;
    for (const uint8_t byte : bytes) crc = crcTable[size_t(crc ^ byte)];
    return crc;
}

bool markerPreambleBit(int symbolIndex) {
    const uint8_t byte = symbolIndex < 8 ? preambleFirstByte : preambleSecondByte;
    return ((byte >> (7 - symbolIndex % 8)) & 1) != 0;
}

double goertzelPower(Samples samples, uint64_t start, uint64_t count, double frequencyHz,
                     int32_t sampleRate) {
    if (start >= samples.size()) return 0;
    count = std::min<uint64_t>(count, samples.size() - start);
    const uint64_t step = uint64_t(std::max<int32_t>(1, sampleRate / 16000));
    const double coeff =
        2.0 * std::cos(2.0 * std::numbers::pi * frequencyHz * double(step) / double(sampleRate));
    double s1 = 0;
    double s2 = 0;
    const int16_t *data = samples.data() + start;
    for (uint64_t k = 0; k < count; k += step) {
        const double s = double(data[k]) * sampleScale + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

MarkerSymbol measureMarkerSymbol(Samples samples, uint64_t frameStart, int32_t symbolIndex,
                                 double symbolLength, double timingOffset, double guardFraction,
                                 int32_t sampleRate) {
    const double start = double(frameStart);
    const std::optional<int64_t> lo = roundedIndex(double(symbolIndex) * symbolLength + start + timingOffset +
                                                   symbolLength * guardFraction);
    const std::optional<int64_t> hi = roundedIndex(double(symbolIndex + 1) * symbolLength + start +
                                                   timingOffset - symbolLength * guardFraction);
    if (!lo || !hi || *lo < 0 || *hi <= *lo || uint64_t(*hi) > samples.size()) return {};
    const uint64_t count = uint64_t(*hi - *lo);
    const double p0 = goertzelPower(samples, uint64_t(*lo), count, markerBitZeroHz, sampleRate);
    const double p1 = goertzelPower(samples, uint64_t(*lo), count, markerBitOneHz, sampleRate);
    return {.ok = true, .bit = p1 > p0, .ratio = std::max(p0, p1) / std::max(std::min(p0, p1), minimumPower)};
}

void addPreambleCandidate(std::vector<PreambleCandidate> &candidates, PreambleCandidate candidate,
                          uint64_t minimumSeparation) {
    if (!candidates.empty() && candidate.position - candidates.back().position < minimumSeparation) {
        if (candidate.score > candidates.back().score) candidates.back() = candidate;
        return;
    }
    candidates.push_back(candidate);
}

std::vector<PreambleCandidate> scanMarkerPreambles(Samples samples, int32_t sampleRate, double symbolLength,
                                                   AudioMarkerCounters &counters, DecoderAbort abort) {
    std::vector<PreambleCandidate> candidates;
    const uint64_t hop = std::max<uint64_t>(1, roundedCount(symbolLength / 8.0));
    const uint64_t span = ceiledCount(1.04 * 16.0 * symbolLength);
    const uint64_t minimumSeparation = std::max<uint64_t>(1, roundedCount(0.75 * symbolLength));
    const uint64_t available = samples.size();
    if (span == 0 || available < span) {
        counters.preambleCandidateCount = SaturatingCount(0);
        return candidates;
    }
    for (uint64_t p = 0; p + span <= available; p += hop) {
        if (abortRequested(abort)) break;
        std::optional<double> positionScore;
        for (const double drift : scanDrifts) {
            ++counters.acquisitionCandidateCount;
            const double length = (1.0 + drift) * symbolLength;
            double score = 0;
            bool read = true;
            for (int j = 0; j < markerPreambleSymbols; ++j) {
                const MarkerSymbol symbol =
                    measureMarkerSymbol(samples, p, j, length, 0.0, scanGuard, sampleRate);
                if (!symbol.ok || symbol.bit != markerPreambleBit(j)) {
                    read = false;
                    break;
                }
                score = j == 0 ? symbol.ratio : std::min(score, symbol.ratio);
            }
            if (read && (!positionScore || score > *positionScore)) positionScore = score;
        }
        if (positionScore)
            addPreambleCandidate(candidates, {.position = p, .score = *positionScore}, minimumSeparation);
    }
    counters.preambleCandidateCount =
        SaturatingCount(int64_t(std::min<size_t>(candidates.size(), INT32_MAX)));
    return candidates;
}

std::optional<MarkerFrame> parseMarkerFrame(const MarkerBits &bits, const MarkerRatios &ratios,
                                            int64_t position, bool softRecovered, bool timingLocked) {
    std::array<uint8_t, 5> bytes{};
    for (int j = 0; j < markerFrameSymbols; ++j) {
        if (bits[size_t(j)]) bytes[size_t(j / 8)] |= uint8_t(1u << (7 - j % 8));
    }
    if (bytes[0] != preambleFirstByte || bytes[1] != preambleSecondByte) return std::nullopt;
    if (markerFrameCrc8(std::span<const uint8_t>(bytes).subspan(2, 2)) != bytes[4]) return std::nullopt;
    std::optional<std::string> markerId = markerIdForCode(bytes[2]);
    if (!markerId) return std::nullopt;
    return MarkerFrame{.markerId = std::move(*markerId),
                       .markerCode = bytes[2],
                       .payloadTag = bytes[3],
                       .position = position,
                       .confidence = *std::min_element(ratios.begin(), ratios.end()),
                       .softRecovered = softRecovered,
                       .timingLocked = timingLocked};
}

std::optional<MarkerFrame> recoverMarkerFrameSoft(const MarkerBits &bits, const MarkerRatios &ratios,
                                                  int64_t position, bool timingLocked,
                                                  SaturatingCount &trials) {
    std::array<int, markerFrameSymbols - markerPreambleSymbols> payload{};
    std::iota(payload.begin(), payload.end(), markerPreambleSymbols);
    std::stable_sort(payload.begin(), payload.end(),
                     [&](int a, int b) { return ratios[size_t(a)] < ratios[size_t(b)]; });
    const std::array<int, 5> weakest{payload[0], payload[1], payload[2], payload[3], payload[4]};

    // The single flips first, then the pairs in order.
    std::vector<std::array<int, 2>> flips;
    for (int a = 0; a < 5; ++a) flips.push_back({a, -1});
    for (int a = 0; a < 5; ++a) {
        for (int b = a + 1; b < 5; ++b) flips.push_back({a, b});
    }

    std::optional<MarkerFrame> kept;
    bool ambiguous = false;
    for (const auto &flip : flips) {
        MarkerBits trial = bits;
        for (const int which : flip) {
            if (which >= 0) trial[size_t(weakest[size_t(which)])] = !trial[size_t(weakest[size_t(which)])];
        }
        ++trials;
        std::optional<MarkerFrame> frame = parseMarkerFrame(trial, ratios, position, true, timingLocked);
        if (!frame) continue;
        if (!kept) {
            kept = std::move(frame);
        } else if (frame->markerCode != kept->markerCode || frame->payloadTag != kept->payloadTag) {
            ambiguous = true;
        }
    }
    if (ambiguous) return std::nullopt;
    return kept;
}

MarkerSymbols measureSymbolsTimingLocked(Samples samples, uint64_t frameStart, int32_t sampleRate,
                                         double symbolLength) {
    const double maxOffset = std::max(0.12 * symbolLength, 1.0);
    const double offsetStep = std::max(0.03 * symbolLength, 1.0);
    double current = 0;
    MarkerSymbols symbols;
    for (int j = 0; j < markerFrameSymbols; ++j) {
        std::optional<double> bestScore;
        MarkerSymbol best;
        double bestOffset = 0;
        for (int k = -2; k <= 2; ++k) {
            const double offset = std::clamp(current + double(k) * offsetStep, -maxOffset, maxOffset);
            const MarkerSymbol symbol =
                measureMarkerSymbol(samples, frameStart, j, symbolLength, offset, frameGuard, sampleRate);
            if (!symbol.ok || (j < markerPreambleSymbols && symbol.bit != markerPreambleBit(j))) continue;
            const double score = std::log(std::max(symbol.ratio, 1.0)) -
                                 0.08 * std::abs(offset - current) / offsetStep -
                                 0.02 * std::abs(offset) / maxOffset;
            if (!bestScore || score > *bestScore) {
                bestScore = score;
                best = symbol;
                bestOffset = offset;
            }
        }
        if (!bestScore) return {};
        symbols.bits[size_t(j)] = best.bit;
        symbols.ratios[size_t(j)] = best.ratio;
        current = bestOffset;
    }
    symbols.ok = true;
    return symbols;
}

bool isPreferredMarkerFrame(const MarkerFrame &candidate, const std::optional<MarkerFrame> &kept) {
    if (!kept) return true;
    if (kept->softRecovered != candidate.softRecovered) return kept->softRecovered;
    return candidate.confidence > kept->confidence;
}

MarkerFrameAttempt decodeMarkerFrameAt(Samples samples, uint64_t frameStart, int32_t sampleRate,
                                       double symbolLength) {
    MarkerFrameAttempt attempt;
    const MarkerSymbols direct = measureSymbolsDirect(samples, frameStart, sampleRate, symbolLength);
    if (!direct.ok) return attempt;
    const int64_t position = int64_t(frameStart);
    attempt.frame = parseMarkerFrame(direct.bits, direct.ratios, position, false, false);
    if (attempt.frame) return attempt;
    attempt.frame =
        recoverMarkerFrameSoft(direct.bits, direct.ratios, position, false, attempt.softRecoveryTrials);

    const MarkerSymbols locked = measureSymbolsTimingLocked(samples, frameStart, sampleRate, symbolLength);
    if (!locked.ok) return attempt;
    attempt.timingLocked = true;
    keepPreferred(attempt.frame, parseMarkerFrame(locked.bits, locked.ratios, position, false, true));
    keepPreferred(attempt.frame, recoverMarkerFrameSoft(locked.bits, locked.ratios, position, true,
                                                        attempt.softRecoveryTrials));
    return attempt;
}

MarkerFrameAttempt decodeMarkerFrameNear(Samples samples, const PreambleCandidate &candidate,
                                         int32_t sampleRate, double symbolLength) {
    const int64_t reach = std::max<int64_t>(1, int64_t(roundedCount(symbolLength / 8.0)));
    const int64_t step = std::max<int64_t>(1, int64_t(roundedCount(symbolLength / 32.0)));
    const int64_t centre = int64_t(std::min<uint64_t>(candidate.position, uint64_t(INT64_MAX - reach)));
    MarkerFrameAttempt result;
    for (int64_t shift = -reach; shift <= reach; shift += step) {
        const int64_t start = centre + shift;
        if (start < 0) continue;
        for (const double drift : frameDrifts) {
            MarkerFrameAttempt attempt =
                decodeMarkerFrameAt(samples, uint64_t(start), sampleRate, (1.0 + drift) * symbolLength);
            result.timingLocked = result.timingLocked || attempt.timingLocked;
            result.softRecoveryTrials += attempt.softRecoveryTrials;
            keepPreferred(result.frame, std::move(attempt.frame));
        }
    }
    return result;
}

}  // namespace vexo::audio_marker
