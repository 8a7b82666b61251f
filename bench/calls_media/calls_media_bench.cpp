// Calls with their media between alice and bob, each a calling client over its own runtime and SIP
// worker registered at a loopback Kamailio, with the media engine over the shipped audio plugin and
// engine library (ICE on 127.0.0.1) and the call sounds as ringer:
//   - AnswerToActiveOnBothSides: from bob's answer() to both calls `active` with both media `active`
//     (the 200 with bob's answer, alice's ACK, ICE and DTLS on loopback, the first packets);
//   - AnswerToFirstAudioBothWays: from bob's answer() to the first decoded 20 ms block of the far
//     side's tone on each side (test audio: alice sends 1000 Hz, bob 700 Hz, and each engine writes
//     what it decodes to a file); bench/webrtc_core's AnswerAppliedToFirstAudioBesideThePlainPair
//     is the same measure for two bare engines, from the answer applied;
//   - AnswerToFirstAudioAtTheSpeakers: the same through the private PulseAudio, from bob's answer()
//     to the far side's tone on each side's speaker monitor (a tone played into each microphone's
//     room, parec at 10 ms on each speaker): what the operator hears, the playback buffer included.
//     Only what each speaker recorded after the answer counts, one whole 20 ms block of the tone
//     at least, and a call rings only once each speaker has gone 300 ms without the last call's
//     tone; a share of the speaker's last 40 ms, looked at from the answer on, also saw what the
//     speaker had recorded before it;
//   - HoldToConfirmedHold: from alice's setCallHeld(true) to its completion, the re-INVITE's answer
//     applied and the call `held`.
// Beside each of our calls in the first-audio benchmarks, a plain webrtcbin pair (nothing of ours:
// bench/webrtc_core/plain_pair.h) makes one call timed from its answer applied: with tones into
// fakesinks beside the decoded figure, on the same devices and speakers beside the speaker figure.
// Each first-audio benchmark makes 20 calls on registrations made once and reports the median and
// the largest time of each direction as counters; the others repeat 20 times (read the medians).
// GST_REGISTRY may point at the build tree's registry, as for the tests.
// clang-format off
// GLib's headers before Qt's, whose `signals` keyword they use as a name.
#include "bench/webrtc_core/plain_pair.h"
// clang-format on

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "testing/kamailio/kamailio_server.h"
#include "testing/pulseaudio/pulse_audio_server.h"
#include "vexo_calling_integration/tests/calls_media_pair.h"

