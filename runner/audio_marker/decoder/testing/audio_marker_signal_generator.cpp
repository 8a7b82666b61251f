#include "runner/audio_marker/decoder/testing/audio_marker_signal_generator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vexo::testing {
namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;

// splitmix64: small, seeded and the same on every platform.
class NoiseSource {
public:
    explicit NoiseSource(uint64_t seed) : state_(seed) {}
    double uniform() {  // in (0, 1]
        state_ += 0x9E3779B97F4A7C15ull;
        uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return (double(z >> 11) + 1.0) / 9007199254740992.0;
    }
    double gaussian() { return std::sqrt(-2.0 * std::log(uniform())) * std::cos(twoPi * uniform()); }

private:
    uint64_t state_;
};

// Where a symbol's 1 s and 0 s of the whole frame come from: bit j of the five bytes.
bool frameBit(const std::array<uint8_t, 5> &bytes, int symbol) {
    return ((bytes[size_t(symbol / 8)] >> (7 - symbol % 8)) & 1) != 0;
}

}  // namespace

void AudioMarkerSignalGenerator::growTo(uint64_t size) {
    if (size > signal_.size()) signal_.resize(size, 0.0);
}

void AudioMarkerSignalGenerator::silence(double seconds) {
    silenceSamples(uint64_t(std::llround(seconds * double(sampleRate_))));
}

void AudioMarkerSignalGenerator::silenceSamples(uint64_t count) {
    growTo(signal_.size() + count);
}

uint8_t AudioMarkerSignalGenerator::crc8(std::span<const uint8_t> bytes) {
    unsigned crc = 0;
    for (const uint8_t byte : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = ((crc >> 7) & 1) != ((byte >> bit) & 1);
            crc = (crc << 1) & 0xFF;
            if (top) crc ^= 0x07;
        }
    }
    return uint8_t(crc);
}

std::array<uint8_t, 5> AudioMarkerSignalGenerator::frameBytes(const FramedMarkerSignal &frame) {
    std::array<uint8_t, 5> bytes{0xA5, 0x5A, frame.markerCode, frame.payloadTag, 0};
    bytes[4] = crc8(std::span<const uint8_t>(bytes).subspan(2, 2));
    if (!frame.validCrc) bytes[4] = uint8_t(~bytes[4]);
    return bytes;
}

double AudioMarkerSignalGenerator::framedMarker(const FramedMarkerSignal &frame, double startOffset) {
    const double start = double(signal_.size()) + startOffset;
    const double length =
        (frame.symbolLength > 0 ? frame.symbolLength : nominalSymbolLength()) * (1.0 + frame.clockDrift);
    const std::array<uint8_t, 5> bytes = frameBytes(frame);
    std::array<bool, 40> bits{};
    std::array<double, 40> otherShare{};
    for (int j = 0; j < 40; ++j) bits[size_t(j)] = frameBit(bytes, j);
    for (const int j : frame.flippedSymbols) bits[size_t(j)] = !bits[size_t(j)];
    for (const BlendedSymbol &blend : frame.blendedSymbols)
        otherShare[size_t(blend.symbol)] = blend.otherToneShare;

    const uint64_t first = uint64_t(std::ceil(start));
    const uint64_t end = uint64_t(std::ceil(start + 40.0 * length));
    growTo(end);
    for (uint64_t n = first; n < end; ++n) {
        const double t = double(n) - start;  // samples since symbol 0 began
        const int j = std::min(39, int(t / length));
        if (j >= frame.symbolsSent) continue;
        // Phase-continuous tones run from the frame's start; otherwise each symbol starts its own.
        const double since = frame.phaseContinuous ? t : t - double(j) * length;
        const double zero = std::sin(twoPi * 1000.0 * since / double(sampleRate_));
        const double one = std::sin(twoPi * 2000.0 * since / double(sampleRate_));
        const double share = otherShare[size_t(j)];
        const double own = bits[size_t(j)] ? one : zero;
        const double other = bits[size_t(j)] ? zero : one;
        signal_[n] += frame.amplitude * ((1.0 - share) * own + share * other);
    }
    return start;
}

void AudioMarkerSignalGenerator::addTone(uint64_t start, uint64_t count, double frequencyHz,
                                         double amplitude) {
    growTo(start + count);
    for (uint64_t n = 0; n < count; ++n) {
        signal_[start + n] += amplitude * std::sin(twoPi * frequencyHz * double(n) / double(sampleRate_));
    }
}

void AudioMarkerSignalGenerator::addToneCadence(uint64_t start, double frequencyHz, double amplitude) {
    const auto at = [&](double milliseconds) {
        return uint64_t(std::llround(milliseconds * sampleRate_ / 1000.0));
    };
    for (const auto &[from, to] : {std::pair{0.0, 120.0}, std::pair{200.0, 440.0}, std::pair{560.0, 680.0}}) {
        addTone(start + at(from), at(to) - at(from), frequencyHz, amplitude);
    }
    growTo(start + at(1800.0));
}

uint64_t AudioMarkerSignalGenerator::toneCadence(double frequencyHz, double amplitude) {
    const uint64_t start = signal_.size();
    addToneCadence(start, frequencyHz, amplitude);
    return start;
}

void AudioMarkerSignalGenerator::steadyTone(double frequencyHz, double seconds, double amplitude) {
    addTone(signal_.size(), uint64_t(std::llround(seconds * double(sampleRate_))), frequencyHz, amplitude);
}

void AudioMarkerSignalGenerator::addWhiteNoise(double rms, uint64_t seed) {
    NoiseSource source(seed);
    for (double &sample : signal_) sample += rms * source.gaussian();
}

void AudioMarkerSignalGenerator::applyGain(double factor) {
    for (double &sample : signal_) sample *= factor;
}

void AudioMarkerSignalGenerator::addDc(double offset) {
    for (double &sample : signal_) sample += offset;
}

void AudioMarkerSignalGenerator::clip(double level) {
    for (double &sample : signal_) sample = std::clamp(sample, -level, level);
}

std::vector<int16_t> AudioMarkerSignalGenerator::samples() const {
    std::vector<int16_t> out(signal_.size());
    std::transform(signal_.begin(), signal_.end(), out.begin(), [](double sample) {
        return int16_t(std::clamp(std::round(sample * 32768.0), -32768.0, 32767.0));
    });
    return out;
}

std::vector<int16_t> AudioMarkerSignalGenerator::antiphase(std::span<const int16_t> samples) {
    std::vector<int16_t> out(samples.size());
    std::transform(samples.begin(), samples.end(), out.begin(),
                   [](int16_t sample) { return int16_t(std::min(-int32_t(sample), 32767)); });
    return out;
}

}  // namespace vexo::testing
