// The real engine core, two engines in this process on loopback, driven through the exports with
// the test audio mode (tones in, measuring sinks out). Times are wall-clock; "first audio" is the
// first decoded 20 ms block carrying the far side's tone, as the measuring sink wrote it.
//
//   GST_REGISTRY=build/gstreamer-1.0-registry.bin build/bench/webrtc_core/webrtc_core_bench

#include <agent.h>
#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "native/vexo_webrtc_native/core/tests/engine_pair.h"

namespace {

using namespace engine_pair;
using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

long statusKilobytes(const char *key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    return 0;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::filesystem::path benchRoot() {
    return std::filesystem::temp_directory_path() / ("vexo-core-bench-" + std::to_string(::getpid()));
}

// One call from A to B, answered and applied; when `shared` is false each side has its own source.
struct Pair {
    CallRef a, b;
};
Pair connect(Engine &a, Engine &b, bool shared) {
    CommandSpec create = kind(1);
    create.shared = shared ? 1 : 0;
    const Completion offer = a.run(create);
    CommandSpec answer = withOffer(kind(2), offer.sdp);
    answer.shared = shared ? 1 : 0;
    const Completion answered = b.run(answer);
    Pair pair{Engine::refOf(offer), Engine::refOf(answered)};
    a.run(withAnswer(kind(5, pair.a), answered.sdp));
    return pair;
}
void hangUp(Engine &a, Engine &b, const Pair &pair) {
    a.run(kind(9, pair.a));
    b.run(kind(9, pair.b));
}
void clearPlayout(Engine &e) {
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(e.folder, error))
        std::filesystem::remove(entry.path(), error);
}

// A hold and a resume: each round is three SDP steps (re-offer, the far end's answer, the answer
// installed); then the time until B hears A again.
void HoldRoundAndAudioBackAfterResume(benchmark::State &state) {
    const auto root = benchRoot();
    Engine a(1000, root, "a"), b(600, root, "b");
    const Pair pair = connect(a, b, true);
    (void)b.playout.waitForTone(0, 1000);
    std::vector<double> holds, resumes, back;
    const auto round = [&](bool held) {
        CommandSpec prepare = kind(3, pair.a);
        prepare.hold = held ? 1 : 0;
        const Completion reoffer = a.run(prepare);
        const std::string sent = direction(reoffer.sdp, held ? "sendonly" : "sendrecv");
        const Completion answer = b.run(withOffer(kind(4, pair.b), sent));
        CommandSpec install = withAnswer(kind(6, pair.a), answer.sdp);
        install.second = {1, sent};
        install.hold = held ? 1 : 0;
        a.run(install);
    };
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            auto start = Clock::now();
            round(true);
            holds.push_back(millisSince(start));
            a.waitCaptured(25);
            const std::size_t mark = b.playout.blocks();
            start = Clock::now();
            round(false);
            resumes.push_back(millisSince(start));
            const auto heard = b.playout.waitForTone(mark, 1000);
            back.push_back(heard ? millisSince(start) : -1);
        }
    }
    state.counters["hold_round_median_ms"] = median(holds);
    state.counters["resume_round_median_ms"] = median(resumes);
    state.counters["audio_back_median_ms"] = median(back);
    state.counters["audio_back_max_ms"] = *std::max_element(back.begin(), back.end());
    hangUp(a, b, pair);
    std::filesystem::remove_all(root);
}
BENCHMARK(HoldRoundAndAudioBackAfterResume)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten calls at once between the two engines, each side on a source of its own: CPU and memory per
// call side over five seconds of talking, and whether every block of every side carried its tone.
void TenSimultaneousCalls(benchmark::State &state) {
    const auto root = benchRoot();
    Engine a(1000, root, "a"), b(600, root, "b");
    hangUp(a, b, connect(a, b, false));  // libraries and the certificate in place first
    clearPlayout(a);
    clearPlayout(b);
    const long rssBefore = statusKilobytes("VmRSS:");
    const long threadsBefore = statusKilobytes("Threads:");
    std::vector<Pair> pairs;
    for (int i = 0; i < 10; ++i) pairs.push_back(connect(a, b, false));
    a.waitCaptured(100);  // two seconds for every call to settle
    double cpu = 0, seconds = 0, worstShare = 1;
    long rss = 0, threads = 0;
    for (auto _ : state) {
        std::vector<std::pair<std::filesystem::path, std::uintmax_t>> sizes;
        for (Engine *e : {&a, &b}) {
            for (const auto &entry : std::filesystem::directory_iterator(e->folder))
                sizes.emplace_back(entry.path(), entry.file_size());
        }
        const double cpuStart = cpuSeconds();
        const auto start = Clock::now();
        a.waitCaptured(250);
        cpu = cpuSeconds() - cpuStart;
        seconds = millisSince(start) / 1000;
        rss = statusKilobytes("VmRSS:");
        threads = statusKilobytes("Threads:");
        for (const auto &[path, from] : sizes) {
            const double hz = path.parent_path().filename() == "a" ? 600 : 1000;
            std::ifstream in(path, std::ios::binary);
            in.seekg(static_cast<std::streamoff>(from));
            std::vector<std::int16_t> x(250 * kBlockSamples);
            in.read(reinterpret_cast<char *>(x.data()), static_cast<std::streamsize>(x.size() * 2));
            const std::size_t blocks = static_cast<std::size_t>(in.gcount()) / (2 * kBlockSamples);
            std::size_t tone = 0;
            for (std::size_t i = 0; i < blocks; ++i)
                tone += carriesTone(x.data() + i * kBlockSamples, kBlockSamples, hz);
            worstShare = std::min(worstShare, blocks == 0 ? 0.0 : static_cast<double>(tone) / 250.0);
        }
    }
    state.counters["cpu_percent_of_core_per_call_side"] = 100 * cpu / seconds / 20;
    state.counters["rss_kb_per_call_side"] = static_cast<double>(rss - rssBefore) / 20;
    state.counters["threads_per_call_side"] = static_cast<double>(threads - threadsBefore) / 20;
    state.counters["worst_side_tone_share"] = worstShare;
    for (const Pair &pair : pairs) hangUp(a, b, pair);
    std::filesystem::remove_all(root);
}
BENCHMARK(TenSimultaneousCalls)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four hundred calls set up until both sides hear each other, then torn down: the resident memory
// after the first, the tenth, the fiftieth, the hundredth, the two hundredth and the four hundredth
// (growth that levels off is the allocator's arenas and fragmentation; what a call leaves behind
// grows the same from 200 to 400 as from 100 to 200).
// VEXO_BENCH_CYCLES sets another count (at least 200), for a longer run such as a thousand calls.
const int kCycles = [] {
    const char *text = std::getenv("VEXO_BENCH_CYCLES");
    const int cycles = text != nullptr ? std::atoi(text) : 400;
    return std::max(cycles, 200);
}();
// Where both cycle benchmarks read memory.
bool checkpoint(int cycle) {
    return cycle == 1 || cycle == 10 || cycle == 50 || cycle == 100 || cycle == 200 || cycle == 400 ||
           cycle == kCycles;
}
void SetUpAndTearDownCycles(benchmark::State &state) {
    const auto root = benchRoot();
    Engine a(1000, root, "a"), b(600, root, "b");
    const long start = statusKilobytes("VmRSS:");
    std::map<int, long> rss;
    std::map<int, double> heap;  // bytes in use by malloc: a leak, where RSS also shows fragmentation
    std::map<int, long> threads;
    std::map<int, double> mapped;  // malloc's own mappings (large blocks), outside the heap figure
    for (auto _ : state) {
        for (int i = 1; i <= kCycles; ++i) {
            clearPlayout(a);
            clearPlayout(b);
            const Pair pair = connect(a, b, true);
            (void)a.playout.waitForTone(0, 600);
            (void)b.playout.waitForTone(0, 1000);
            hangUp(a, b, pair);
            if (checkpoint(i)) {
                rss[i] = statusKilobytes("VmRSS:");
                threads[i] = statusKilobytes("Threads:");
                mapped[i] = static_cast<double>(mallinfo2().hblkhd) / 1024.0;
                // Less what the harness keeps of every completion: the engines' growth alone.
                const std::size_t harness = a.completions.retainedBytes() + b.completions.retainedBytes();
                heap[i] = static_cast<double>(mallinfo2().uordblks - harness) / 1024.0;
            }
        }
    }
    for (const auto &[cycle, kb] : rss)
        state.counters["rss_kb_growth_after_" + std::to_string(cycle)] = static_cast<double>(kb - start);
    state.counters["threads_after_100"] = static_cast<double>(threads[100]);
    state.counters["threads_after_" + std::to_string(kCycles)] = static_cast<double>(threads[kCycles]);
    state.counters["malloc_mapped_kb_100_to_" + std::to_string(kCycles)] = mapped[kCycles] - mapped[100];
    // What of the growth is memory malloc holds free (its arenas, fragments), given back at the end.
    malloc_trim(0);
    state.counters["rss_kb_growth_after_trim"] = static_cast<double>(statusKilobytes("VmRSS:") - start);
    state.counters["kb_per_cycle_50_to_100"] = static_cast<double>(rss[100] - rss[50]) / 50;
    state.counters["kb_per_cycle_100_to_200"] = static_cast<double>(rss[200] - rss[100]) / 100;
    state.counters["kb_per_cycle_200_to_" + std::to_string(kCycles)] =
        static_cast<double>(rss[kCycles] - rss[200]) / (kCycles - 200);
    state.counters["heap_kb_per_cycle_50_to_100"] = (heap[100] - heap[50]) / 50;
    state.counters["heap_kb_per_cycle_100_to_200"] = (heap[200] - heap[100]) / 100;
    state.counters["heap_kb_per_cycle_200_to_" + std::to_string(kCycles)] =
        (heap[kCycles] - heap[200]) / (kCycles - 200);
    std::filesystem::remove_all(root);
}
BENCHMARK(SetUpAndTearDownCycles)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The reference: a plain webrtcbin pair, nothing of ours, the same cycles ----

