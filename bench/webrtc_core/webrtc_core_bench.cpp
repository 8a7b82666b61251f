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

#include "bench/webrtc_core/plain_pair.h"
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

// Ten calls at once, ours and a plain webrtcbin pair's taking turns (three rounds each, only one
// kind alive at a time), so a loaded machine weighs on both alike: CPU and memory per call side
// over five seconds of talking, and whether every block of every side carried its tone (ours) or
// every packet came (the pair). Ours: two engines, each side on a source of its own, the decoded
// audio written to the measuring files; the pair: a tone, Opus as our engine sets it, the decoded
// audio into a fakesink.
struct TalkRound {
    double cpuPercent = 0;  // of one core per call side
    double rssKb = 0;       // per call side
    double threads = 0;     // per call side
    double worstShare = 1;  // the worst side's share of blocks (ours) or packets (pair) that came
};

// CPU per call side over `talk`, which returns the seconds it talked.
template <class Talk>
void measureTalk(TalkRound &round, Talk talk) {
    const double cpuStart = cpuSeconds();
    const auto start = Clock::now();
    talk();
    round.cpuPercent = 100 * (cpuSeconds() - cpuStart) / (millisSince(start) / 1000) / 20;
}

TalkRound oursTalking(const std::filesystem::path &root) {
    TalkRound round;
    Engine a(1000, root, "a"), b(600, root, "b");
    hangUp(a, b, connect(a, b, false));  // libraries and the certificate in place first
    clearPlayout(a);
    clearPlayout(b);
    const long rssBefore = statusKilobytes("VmRSS:");
    const long threadsBefore = statusKilobytes("Threads:");
    std::vector<Pair> pairs;
    for (int i = 0; i < 10; ++i) pairs.push_back(connect(a, b, false));
    a.waitCaptured(100);  // two seconds for every call to settle
    std::vector<std::pair<std::filesystem::path, std::uintmax_t>> sizes;
    for (Engine *e : {&a, &b}) {
        for (const auto &entry : std::filesystem::directory_iterator(e->folder))
            sizes.emplace_back(entry.path(), entry.file_size());
    }
    measureTalk(round, [&] { a.waitCaptured(250); });
    round.rssKb = static_cast<double>(statusKilobytes("VmRSS:") - rssBefore) / 20;
    round.threads = static_cast<double>(statusKilobytes("Threads:") - threadsBefore) / 20;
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
        round.worstShare = std::min(round.worstShare, static_cast<double>(tone) / 250.0);
    }
    for (const Pair &pair : pairs) hangUp(a, b, pair);
    return round;
}