namespace vexo {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing::AudioClientDevices;
using testing::CallsMediaPair;
using testing::RecordedSound;
using testing::ToneDetector;
using testing::TonePlayer;

constexpr int callsPerRun = 20;
constexpr auto firstAudioBound = 10s;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

double largest(const std::vector<double> &values) {
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

// Runs the loop in short slices until `heard` holds or the bound passes: the times are read to a
// few milliseconds, where the pair's own waits sleep up to 20 ms between looks.
template <class Heard>
bool pollUntil(Heard heard, std::chrono::milliseconds bound) {
    const auto until = Clock::now() + bound;
    while (!heard() && Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 2);
    return heard();
}

// The pair of the benchmark that runs, made on first use with its kind of audio; the other kind's
// pair is shut down first, since both would register alice and bob.
class Pairs {
public:
    explicit Pairs(const testing::KamailioServer &kamailio) : kamailio_(kamailio) {}

    CallsMediaPair &testAudio() {
        if (!devices_ && pair_) return *pair_;
        close();
        pair_ = std::make_unique<CallsMediaPair>(kamailio_, false);
        pair_->bringUp();
        return *pair_;
    }

    struct Speakers {
        CallsMediaPair &pair;
        ToneDetector &aliceHears;
        ToneDetector &bobHears;
        const AudioClientDevices &alice;
        const AudioClientDevices &bob;
    };
    Speakers devices() {
        if (!devices_) {
            close();
            auto &pulse = testing::sharedPulseAudio();
            devices_ = std::make_unique<Devices>(pulse);
            pair_ = std::make_unique<CallsMediaPair>(kamailio_, false);
            pair_->bringUp(&devices_->alice, &devices_->bob);
        }
        return {*pair_, devices_->aliceHears, devices_->bobHears, devices_->alice, devices_->bob};
    }

    void close() {
        pair_.reset();
        devices_.reset();
    }

private:
    // Each side's devices, the voice played into each room and a detector on each speaker.
    struct Devices {
        explicit Devices(testing::PulseAudioServer &pulse)
            : alice(pulse.addClient("alice")),
              bob(pulse.addClient("bob")),
              aliceVoice(pulse, alice.microphoneSink, testing::aliceToneHz),
              bobVoice(pulse, bob.microphoneSink, testing::bobToneHz),
              aliceHears(pulse, alice.speakerMonitor),
              bobHears(pulse, bob.speakerMonitor) {}
        AudioClientDevices alice;
        AudioClientDevices bob;
        TonePlayer aliceVoice;
        TonePlayer bobVoice;
        ToneDetector aliceHears;
        ToneDetector bobHears;
    };

    const testing::KamailioServer &kamailio_;
    std::unique_ptr<CallsMediaPair> pair_;
    std::unique_ptr<Devices> devices_;
};

Pairs *pairs = nullptr;

// Whether a playout file of the side (one per call, written as the engine decodes) holds a 20 ms
// block of the tone; a side's folder is emptied before each call, so any file is this call's.
bool decoded(const testing::Side &side, double toneHz) {
    const QDir folder(QString::fromStdString(side.playout.string()));
    for (const QString &name : folder.entryList({QStringLiteral("call-*.s16")}, QDir::Files)) {
        if (RecordedSound::lastOfRawFile(folder.filePath(name), 60s).toneBlockRatio(toneHz) > 0) return true;
    }
    return false;
}

void emptyPlayout(const testing::Side &side) {
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(side.playout, ignored))
        std::filesystem::remove(entry.path(), ignored);
}

// The shortest sound that counts as the far side heard at a speaker: one whole 20 ms block.
constexpr auto heardRun = 20ms;
// How long a speaker must have gone without the last call's tone before the next call rings.
constexpr auto quietBetweenCalls = 300ms;
// Nothing reaches a speaker sooner after the answer (ICE, DTLS and the jitter buffer come first):
// a time below this is the measurement's fault, and is counted as such.
constexpr double soonerThanPossibleMs = 20;

struct Directions {
    std::vector<double> bobHearsAlice;
    std::vector<double> aliceHearsBob;
    // The plain pair's calls: the answerer (bob's place) hearing the offerer, and the other way.
    std::vector<double> pairBobHearsAlice;
    std::vector<double> pairAliceHearsBob;
    std::vector<double> pairAnswerMade;  // the pair's answerer from taking the offer to its answer