// One side: a tone into Opus into webrtcbin; what it receives is linked to a fakesink.
struct PlainPeer {
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    std::atomic<int> received{0};
    double hears = 0;  // the far side's tone
    // When the first decoded 20 ms block carrying the far side's tone left the decoder, in
    // steady-clock nanoseconds (0: none yet): what our engines' measuring sink sees first.
    std::atomic<std::int64_t> firstDecodedAt{0};
};

gboolean countBuffer(GstPad *, GstPadProbeInfo *, gpointer data) {
    ++static_cast<PlainPeer *>(data)->received;
    return TRUE;
}

gboolean markDecoded(GstPad *, GstPadProbeInfo *info, gpointer data) {
    auto *peer = static_cast<PlainPeer *>(data);
    if (peer->firstDecodedAt != 0) return TRUE;
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (buffer == nullptr || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return TRUE;
    const auto *samples = reinterpret_cast<const std::int16_t *>(map.data);
    bool tone = false;
    for (std::size_t at = 0; !tone && (at + kBlockSamples) * 2 <= map.size; at += kBlockSamples)
        tone = carriesTone(samples + at, kBlockSamples, peer->hears);
    gst_buffer_unmap(buffer, &map);
    std::int64_t none = 0;
    if (tone) peer->firstDecodedAt.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    return TRUE;
}

void plainPadAdded(GstElement *, GstPad *pad, gpointer data) {
    auto *peer = static_cast<PlainPeer *>(data);
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    GstElement *bin = gst_parse_bin_from_description(
        "queue ! rtpopusdepay ! opusdec ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! "
        "fakesink name=decoded",
        TRUE, nullptr);
    gst_bin_add(GST_BIN(peer->pipeline), bin);
    gst_element_sync_state_with_parent(bin);
    GstPad *sink = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, sink);
    gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_BUFFER, reinterpret_cast<GstPadProbeCallback>(countBuffer),
                      peer, nullptr);
    gst_object_unref(sink);
    GstElement *decoded = gst_bin_get_by_name(GST_BIN(bin), "decoded");
    GstPad *out = gst_element_get_static_pad(decoded, "sink");
    gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, reinterpret_cast<GstPadProbeCallback>(markDecoded),
                      peer, nullptr);
    gst_object_unref(out);
    gst_object_unref(decoded);
}

