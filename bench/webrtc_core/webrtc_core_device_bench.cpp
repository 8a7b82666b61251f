// The real engine core on the devices of a private PulseAudio, two engines in this process on
// loopback: what an operator hears at the speaker. "First audio" is the first 20 ms of the far
// side's tone on the speaker's monitor (parec, polled every 2 ms), so these times include the
// playback stream's buffer and the monitor recording's own delay, which is the same before and
// after any change of the engine. Call by call beside ours, a plain webrtcbin pair on the same
// devices (pulsesrc on the microphone, pulsesink with our playout's buffer and latency times) shows
// what of that time is GStreamer's and PulseAudio's.
//
//   GST_REGISTRY=build/gstreamer-1.0-registry.bin unshare -n sh -c 'ip link set lo up; exec
//   build/bench/webrtc_core/webrtc_core_device_bench'

#include <benchmark/benchmark.h>

#include <QtGlobal>
#include <algorithm>

#include "bench/webrtc_core/plain_pair.h"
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

// Both speakers looked at in one loop, so neither's time waits for the other's: the milliseconds
// from `from` until each one's last 20 ms carry its tone (-1: not within `limit`).
std::pair<double, double> untilBothHeard(ToneDetector &first, double firstHz, ToneDetector &second,
                                         double secondHz, Clock::time_point from,
                                         std::chrono::milliseconds limit) {
    double a = -1, b = -1;
    while ((a < 0 || b < 0) && Clock::now() - from < limit) {
        if (a < 0 && first.blockRatio(firstHz, 20ms) >= 1.0) a = millisSince(from);
        if (b < 0 && second.blockRatio(secondHz, 20ms) >= 1.0) b = millisSince(from);
        std::this_thread::sleep_for(2ms);
    }
    return {a, b};
}

// A plain webrtcbin peer on the same devices: the microphone as our capture opens it, the speaker
// with our playout's buffer and latency times.
void makeDevicePeer(plain_pair::Peer &peer, const QString &microphone, const QString &speaker, double hears) {
    peer.hears = hears;
    peer.playout =
        "pulsesink name=decoded buffer-time=40000 latency-time=10000 device=" + speaker.toStdString();
    plain_pair::make(peer, "pulsesrc device=" + microphone.toStdString());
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
    std::vector<double> pairToAlice, pairToBob, pairDecodedToAlice, pairDecodedToBob;
    gst_init(nullptr, nullptr);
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
            const auto [toAlice, toBob] = untilBothHeard(aliceSpeaker, 600, bobSpeaker, 1000, applied, 5s);
            answerToAlice.push_back(toAlice);
            answerToBob.push_back(toBob);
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

            // The plain pair on the same devices and voices, from its answer applied.
            aliceVoice = std::make_unique<TonePlayer>(pulse, alice.microphoneSink, 1000.0);
            bobVoice = std::make_unique<TonePlayer>(pulse, bob.microphoneSink, 600.0);
            std::this_thread::sleep_for(300ms);
            plain_pair::Peer pa, pb;
            makeDevicePeer(pa, alice.microphone, alice.speaker, 600);
            makeDevicePeer(pb, bob.microphone, bob.speaker, 1000);
            const auto start = plain_pair::apply(pa, plain_pair::answerOf(pa, pb));
            const auto [pairAlice, pairBob] = untilBothHeard(aliceSpeaker, 600, bobSpeaker, 1000, start, 5s);
            pairToAlice.push_back(pairAlice);
            pairToBob.push_back(pairBob);
            pairDecodedToAlice.push_back(pairAlice - plain_pair::firstToneSince(pa, start));
            pairDecodedToBob.push_back(pairBob - plain_pair::firstToneSince(pb, start));
            plain_pair::drop(pa);
            plain_pair::drop(pb);
            aliceVoice.reset();
            bobVoice.reset();
            std::this_thread::sleep_for(300ms);
        }
    }
    state.counters["pair_answer_to_offerer_speaker_median_ms"] = median(pairToAlice);
    state.counters["pair_answer_to_answerer_speaker_median_ms"] = median(pairToBob);
    state.counters["pair_decoded_to_offerer_speaker_median_ms"] = median(pairDecodedToAlice);
    state.counters["pair_decoded_to_answerer_speaker_median_ms"] = median(pairDecodedToBob);
    state.counters["answer_to_offerer_speaker_median_ms"] = median(answerToAlice);
    state.counters["answer_to_answerer_speaker_median_ms"] = median(answerToBob);
    state.counters["offerer_speaker_ratio"] = median(answerToAlice) / median(pairToAlice);
    state.counters["answerer_speaker_ratio"] = median(answerToBob) / median(pairToBob);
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
