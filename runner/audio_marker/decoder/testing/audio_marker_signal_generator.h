#pragma once

// Test signals for the marker decoder: framed markers (any code, tag and CRC, chosen bits flipped
// or blurred, any symbol length, clock drift, amplitude, with or without phase continuity), tone
// cadences and steady tones, gaps, and what a capture does to them (seeded white noise, gain,
// clipping, DC, a channel in antiphase). It builds frames with a CRC of its own, so that a fault in
// the decoder's CRC cannot hide in both.
//
//     AudioMarkerSignalGenerator signal(48000);
//     signal.silence(0.1);
//     const double start = signal.framedMarker({.markerCode = 0x32, .payloadTag = 7});
//     signal.addWhiteNoise(0.01, 42);
//     std::vector<int16_t> samples = signal.samples();

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vexo::testing {

// A symbol sent as a mix of both tones: otherToneShare of the amplitude on the tone of the other
// bit. Above one half the symbol reads as the other bit, though barely.
struct BlendedSymbol {
    int symbol = 0;
    double otherToneShare = 0;
};

struct FramedMarkerSignal {
    uint8_t markerCode = 0x32;
    uint8_t payloadTag = 0;
    bool validCrc = true;               // false sends the CRC byte inverted
    std::vector<int> flippedSymbols{};  // sent with the other bit's tone
    std::vector<BlendedSymbol> blendedSymbols{};
    double symbolLength = 0;  // samples per symbol; 0 is 12 ms at the generator's rate
    double clockDrift = 0;    // every symbol (1 + clockDrift) times as long
    double amplitude = 0.5;
    bool phaseContinuous = true;  // false starts each symbol's tone at phase 0
    int symbolsSent = 40;         // a frame cut short: the symbols after these are silent
};

class AudioMarkerSignalGenerator {
public:
    explicit AudioMarkerSignalGenerator(int32_t sampleRate) : sampleRate_(sampleRate) {}

    int32_t sampleRate() const { return sampleRate_; }
    double nominalSymbolLength() const { return 0.012 * double(sampleRate_); }
    uint64_t size() const { return uint64_t(signal_.size()); }

    void silence(double seconds);
    void silenceSamples(uint64_t count);
    // Appends a frame whose symbol 0 starts startOffset samples (a fraction allowed) after the
    // current end; returns that start.
    double framedMarker(const FramedMarkerSignal &frame, double startOffset = 0);
    // Appends one 1.8 s cadence of a tone marker; returns its first sample.
    uint64_t toneCadence(double frequencyHz, double amplitude = 0.5);
    void steadyTone(double frequencyHz, double seconds, double amplitude = 0.5);
    // Mixes a tone into what is there (growing the signal when it reaches past the end).
    void addTone(uint64_t start, uint64_t count, double frequencyHz, double amplitude);
    void addToneCadence(uint64_t start, double frequencyHz, double amplitude);

    // Gaussian white noise of the given RMS (full scale 1.0), the same for the same seed.
    void addWhiteNoise(double rms, uint64_t seed);
    void applyGain(double factor);
    void addDc(double offset);
    // Limits every sample to -level .. +level (full scale 1.0).
    void clip(double level);

    // The signal as 16-bit PCM: scaled by 32768, rounded, and held within the 16-bit range.
    std::vector<int16_t> samples() const;

    static std::vector<int16_t> antiphase(std::span<const int16_t> samples);
    static uint8_t crc8(std::span<const uint8_t> bytes);
    static std::array<uint8_t, 5> frameBytes(const FramedMarkerSignal &frame);

private:
    void growTo(uint64_t size);

    int32_t sampleRate_;
    std::vector<double> signal_;
};

}  // namespace vexo::testing
