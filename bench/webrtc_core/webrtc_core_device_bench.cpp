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
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QtGlobal>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>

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

// Ten calls at once on the devices, ours and the plain pair taking turns (three rounds each, one
// kind alive at a time), so a loaded machine weighs on both alike: CPU of this process per call
// side over five seconds of talking, and where it goes by thread. Ours: two engines on the
// devices, each side a capture of its own from the microphone and its playout to the speaker; the
// pair: pulsesrc on the same microphone, Opus as our engine sets it, pulsesink with our playout's
// buffer and latency times on the same speaker. The PulseAudio daemon's own CPU is outside both.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Clock ticks (user and system) of every thread of this process, by thread id, with its name.
struct ThreadTicks {
    std::string name;
    long ticks = 0;
};
std::map<long, ThreadTicks> threadTicks() {
    std::map<long, ThreadTicks> out;
    DIR *dir = ::opendir("/proc/self/task");
    if (dir == nullptr) return out;
    while (const dirent *entry = ::readdir(dir)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        std::ifstream in(std::string("/proc/self/task/") + entry->d_name + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        // After the name: state, then fields 4..13, utime (14) and stime (15).
        long utime = 0, stime = 0;
        if (std::sscanf(text.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld",
                        &utime, &stime) != 2)
            continue;
        std::string name = text.substr(open + 1, close - open - 1);
        // Element names carry a counter ("queue12:src"): threads of one kind are summed as one.
        name.erase(std::remove_if(name.begin(), name.end(),
                                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }),
                   name.end());
        out[std::atol(entry->d_name)] = {name, utime + stime};
    }
    ::closedir(dir);
    return out;
}

struct DeviceTalkRound {
    double cpuPercent = 0;                   // of one core per call side
    std::map<std::string, double> byThread;  // ticks per second per call side, by thread kind
    double speakerToneShare = 0;             // the worse speaker's share of 20 ms blocks with the tone
};

// CPU per call side (of 20) over five seconds of talking.
DeviceTalkRound measureDeviceTalk(ToneDetector &firstSpeaker, double firstHz, ToneDetector &secondSpeaker,
                                  double secondHz) {
    DeviceTalkRound round;
    const auto before = threadTicks();
    const double cpuStart = processCpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(5s);
    const double seconds = millisSince(start) / 1000;
    round.cpuPercent = 100 * (processCpuSeconds() - cpuStart) / seconds / 20;
    for (const auto &[tid, now] : threadTicks()) {
        const auto was = before.find(tid);
        const long from = was != before.end() ? was->second.ticks : 0;
        round.byThread[now.name] += static_cast<double>(now.ticks - from) / seconds / 20;
    }
    round.speakerToneShare =
        std::min(firstSpeaker.blockRatio(firstHz, 2s), secondSpeaker.blockRatio(secondHz, 2s));
    return round;
}

void printThreads(const char *kind, const DeviceTalkRound &round) {
    std::vector<std::pair<double, std::string>> sorted;
    for (const auto &[name, ticks] : round.byThread)
        if (ticks > 0) sorted.emplace_back(ticks, name);
    std::sort(sorted.rbegin(), sorted.rend());
    std::fprintf(stderr, "%s: %.2f %% of a core per call side; ticks/s per call side by thread:", kind,
                 round.cpuPercent);
    for (const auto &[ticks, name] : sorted) std::fprintf(stderr, " %s=%.2f", name.c_str(), ticks);
    std::fprintf(stderr, "\n");
}