    void report(benchmark::State &state) const {
        state.counters["bob_hears_alice_median_ms"] = median(bobHearsAlice);
        state.counters["bob_hears_alice_max_ms"] = largest(bobHearsAlice);
        state.counters["alice_hears_bob_median_ms"] = median(aliceHearsBob);
        state.counters["alice_hears_bob_max_ms"] = largest(aliceHearsBob);
        state.counters["pair_bob_hears_alice_median_ms"] = median(pairBobHearsAlice);
        state.counters["pair_alice_hears_bob_median_ms"] = median(pairAliceHearsBob);
        state.counters["bob_hears_alice_ratio"] = median(bobHearsAlice) / median(pairBobHearsAlice);
        state.counters["alice_hears_bob_ratio"] = median(aliceHearsBob) / median(pairAliceHearsBob);
        state.counters["pair_answer_made_median_ms"] = median(pairAnswerMade);
        const auto sooner = [](const std::vector<double> &times) {
            return static_cast<double>(std::count_if(times.begin(), times.end(),
                                                     [](double ms) { return ms < soonerThanPossibleMs; }));
        };
        state.counters["times_below_20_ms"] = sooner(bobHearsAlice) + sooner(aliceHearsBob);
    }
};

// One call answered by bob: the time from the answer to each side first hearing the other, by the
// `heard` (side, tone) that `listen()` gives at the answer; -1 when it never came within the bound,
// which fails the run.
template <class Listen>
void measureFirstAudio(CallsMediaPair &pair, Directions &directions, Listen listen) {
    const auto [aliceCall, bobCall] = pair.aliceCallsBob();
    auto heard = listen();
    const auto begin = Clock::now();
    auto answered = pair.bob.client->answer(bobCall);
    std::optional<double> atBob, atAlice;
    pollUntil(
        [&] {
            if (!atBob && heard(pair.bob, testing::aliceToneHz)) atBob = millisSince(begin);
            if (!atAlice && heard(pair.alice, testing::bobToneHz)) atAlice = millisSince(begin);
            return atBob && atAlice;
        },
        firstAudioBound);
    pair.valueOf(answered);
    pair.require(atBob.has_value(), "bob hears alice's tone");
    pair.require(atAlice.has_value(), "alice hears bob's tone");
    directions.bobHearsAlice.push_back(*atBob);
    directions.aliceHearsBob.push_back(*atAlice);
    pair.hangUp(aliceCall, bobCall);
}

// One call of the plain pair, alice's place offering: from its answer applied to the first decoded
// block of the far side's tone on each side, or (with `speakers`) to that tone on each speaker.
// A source ending in "freq=" is a tone of that side's frequency.
struct PairSpeakers {
    ToneDetector &aliceHears;
    ToneDetector &bobHears;
};
void pairFirstAudio(Directions &directions, const std::string &aliceSource, const std::string &alicePlayout,
                    const std::string &bobSource, const std::string &bobPlayout,
                    const PairSpeakers *speakers) {
    const auto sourceOf = [](const std::string &line, double hz) {
        return line.ends_with("freq=") ? line + std::to_string(hz) : line;
    };
    plain_pair::Peer alice, bob;
    alice.hears = testing::bobToneHz;
    bob.hears = testing::aliceToneHz;
    alice.playout = alicePlayout;
    bob.playout = bobPlayout;
    plain_pair::make(alice, sourceOf(aliceSource, testing::aliceToneHz));
    plain_pair::make(bob, sourceOf(bobSource, testing::bobToneHz));
    Clock::time_point offerTaken;
    GstWebRTCSessionDescription *answer = plain_pair::answerOf(alice, bob, &offerTaken);
    std::optional<testing::ToneRuns> bobRuns, aliceRuns;
    if (speakers != nullptr) {
        bobRuns.emplace(speakers->bobHears, testing::aliceToneHz);
        aliceRuns.emplace(speakers->aliceHears, testing::bobToneHz);
    }
    const auto begin = plain_pair::apply(alice, answer);
    std::optional<double> atBob, atAlice;
    pollUntil(
        [&] {
            if (speakers != nullptr) {
                if (!atBob && bobRuns->heard(heardRun)) atBob = millisSince(begin);
                if (!atAlice && aliceRuns->heard(heardRun)) atAlice = millisSince(begin);
            } else {
                if (!atBob && bob.firstDecodedAt != 0) atBob = plain_pair::firstToneSince(bob, begin);
                if (!atAlice && alice.firstDecodedAt != 0) atAlice = plain_pair::firstToneSince(alice, begin);
            }
            return atBob && atAlice;
        },
        firstAudioBound);
    directions.pairBobHearsAlice.push_back(atBob.value_or(-1));
    directions.pairAliceHearsBob.push_back(atAlice.value_or(-1));
    // What the answerer's taking the offer and making its answer adds, as ours does after answer().
    const double making = std::chrono::duration<double, std::milli>(begin - offerTaken).count();
    directions.pairAnswerMade.push_back(making);
    plain_pair::drop(alice);
    plain_pair::drop(bob);
}

void AnswerToActiveOnBothSides(benchmark::State &state) {
    CallsMediaPair &pair = pairs->testAudio();
    for (auto _ : state) {
        try {
            const auto [aliceCall, bobCall] = pair.aliceCallsBob();
            const auto begin = Clock::now();
            auto answered = pair.bob.client->answer(bobCall);
            pair.require(testing::runUntil([&] { return pair.bothActive(aliceCall, bobCall); }),
                         "both active");
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
            pair.valueOf(answered);
            pair.hangUp(aliceCall, bobCall);
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            break;
        }
    }
}

void AnswerToFirstAudioBothWays(benchmark::State &state) {
    CallsMediaPair &pair = pairs->testAudio();
    Directions directions;
    for (auto _ : state) {
        try {
            for (int i = 0; i < callsPerRun; ++i) {
                emptyPlayout(pair.alice);
                emptyPlayout(pair.bob);
                measureFirstAudio(pair, directions, [] { return decoded; });
                const std::string tone = "audiotestsrc is-live=true freq=", sink = "fakesink name=decoded";
                pairFirstAudio(directions, tone, sink, tone, sink, nullptr);
            }
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            break;
        }
    }
    directions.report(state);
}

void AnswerToFirstAudioAtTheSpeakers(benchmark::State &state) {
    Directions directions;
    for (auto _ : state) {
        try {
            const Pairs::Speakers speakers = pairs->devices();
            for (int i = 0; i < callsPerRun; ++i) {
                // The last call's sound has left both speakers before the next one rings.
                testing::ToneRuns bobQuiet(speakers.bobHears, testing::aliceToneHz);
                testing::ToneRuns aliceQuiet(speakers.aliceHears, testing::bobToneHz);
                speakers.pair.require(pollUntil(
                                          [&] {
                                              return bobQuiet.silent(quietBetweenCalls) &&
                                                     aliceQuiet.silent(quietBetweenCalls);
                                          },
                                          5s),
                                      "both speakers silent between calls");
                // From the answer on: what each speaker recorded before it does not count.
                const auto listen = [&] {
                    auto bobHears =
                        std::make_shared<testing::ToneRuns>(speakers.bobHears, testing::aliceToneHz);
                    auto aliceHears =
                        std::make_shared<testing::ToneRuns>(speakers.aliceHears, testing::bobToneHz);
                    return [&speakers, bobHears, aliceHears](const testing::Side &side, double) {
                        return (&side == &speakers.pair.bob ? *bobHears : *aliceHears).heard(heardRun);
                    };
                };
                measureFirstAudio(speakers.pair, directions, listen);
                // The plain pair on the same microphones and speakers, once both are quiet again.
                testing::ToneRuns bobAgainQuiet(speakers.bobHears, testing::aliceToneHz);
                testing::ToneRuns aliceAgainQuiet(speakers.aliceHears, testing::bobToneHz);
                speakers.pair.require(pollUntil(
                                          [&] {
                                              return bobAgainQuiet.silent(quietBetweenCalls) &&
                                                     aliceAgainQuiet.silent(quietBetweenCalls);
                                          },
                                          5s),
                                      "both speakers silent before the plain pair's call");
                const PairSpeakers heard{speakers.aliceHears, speakers.bobHears};
                const auto speaker = [](const AudioClientDevices &side) {
                    return "pulsesink name=decoded buffer-time=40000 latency-time=10000 device=" +
                           side.speaker.toStdString();
                };
                const auto microphone = [](const AudioClientDevices &side) {
                    return "pulsesrc device=" + side.microphone.toStdString();
                };
                pairFirstAudio(directions, microphone(speakers.alice), speaker(speakers.alice),
                               microphone(speakers.bob), speaker(speakers.bob), &heard);
            }
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            break;
        }
    }
    directions.report(state);
}

void HoldToConfirmedHold(benchmark::State &state) {
    CallsMediaPair &pair = pairs->testAudio();
    for (auto _ : state) {
        try {
            const auto [aliceCall, bobCall] = pair.activeCall();
            const auto begin = Clock::now();
            pair.valueOf(pair.alice.client->setCallHeld(aliceCall, true));
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
            pair.require(pair.alice.callIs(aliceCall, CallState::held), "held");
            pair.hangUp(aliceCall, bobCall);
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            break;
        }
    }
}

void configure(benchmark::internal::Benchmark *benchmark) {
    benchmark->Iterations(1)->Repetitions(20)->UseManualTime()->ReportAggregatesOnly(true)->Unit(
        benchmark::kMillisecond);
}

BENCHMARK(AnswerToActiveOnBothSides)->Apply(configure);
BENCHMARK(HoldToConfirmedHold)->Apply(configure);
BENCHMARK(AnswerToFirstAudioBothWays)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AnswerToFirstAudioAtTheSpeakers)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vexo

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    vexo::testing::sharedPulseAudio();  // before the first player
    vexo::testing::KamailioServer kamailio;
    kamailio.start();
    {
        vexo::Pairs pairs(kamailio);
        vexo::pairs = &pairs;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        vexo::pairs = nullptr;
    }
    return 0;
}