TalkRound pairTalking() {
    TalkRound round;
    const std::string encoder = "opusenc audio-type=voice bitrate=32000";
    const long rssBefore = statusKilobytes("VmRSS:");
    const long threadsBefore = statusKilobytes("Threads:");
    std::vector<std::unique_ptr<plain_pair::Peer>> peers;
    for (int i = 0; i < 10; ++i) {
        auto a = std::make_unique<plain_pair::Peer>(), b = std::make_unique<plain_pair::Peer>();
        plain_pair::makeTone(*a, 1000, encoder);
        plain_pair::makeTone(*b, 600, encoder);
        plain_pair::call(*a, *b);
        peers.push_back(std::move(a));
        peers.push_back(std::move(b));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::vector<int> from;
    for (const auto &peer : peers) from.push_back(peer->received);
    measureTalk(round, [] { std::this_thread::sleep_for(std::chrono::seconds(5)); });
    round.rssKb = static_cast<double>(statusKilobytes("VmRSS:") - rssBefore) / 20;
    round.threads = static_cast<double>(statusKilobytes("Threads:") - threadsBefore) / 20;
    for (std::size_t i = 0; i < peers.size(); ++i)
        round.worstShare = std::min(round.worstShare, (peers[i]->received - from[i]) / 250.0);
    for (const auto &peer : peers) plain_pair::drop(*peer);
    return round;
}

void TenSimultaneousCallsBesideThePlainPair(benchmark::State &state) {
    gst_init(nullptr, nullptr);
    const auto root = benchRoot();
    {
        plain_pair::Peer a, b;  // the pair's libraries in place first, as ours' are
        plain_pair::makeTone(a, 1000);
        plain_pair::makeTone(b, 600);
        plain_pair::call(a, b);
        plain_pair::drop(a);
        plain_pair::drop(b);
    }
    std::vector<TalkRound> ours, pair;
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            ours.push_back(oursTalking(root));
            pair.push_back(pairTalking());
        }
    }
    const auto medianOf = [](const std::vector<TalkRound> &rounds, double TalkRound::*field) {
        std::vector<double> values;
        for (const TalkRound &r : rounds) values.push_back(r.*field);
        return median(values);
    };
    const auto worst = [](const std::vector<TalkRound> &rounds) {
        double w = 1;
        for (const TalkRound &r : rounds) w = std::min(w, r.worstShare);
        return w;
    };
    const double cpu = medianOf(ours, &TalkRound::cpuPercent);
    const double pairCpu = medianOf(pair, &TalkRound::cpuPercent);
    state.counters["cpu_percent_of_core_per_call_side"] = cpu;
    state.counters["pair_cpu_percent_of_core_per_call_side"] = pairCpu;
    state.counters["cpu_ratio"] = cpu / pairCpu;
    state.counters["rss_kb_per_call_side"] = medianOf(ours, &TalkRound::rssKb);
    state.counters["pair_rss_kb_per_call_side"] = medianOf(pair, &TalkRound::rssKb);
    state.counters["threads_per_call_side"] = medianOf(ours, &TalkRound::threads);
    state.counters["pair_threads_per_call_side"] = medianOf(pair, &TalkRound::threads);
    state.counters["worst_side_tone_share"] = worst(ours);
    state.counters["pair_worst_side_packet_share"] = worst(pair);
    std::filesystem::remove_all(root);
}
BENCHMARK(TenSimultaneousCallsBesideThePlainPair)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Four hundred calls set up until both sides hear each other, then torn down: the resident memory
// after the first, the tenth, the fiftieth, the hundredth, the two hundredth and the four hundredth
// (growth that levels off is the allocator's arenas and fragmentation; what a call leaves behind
// grows the same from 200 to 400 as from 100 to 200).
// VEXO_BENCH_CYCLES sets another count (at least 200), for a longer run such as a thousand calls.
// The two cycle benchmarks compare only each in a process of its own (--benchmark_filter): one that
// runs after others finds the libraries loaded and malloc's arenas grown and reused, and grows the
// less for it; "after_others" says 1 then. The heap figure counts the blocks each thread's malloc
// cache holds as in use, which fills as threads meet new sizes (GLIBC_TUNABLES=
// glibc.malloc.tcache_count=0 takes the cache away); "interned" is the strings GLib keeps for good.
const int kCycles = [] {
    const char *text = std::getenv("VEXO_BENCH_CYCLES");
    const int cycles = text != nullptr ? std::atoi(text) : 400;
    return std::max(cycles, 200);
}();
// The strings GLib has interned so far, which it keeps for the life of the process: quarks are
// numbered in order, so a new one's number is the count. Each reading interns a probe string of
// its own, left out of the count.
double internedStrings() {
    static int probes = 0;
    const std::string probe = "vexo-bench-interned-probe-" + std::to_string(++probes);
    return static_cast<double>(g_quark_from_string(probe.c_str())) - probes;
}
// Where both cycle benchmarks read memory.
bool checkpoint(int cycle) {
    return cycle == 1 || cycle == 10 || cycle == 50 || cycle == 100 || cycle == 200 || cycle == 400 ||
           cycle == kCycles;
}
void SetUpAndTearDownCycles(benchmark::State &state) {
    state.counters["after_others"] = gst_is_initialized() ? 1 : 0;
    const auto root = benchRoot();
    Engine a(1000, root, "a"), b(600, root, "b");
    const long start = statusKilobytes("VmRSS:");
    std::map<int, long> rss;
    std::map<int, double> heap;  // bytes in use by malloc: a leak, where RSS also shows fragmentation
    std::map<int, long> threads;
    std::map<int, double> mapped;  // malloc's own mappings (large blocks), outside the heap figure
    std::map<int, double> interned;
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
                interned[i] = internedStrings();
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
    state.counters["interned_per_cycle_100_to_200"] = (interned[200] - interned[100]) / 100;
    state.counters["interned_per_cycle_200_to_" + std::to_string(kCycles)] =
        (interned[kCycles] - interned[200]) / (kCycles - 200);
    std::filesystem::remove_all(root);
}
BENCHMARK(SetUpAndTearDownCycles)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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

            plain_pair::Peer pa, pb;
            pa.hears = 600;
            pb.hears = 1000;
            plain_pair::makeTone(pa, 1000);
            plain_pair::makeTone(pb, 600);
            const auto start = plain_pair::apply(pa, plain_pair::answerOf(pa, pb));
            const auto bound = Clock::now() + std::chrono::seconds(10);
            while ((pa.firstDecodedAt == 0 || pb.firstDecodedAt == 0) && Clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            pairA.push_back(plain_pair::firstToneSince(pa, start));
            pairB.push_back(plain_pair::firstToneSince(pb, start));
            plain_pair::drop(pa);
            plain_pair::drop(pb);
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
    state.counters["after_others"] = gst_is_initialized() ? 1 : 0;
    gst_init(nullptr, nullptr);
    const long start = statusKilobytes("VmRSS:");
    std::map<int, double> heap;
    std::map<int, long> rss;
    std::map<int, double> interned;
    int heard = 0;
    for (auto _ : state) {
        for (int i = 1; i <= kCycles; ++i) {
            plain_pair::Peer a, b;
            plain_pair::makeTone(a, 1000);
            plain_pair::makeTone(b, 600);
            plain_pair::call(a, b);
            heard += a.received >= 5 && b.received >= 5 ? 1 : 0;
            plain_pair::drop(a);
            plain_pair::drop(b);
            if (checkpoint(i)) {
                rss[i] = statusKilobytes("VmRSS:");
                heap[i] = static_cast<double>(mallinfo2().uordblks) / 1024.0;
                interned[i] = internedStrings();
            }
        }
    }
    state.counters["cycles_with_audio_both_ways"] = heard;
    for (const auto &[cycle, kb] : rss)
        state.counters["rss_kb_growth_after_" + std::to_string(cycle)] = static_cast<double>(kb - start);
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
    state.counters["interned_per_cycle_100_to_200"] = (interned[200] - interned[100]) / 100;
    state.counters["interned_per_cycle_200_to_" + std::to_string(kCycles)] =
        (interned[kCycles] - interned[200]) / (kCycles - 200);
}
BENCHMARK(PlainWebrtcbinPairCycles)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
