// Calls with their media between alice and bob, each a calling client over its own runtime and SIP
// worker registered at a loopback Kamailio, with the media engine over the shipped audio plugin and
// engine library (test-audio mode, ICE on 127.0.0.1) and the call sounds as ringer:
//   - AnswerToActiveOnBothSides: from bob's answer() to both calls `active` with both media `active`
//     (the 200 with bob's answer, alice's ACK, ICE and DTLS on loopback, the first packets);
//   - HoldToConfirmedHold: from alice's setCallHeld(true) to its completion, the re-INVITE's answer
//     applied and the call `held`.
// Each repetition is one call on registrations made once; read the medians (GST_REGISTRY may point
// at the build tree's registry, as for the tests).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <exception>

#include "testing/kamailio/kamailio_server.h"
#include "testing/pulseaudio/pulse_audio_server.h"
#include "vexo_calling_integration/tests/calls_media_pair.h"

namespace vexo {
namespace {

using Clock = std::chrono::steady_clock;
using testing::CallsMediaPair;

CallsMediaPair *pair = nullptr;

void AnswerToActiveOnBothSides(benchmark::State &state) {
    for (auto _ : state) {
        try {
            const auto [aliceCall, bobCall] = pair->aliceCallsBob();
            const auto begin = Clock::now();
            auto answered = pair->bob.client->answer(bobCall);
            pair->require(testing::runUntil([&] { return pair->bothActive(aliceCall, bobCall); }),
                          "both active");
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
            pair->valueOf(answered);
            pair->hangUp(aliceCall, bobCall);
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            break;
        }
    }
}

void HoldToConfirmedHold(benchmark::State &state) {
    for (auto _ : state) {
        try {
            const auto [aliceCall, bobCall] = pair->activeCall();
            const auto begin = Clock::now();
            pair->valueOf(pair->alice.client->setCallHeld(aliceCall, true));
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
            pair->require(pair->alice.callIs(aliceCall, CallState::held), "held");
            pair->hangUp(aliceCall, bobCall);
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

}  // namespace
}  // namespace vexo

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    vexo::testing::sharedPulseAudio();  // before the first player
    vexo::testing::KamailioServer kamailio;
    kamailio.start();
    int result = 0;
    {
        vexo::testing::CallsMediaPair pair(kamailio, false);
        pair.bringUp();
        vexo::pair = &pair;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        vexo::pair = nullptr;
    }
    return result;
}
