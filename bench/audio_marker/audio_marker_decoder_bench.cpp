// Decode time of one capture, reported as the real-time factor: seconds of decoding per second of
// audio (counter "rtf"). The probe decodes after its observation window, on its capture thread, so
// this is how long the probe's owner may wait for a capture's result.

#include <benchmark/benchmark.h>

#include <map>
#include <utility>

#include "audio_marker_bench_captures.h"
#include "runner/audio_marker/decoder/audio_marker_decoder.h"

namespace {

using audio_marker_bench::Scene;

const audio_marker_bench::Capture &cached(Scene scene, int seconds) {
    static std::map<std::pair<Scene, int>, audio_marker_bench::Capture> captures;
    auto found = captures.find({scene, seconds});
    if (found == captures.end()) {
        found =
            captures.emplace(std::pair{scene, seconds}, audio_marker_bench::capture(scene, seconds)).first;
    }
    return found->second;
}

void BM_DecodeCapture(benchmark::State &state) {
    const auto scene = Scene(state.range(0));
    const audio_marker_bench::Capture &capture = cached(scene, int(state.range(1)));
    std::string status;
    for (auto _ : state) {
        const auto result =
            vexo::audio_marker::decodeAudioMarker(capture.paths, audio_marker_bench::sampleRate,
                                                  capture.expected, audio_marker_bench::minimumConfidence);
        status = result.status;
        benchmark::DoNotOptimize(result);
    }
    state.counters["rtf"] = benchmark::Counter(
        capture.seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(capture.name + " " + status);
}

void captures(benchmark::internal::Benchmark *benchmark) {
    for (const Scene scene : {Scene::framedInNoise, Scene::silence, Scene::toneCadence}) {
        for (const int seconds : {1, 10, 60}) benchmark->Args({int64_t(scene), seconds});
    }
}
BENCHMARK(BM_DecodeCapture)->Apply(captures)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