// The jitter buffer's latency as our engine sets it (webrtcbin's default is 200 ms).
constexpr int kEngineLatencyMillis = 60;

void makePlainPeer(PlainPeer &peer, double hz) {
    const std::string line = "audiotestsrc is-live=true freq=" + std::to_string(hz) +
                             " ! audioconvert ! audioresample ! opusenc ! rtpopuspay pt=111 ! queue ! "
                             "application/x-rtp,media=audio,encoding-name=OPUS,payload=111 ! "
                             "webrtcbin name=w bundle-policy=max-bundle latency=" +
                             std::to_string(kEngineLatencyMillis);
    peer.pipeline = gst_parse_launch(line.c_str(), nullptr);
    peer.webrtc = gst_bin_get_by_name(GST_BIN(peer.pipeline), "w");
    GObject *ice = nullptr;
    g_object_get(peer.webrtc, "ice-agent", &ice, nullptr);
    GObject *agent = nullptr;
    g_object_get(ice, "agent", &agent, nullptr);
    g_object_set(agent, "upnp", FALSE, nullptr);
    NiceAddress address;
    nice_address_init(&address);
    nice_address_set_from_string(&address, "127.0.0.1");
    nice_agent_add_local_address(NICE_AGENT(agent), &address);
    g_object_unref(agent);
    g_object_unref(ice);
    g_signal_connect(peer.webrtc, "pad-added", G_CALLBACK(plainPadAdded), &peer);
    gst_element_set_state(peer.pipeline, GST_STATE_PLAYING);
}

