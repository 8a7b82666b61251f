// Instruction counts of one decode per capture, for callgrind: each run decodes one capture once and
// ends by calling audio_marker_run_end(). Under `valgrind --tool=callgrind
// --dump-before=audio_marker_run_end` every run is a dump of its own; at exit the runs are listed
// on stdout, one "name seconds status" per line (printed only then, so that printing is counted in
// no run). bench/audio_marker/callgrind_figures.py runs this and prints the figures.
// `audio_marker_decoder_instructions 10` leaves out the captures longer than 10 s.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio_marker_bench_captures.h"
#include "runner/audio_marker/decoder/audio_marker_decoder.h"

extern "C" [[gnu::noinline]] void audio_marker_run_end() {
    asm volatile("");
}

int main(int argc, char **argv) {
    using audio_marker_bench::Scene;
    const int longest = argc > 1 ? std::atoi(argv[1]) : 60;
    std::vector<std::string> runs;
    for (const Scene scene : {Scene::framedInNoise, Scene::silence, Scene::toneCadence}) {
        for (const int seconds : {1, 10, 60}) {
            if (seconds > longest) continue;
            const audio_marker_bench::Capture capture = audio_marker_bench::capture(scene, seconds);
            audio_marker_run_end();  // the capture's making is a dump of its own, not counted
            const auto result = vexo::audio_marker::decodeAudioMarker(
                capture.paths, audio_marker_bench::sampleRate, capture.expected,
                audio_marker_bench::minimumConfidence);
            audio_marker_run_end();
            runs.push_back("setup 0 -");
            runs.push_back(capture.name + " " + std::to_string(seconds) + " " + result.status);
        }
    }
    for (const std::string &run : runs) std::printf("%s\n", run.c_str());
    return 0;
}
