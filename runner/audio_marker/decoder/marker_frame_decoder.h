#pragma once

// Framed markers from raw samples to one valid frame. A framed marker is two-tone FSK: each symbol
// is a burst of 1000 Hz (bit 0) or 2000 Hz (bit 1), and 40 symbols, packed most significant bit
// first, carry the preamble A5 5A, a marker code ('1'..'3'), a payload tag and a CRC-8 of code and
// tag. Everything here is a pure function of its arguments.
//
//     AudioMarkerCounters counters;
//     for (const PreambleCandidate &candidate : scanMarkerPreambles(samples, 48000, 576.0, counters))
//         if (auto frame = decodeMarkerFrameNear(samples, candidate, 48000, 576.0).frame) use(*frame);
//
// Samples are signed 16-bit PCM, each scaled by 1/32768 before it is measured. A symbol length is
// a real number of samples; symbol j of a frame starting at s spans s + j*L up to s + (j+1)*L.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/audio_marker/decoder/audio_marker_channel_analysis.h"
#include "runner/audio_marker/decoder/decoder_abort.h"
#include "runner/audio_marker/decoder/saturating_count.h"

namespace vexo::audio_marker {

using Samples = std::span<const int16_t>;

inline constexpr int markerFrameSymbols = 40;
inline constexpr int markerPreambleSymbols = 16;
inline constexpr double markerBitZeroHz = 1000.0;
inline constexpr double markerBitOneHz = 2000.0;

using MarkerBits = std::array<bool, markerFrameSymbols>;
using MarkerRatios = std::array<double, markerFrameSymbols>;

// A valid frame.
struct MarkerFrame {
    std::string markerId{};  // "marker_a", "marker_b" or "marker_c"
    uint8_t markerCode = 0;
    uint8_t payloadTag = 0;
    int64_t position = 0;   // where symbol 0 was taken to start
    double confidence = 0;  // the smallest symbol ratio of all 40 symbols
    bool softRecovered = false;
    bool timingLocked = false;
    bool operator==(const MarkerFrame &) const = default;
};

struct MarkerFrameAttempt {
    std::optional<MarkerFrame> frame{};
    bool timingLocked = false;  // a timing-locked re-measurement completed, frame or not
    SaturatingCount softRecoveryTrials{};
};

struct PreambleCandidate {
    uint64_t position = 0;
    double score = 0;
    bool operator==(const PreambleCandidate &) const = default;
};

struct MarkerSymbol {
    bool ok = false;
    bool bit = false;
    double ratio = 0;  // the stronger tone's power over the weaker one's
};

struct MarkerSymbols {
    bool ok = false;
    MarkerBits bits{};
    MarkerRatios ratios{};
};

// CRC-8 with polynomial 0x07, initial value 0, most significant bit first, no reflection and no
// final XOR (the SMBus packet error code).
uint8_t markerFrameCrc8(std::span<const uint8_t> bytes);

// Bit j of the 16-symbol preamble A5 5A.
bool markerPreambleBit(int symbolIndex);

// Tone power by Goertzel over every step-th sample of start .. start+count-1, step being
// max(1, sampleRate / 16000): no window, no filter before the decimation, no normalisation.
double goertzelPower(Samples samples, uint64_t start, uint64_t count, double frequencyHz, int32_t sampleRate);

// Symbol symbolIndex of the frame at frameStart, its first and last guardFraction of a symbol left
// out. Not ok when that window does not lie inside the samples (ending at the last one is inside).
MarkerSymbol measureMarkerSymbol(Samples samples, uint64_t frameStart, int32_t symbolIndex,
                                 double symbolLength, double timingOffset, double guardFraction,
                                 int32_t sampleRate);

// Every position where the preamble reads at one of nine clock drifts, in increasing position;
// positions closer than three quarters of a symbol keep one candidate. Adds the positions x drifts
// tried to the acquisition count and sets the preamble count to the number of candidates.
std::vector<PreambleCandidate> scanMarkerPreambles(Samples samples, int32_t sampleRate, double symbolLength,
                                                   AudioMarkerCounters &counters,
                                                   DecoderAbort abort = nullptr);

// Appends a scan position's candidate, or lets it take the place of the last candidate when that
// one is nearer than minimumSeparation: only with a strictly higher score.
void addPreambleCandidate(std::vector<PreambleCandidate> &candidates, PreambleCandidate candidate,
                          uint64_t minimumSeparation);

std::optional<MarkerFrame> parseMarkerFrame(const MarkerBits &bits, const MarkerRatios &ratios,
                                            int64_t position, bool softRecovered, bool timingLocked);

// Repairs a frame whose CRC failed by flipping each of the five least certain payload and CRC
// bits, then each pair of them: always all 15 trials, each counted in trials. Two repairs that
// disagree on code or tag give nothing.
std::optional<MarkerFrame> recoverMarkerFrameSoft(const MarkerBits &bits, const MarkerRatios &ratios,
                                                  int64_t position, bool timingLocked,
                                                  SaturatingCount &trials);

// Measures the 40 symbols following the timing from symbol to symbol (at most 12 % of a symbol
// off), for frames whose clock wanders within one frame.
MarkerSymbols measureSymbolsTimingLocked(Samples samples, uint64_t frameStart, int32_t sampleRate,
                                         double symbolLength);

// Whether a frame found later takes the place of the one kept: a direct frame beats a soft-recovered
// one, then only a strictly higher confidence wins.
bool isPreferredMarkerFrame(const MarkerFrame &candidate, const std::optional<MarkerFrame> &kept);

MarkerFrameAttempt decodeMarkerFrameAt(Samples samples, uint64_t frameStart, int32_t sampleRate,
                                       double symbolLength);

// The best frame within an eighth of a symbol around a preamble candidate, over 17 clock drifts.
MarkerFrameAttempt decodeMarkerFrameNear(Samples samples, const PreambleCandidate &candidate,
                                         int32_t sampleRate, double symbolLength);

}  // namespace vexo::audio_marker