void dropPlainPeer(PlainPeer &peer) {
    gst_element_set_state(peer.pipeline, GST_STATE_NULL);
    gst_object_unref(peer.webrtc);
    gst_object_unref(peer.pipeline);
}

// Emits `action` with `description` (may be null) and waits for its reply; returns the reply's
// description under `field`, when asked for one.
GstWebRTCSessionDescription *plainStep(GstElement *webrtc, const char *action,
                                       GstWebRTCSessionDescription *description, const char *field) {
    GstPromise *promise = gst_promise_new();
    if (description != nullptr) {
        g_signal_emit_by_name(webrtc, action, description, promise);
    } else {
        g_signal_emit_by_name(webrtc, action, nullptr, promise);
    }
    gst_promise_wait(promise);
    GstWebRTCSessionDescription *out = nullptr;
    if (field != nullptr) {
        const GstStructure *reply = gst_promise_get_reply(promise);
        gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &out, nullptr);
    }
    gst_promise_unref(promise);
    return out;
}

// The local description once gathering is complete, as a new description of `type`.
GstWebRTCSessionDescription *gatheredDescription(GstElement *webrtc, GstWebRTCSDPType type) {
    GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    for (int i = 0; i < 1000 && state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
    }
    GstWebRTCSessionDescription *local = nullptr;
    g_object_get(webrtc, "local-description", &local, nullptr);
    gchar *text = gst_sdp_message_as_text(local->sdp);
    gst_webrtc_session_description_free(local);
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new_from_text(text, &message);
    g_free(text);
    return gst_webrtc_session_description_new(type, message);
}

// Offer and answer between A and B up to B's answer, gathered, ready for A to apply.
GstWebRTCSessionDescription *plainAnswer(PlainPeer &a, PlainPeer &b) {
    GstWebRTCSessionDescription *offer = plainStep(a.webrtc, "create-offer", nullptr, "offer");
    plainStep(a.webrtc, "set-local-description", offer, nullptr);
    gst_webrtc_session_description_free(offer);
    GstWebRTCSessionDescription *sent = gatheredDescription(a.webrtc, GST_WEBRTC_SDP_TYPE_OFFER);
    plainStep(b.webrtc, "set-remote-description", sent, nullptr);
    gst_webrtc_session_description_free(sent);
    GstWebRTCSessionDescription *answer = plainStep(b.webrtc, "create-answer", nullptr, "answer");
    plainStep(b.webrtc, "set-local-description", answer, nullptr);
    gst_webrtc_session_description_free(answer);
    return gatheredDescription(b.webrtc, GST_WEBRTC_SDP_TYPE_ANSWER);
}

