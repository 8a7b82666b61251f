#pragma once

// The captures both marker decoder benchmarks decode: two channels and their downmix at 44.1 kHz,
// 1 s, 10 s or 60 s long, holding two framed markers in noise, silence, or tone cadences in noise.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/audio_marker/decoder/testing/audio_marker_signal_generator.h"

namespace audio_marker_bench {

constexpr int32_t sampleRate = 44100;
constexpr double minimumConfidence = 4.0;

enum class Scene { framedInNoise, silence, toneCadence };

struct Capture {
    std::string name;
    std::vector<std::vector<int16_t>> paths;
    std::optional<std::string> expected;
    double seconds = 0;
};

inline std::vector<int16_t> channel(Scene scene, double seconds, uint64_t seed) {
    using vexo::testing::AudioMarkerSignalGenerator;
    AudioMarkerSignalGenerator signal(sampleRate);
    const auto total = uint64_t(seconds * sampleRate);
    switch (scene) {
        case Scene::framedInNoise:
            // Two frames (0.48 s each) early in the capture, then noise alone.
            signal.silence(0.01);
            signal.framedMarker({.markerCode = 0x32, .payloadTag = 3, .amplitude = 0.3});
            signal.silence(0.01);
            signal.framedMarker({.markerCode = 0x32, .payloadTag = 3, .amplitude = 0.3});
            break;
        case Scene::silence:
            break;
        case Scene::toneCadence:
            while (signal.size() + uint64_t(2.3 * sampleRate) <= total) {
                signal.toneCadence(1950, 0.3);
                signal.silence(0.5);
            }
            break;
    }
    signal.silenceSamples(total > signal.size() ? total - signal.size() : 0);
    if (scene != Scene::silence) signal.addWhiteNoise(0.01, seed);
    std::vector<int16_t> samples = signal.samples();
    samples.resize(total);
    return samples;
}

inline Capture capture(Scene scene, double seconds) {
    Capture capture;
    const char *names[] = {"framed_in_noise", "silence", "tone_cadence"};
    capture.name = std::string(names[int(scene)]) + "/" + std::to_string(int(seconds)) + "s";
    capture.seconds = seconds;
    capture.expected = scene == Scene::toneCadence ? "tone_b" : "marker_b";
    std::vector<int16_t> left = channel(scene, seconds, 1);
    std::vector<int16_t> right = channel(scene, seconds, 2);
    std::vector<int16_t> downmix(left.size());
    for (size_t i = 0; i < left.size(); ++i) downmix[i] = int16_t((int32_t(left[i]) + right[i]) / 2);
    capture.paths = {std::move(left), std::move(right), std::move(downmix)};
    return capture;
}

}  // namespace audio_marker_bench
