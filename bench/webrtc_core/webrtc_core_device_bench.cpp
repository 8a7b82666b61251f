// The real engine core on the devices of a private PulseAudio, two engines in this process on
// loopback: what an operator hears at the speaker. "First audio" is the first 20 ms of the far
// side's tone on the speaker's monitor (parec, polled every 2 ms), so these times include the
// playback stream's buffer and the monitor recording's own delay, which is the same before and
// after any change of the engine.
//
//   GST_REGISTRY=build/gstreamer-1.0-registry.bin unshare -n sh -c 'ip link set lo up; exec
//   build/bench/webrtc_core/webrtc_core_device_bench'

#include <benchmark/benchmark.h>

#include <QtGlobal>
#include <algorithm>

#include "native/vexo_webrtc_native/core/tests/engine_pair.h"
#include "testing/pulseaudio/pulse_audio_server.h"

namespace {

using namespace engine_pair;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vexo::testing::AudioClientDevices;
using vexo::testing::PulseAudioServer;
using vexo::testing::ToneDetector;
using vexo::testing::TonePlayer;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Milliseconds until the last 20 ms on `speaker` carry `hz`, or -1 after `limit`.
double untilHeard(ToneDetector &speaker, double hz, Clock::time_point from, std::chrono::milliseconds limit) {
    while (Clock::now() - from < limit) {
        if (speaker.blockRatio(hz, 20ms) >= 1.0) return millisSince(from);
        std::this_thread::sleep_for(2ms);
    }
    return -1;
}

void OnDevicesAnswerToSpeakerAndToneChange(benchmark::State &state) {
    PulseAudioServer &pulse = vexo::testing::sharedPulseAudio();
    const AudioClientDevices alice = pulse.addClient("alice");
    const AudioClientDevices bob = pulse.addClient("bob");
    const auto root =
        std::filesystem::temp_directory_path() / ("vexo-device-bench-" + std::to_string(::getpid()));
    ToneDetector aliceSpeaker(pulse, alice.speakerMonitor);
    ToneDetector bobSpeaker(pulse, bob.speakerMonitor);
    std::vector<double> answerToAlice, answerToBob, changeToAlice, continuity;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            qputenv("VEXO_WEBRTC_CAPTURE_DEVICE", alice.microphone.toUtf8());
            qputenv("VEXO_WEBRTC_PLAYOUT_DEVICE", alice.speaker.toUtf8());
            auto a = std::make_unique<Engine>(0, root, "a");
            qputenv("VEXO_WEBRTC_CAPTURE_DEVICE", bob.microphone.toUtf8());
            qputenv("VEXO_WEBRTC_PLAYOUT_DEVICE", bob.speaker.toUtf8());
            auto b = std::make_unique<Engine>(0, root, "b");
            auto aliceVoice = std::make_unique<TonePlayer>(pulse, alice.microphoneSink, 1000.0);
            auto bobVoice = std::make_unique<TonePlayer>(pulse, bob.microphoneSink, 600.0);
            // Both speakers quiet before the call.
            std::this_thread::sleep_for(300ms);
            CommandSpec create = kind(1);
            create.shared = 1;
            const Completion offer = a->run(create);
            CommandSpec answer = withOffer(kind(2), offer.sdp);
            answer.shared = 1;
            const Completion answered = b->run(answer);
            const CallRef ca = Engine::refOf(offer), cb = Engine::refOf(answered);
            const auto applied = Clock::now();
            a->run(withAnswer(kind(5, ca), answered.sdp));
            answerToAlice.push_back(untilHeard(aliceSpeaker, 600, applied, 5s));
            answerToBob.push_back(untilHeard(bobSpeaker, 1000, applied, 5s));
            // Talking: every 20 ms block of two seconds at each speaker carries the far side's tone
            // (a playback underrun would break one).
            std::this_thread::sleep_for(2s);
            continuity.push_back(std::min(aliceSpeaker.blockRatio(600, 2s), bobSpeaker.blockRatio(1000, 2s)));
            // The far end's voice changes pitch: how long until alice's speaker says so.
            bobVoice.reset();
            const auto changed = Clock::now();
            bobVoice = std::make_unique<TonePlayer>(pulse, bob.microphoneSink, 1400.0);
            changeToAlice.push_back(untilHeard(aliceSpeaker, 1400, changed, 5s));
            a->run(kind(9, ca));
            b->run(kind(9, cb));
            aliceVoice.reset();
            bobVoice.reset();
            a.reset();
            b.reset();
        }
    }
    state.counters["answer_to_offerer_speaker_median_ms"] = median(answerToAlice);
    state.counters["answer_to_answerer_speaker_median_ms"] = median(answerToBob);
    state.counters["tone_change_to_speaker_median_ms"] = median(changeToAlice);
    state.counters["answer_to_offerer_speaker_max_ms"] =
        *std::max_element(answerToAlice.begin(), answerToAlice.end());
    state.counters["speaker_tone_block_ratio_worst"] =
        *std::min_element(continuity.begin(), continuity.end());
    std::filesystem::remove_all(root);
}
BENCHMARK(OnDevicesAnswerToSpeakerAndToneChange)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