void plainCall(PlainPeer &a, PlainPeer &b) {
    GstWebRTCSessionDescription *back = plainAnswer(a, b);
    plainStep(a.webrtc, "set-remote-description", back, nullptr);
    gst_webrtc_session_description_free(back);
    const auto until = Clock::now() + std::chrono::seconds(5);
    while ((a.received < 5 || b.received < 5) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// First audio after the answer is applied, ours and a plain webrtcbin pair (the same jitter-buffer
// latency, each side's first decoded block with the far side's tone) alternating call by call, so
// that a loaded machine weighs on both alike: our engines from applyRemoteDescription's submit to
// the first decoded block carrying the far side's tone, the pair from its set-remote-description.
// The ratio is ours to the pair's median; "over_160" counts our offerer's calls above 160 ms.
void AnswerAppliedToFirstAudioBesideThePlainPair(benchmark::State &state) {
    gst_init(nullptr, nullptr);
    const auto root = benchRoot();
    Engine a(1000, root, "a"), b(600, root, "b");
    std::vector<double> heardByA, heardByB, pairA, pairB;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            clearPlayout(a);
            clearPlayout(b);
            CommandSpec create = kind(1);
            create.shared = 1;
            const Completion offer = a.run(create);
            CommandSpec answer = withOffer(kind(2), offer.sdp);
            answer.shared = 1;
            const Completion answered = b.run(answer);
            const Pair pair{Engine::refOf(offer), Engine::refOf(answered)};
            const auto applied = Clock::now();
            a.run(withAnswer(kind(5, pair.a), answered.sdp));
            std::optional<double> atA, atB;
            const auto until = Clock::now() + std::chrono::seconds(10);
            while ((!atA || !atB) && Clock::now() < until) {
                if (!atA && a.playout.toneBlocks(0, a.playout.blocks(), 600) > 0) atA = millisSince(applied);
                if (!atB && b.playout.toneBlocks(0, b.playout.blocks(), 1000) > 0) atB = millisSince(applied);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            heardByA.push_back(atA.value_or(-1));
            heardByB.push_back(atB.value_or(-1));
            hangUp(a, b, pair);

            PlainPeer pa, pb;
            pa.hears = 600;
            pb.hears = 1000;
            makePlainPeer(pa, 1000);
            makePlainPeer(pb, 600);
            GstWebRTCSessionDescription *back = plainAnswer(pa, pb);
            const auto start = Clock::now();
            plainStep(pa.webrtc, "set-remote-description", back, nullptr);
            gst_webrtc_session_description_free(back);
            const auto bound = Clock::now() + std::chrono::seconds(10);
            while ((pa.firstDecodedAt == 0 || pb.firstDecodedAt == 0) && Clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            const auto since = [start](const std::atomic<std::int64_t> &at) {
                const std::int64_t ns = at.load();
                return ns == 0 ? -1.0
                               : std::chrono::duration<double, std::milli>(
                                     Clock::time_point(Clock::duration(ns)) - start)
                                     .count();
            };
            pairA.push_back(since(pa.firstDecodedAt));
            pairB.push_back(since(pb.firstDecodedAt));
            dropPlainPeer(pa);
            dropPlainPeer(pb);
        }
    }
    state.counters["offerer_median_ms"] = median(heardByA);
    state.counters["answerer_median_ms"] = median(heardByB);
    state.counters["offerer_max_ms"] = *std::max_element(heardByA.begin(), heardByA.end());
    state.counters["answerer_max_ms"] = *std::max_element(heardByB.begin(), heardByB.end());
    state.counters["offerer_over_160"] = static_cast<double>(
        std::count_if(heardByA.begin(), heardByA.end(), [](double ms) { return ms > 160; }));
    state.counters["pair_offerer_median_ms"] = median(pairA);
    state.counters["pair_answerer_median_ms"] = median(pairB);
    state.counters["offerer_ratio"] = median(heardByA) / median(pairA);
    state.counters["answerer_ratio"] = median(heardByB) / median(pairB);
    std::filesystem::remove_all(root);
}
BENCHMARK(AnswerAppliedToFirstAudioBesideThePlainPair)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same cycles on two plain webrtcbin peers, for the growth a call leaves in GStreamer itself.
void PlainWebrtcbinPairCycles(benchmark::State &state) {
    gst_init(nullptr, nullptr);
    const long start = statusKilobytes("VmRSS:");
    std::map<int, double> heap;
    std::map<int, long> rss;
    int heard = 0;
    for (auto _ : state) {
        for (int i = 1; i <= kCycles; ++i) {
            PlainPeer a, b;
            makePlainPeer(a, 1000);
            makePlainPeer(b, 600);
            plainCall(a, b);
            heard += a.received >= 5 && b.received >= 5 ? 1 : 0;
            dropPlainPeer(a);
            dropPlainPeer(b);
            if (checkpoint(i)) {
                rss[i] = statusKilobytes("VmRSS:");
                heap[i] = static_cast<double>(mallinfo2().uordblks) / 1024.0;
            }
        }
    }
    state.counters["cycles_with_audio_both_ways"] = heard;
    state.counters["rss_kb_growth_after_" + std::to_string(kCycles)] =
        static_cast<double>(rss[kCycles] - start);
    malloc_trim(0);
    state.counters["rss_kb_growth_after_trim"] = static_cast<double>(statusKilobytes("VmRSS:") - start);
    state.counters["kb_per_cycle_100_to_200"] = static_cast<double>(rss[200] - rss[100]) / 100;
    state.counters["kb_per_cycle_200_to_" + std::to_string(kCycles)] =
        static_cast<double>(rss[kCycles] - rss[200]) / (kCycles - 200);
    state.counters["heap_kb_per_cycle_50_to_100"] = (heap[100] - heap[50]) / 50;
    state.counters["heap_kb_per_cycle_100_to_200"] = (heap[200] - heap[100]) / 100;
    state.counters["heap_kb_per_cycle_200_to_" + std::to_string(kCycles)] =
        (heap[kCycles] - heap[200]) / (kCycles - 200);
}
BENCHMARK(PlainWebrtcbinPairCycles)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