void TenSimultaneousCallsOnDevicesBesideThePlainPair(benchmark::State &state) {
    PulseAudioServer &pulse = vexo::testing::sharedPulseAudio();
    const AudioClientDevices carol = pulse.addClient("carol");
    const AudioClientDevices dave = pulse.addClient("dave");
    const auto root =
        std::filesystem::temp_directory_path() / ("vexo-device-calls-" + std::to_string(::getpid()));
    ToneDetector carolSpeaker(pulse, carol.speakerMonitor);
    ToneDetector daveSpeaker(pulse, dave.speakerMonitor);
    TonePlayer carolVoice(pulse, carol.microphoneSink, 1000.0, 0.05);
    TonePlayer daveVoice(pulse, dave.microphoneSink, 600.0, 0.05);
    gst_init(nullptr, nullptr);
    const std::string encoder = "opusenc audio-type=voice bitrate=32000";
    const auto connect = [](Engine &a, Engine &b) {
        const Completion offer = a.run(kind(1));
        const Completion answered = b.run(withOffer(kind(2), offer.sdp));
        const CallRef ca = Engine::refOf(offer), cb = Engine::refOf(answered);
        a.run(withAnswer(kind(5, ca), answered.sdp));
        return std::pair{ca, cb};
    };
    std::vector<DeviceTalkRound> ours, pair;
    {
        plain_pair::Peer a, b;  // the pair's libraries in place first, as ours' are below
        makeDevicePeer(a, carol.microphone, carol.speaker, 600);
        makeDevicePeer(b, dave.microphone, dave.speaker, 1000);
        plain_pair::call(a, b);
        plain_pair::drop(a);
        plain_pair::drop(b);
    }
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            {
                qputenv("VEXO_WEBRTC_CAPTURE_DEVICE", carol.microphone.toUtf8());
                qputenv("VEXO_WEBRTC_PLAYOUT_DEVICE", carol.speaker.toUtf8());
                Engine a(0, root, "a");
                qputenv("VEXO_WEBRTC_CAPTURE_DEVICE", dave.microphone.toUtf8());
                qputenv("VEXO_WEBRTC_PLAYOUT_DEVICE", dave.speaker.toUtf8());
                Engine b(0, root, "b");
                const auto warm = connect(a, b);  // the certificate and the libraries in place first
                a.run(kind(9, warm.first));
                b.run(kind(9, warm.second));
                std::vector<std::pair<CallRef, CallRef>> calls;
                for (int i = 0; i < 10; ++i) calls.push_back(connect(a, b));
                std::this_thread::sleep_for(2s);  // every call settled
                ours.push_back(measureDeviceTalk(carolSpeaker, 600, daveSpeaker, 1000));
                printThreads("ours", ours.back());
                for (const auto &[ca, cb] : calls) {
                    a.run(kind(9, ca));
                    b.run(kind(9, cb));
                }
            }
            std::this_thread::sleep_for(300ms);
            std::vector<std::unique_ptr<plain_pair::Peer>> peers;
            for (int i = 0; i < 10; ++i) {
                auto a = std::make_unique<plain_pair::Peer>(), b = std::make_unique<plain_pair::Peer>();
                a->hears = 600;
                b->hears = 1000;
                a->playout = "pulsesink name=decoded buffer-time=40000 latency-time=10000 device=" +
                             carol.speaker.toStdString();
                b->playout = "pulsesink name=decoded buffer-time=40000 latency-time=10000 device=" +
                             dave.speaker.toStdString();
                plain_pair::make(*a, "pulsesrc device=" + carol.microphone.toStdString(), encoder);
                plain_pair::make(*b, "pulsesrc device=" + dave.microphone.toStdString(), encoder);
                plain_pair::call(*a, *b);
                peers.push_back(std::move(a));
                peers.push_back(std::move(b));
            }
            std::this_thread::sleep_for(2s);
            pair.push_back(measureDeviceTalk(carolSpeaker, 600, daveSpeaker, 1000));
            printThreads("pair", pair.back());
            for (const auto &peer : peers) plain_pair::drop(*peer);
            std::this_thread::sleep_for(300ms);
        }
    }
    const auto medianOf = [](const std::vector<DeviceTalkRound> &rounds, double DeviceTalkRound::*field) {
        std::vector<double> values;
        for (const DeviceTalkRound &r : rounds) values.push_back(r.*field);
        return median(values);
    };
    const double cpu = medianOf(ours, &DeviceTalkRound::cpuPercent);
    const double pairCpu = medianOf(pair, &DeviceTalkRound::cpuPercent);
    state.counters["cpu_percent_of_core_per_call_side"] = cpu;
    state.counters["pair_cpu_percent_of_core_per_call_side"] = pairCpu;
    state.counters["cpu_ratio"] = cpu / pairCpu;
    double worst = 1, pairWorst = 1;
    for (const DeviceTalkRound &r : ours) worst = std::min(worst, r.speakerToneShare);
    for (const DeviceTalkRound &r : pair) pairWorst = std::min(pairWorst, r.speakerToneShare);
    state.counters["speaker_tone_block_ratio_worst"] = worst;
    state.counters["pair_speaker_tone_block_ratio_worst"] = pairWorst;
    std::filesystem::remove_all(root);
}
BENCHMARK(TenSimultaneousCallsOnDevicesBesideThePlainPair)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
