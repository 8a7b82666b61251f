#include <benchmark/benchmark.h>

#include <memory>

#include "vexo_calling_integration/testing/calling_controller_harness.h"

namespace vexo {
namespace {

using testing::CallingControllerHarness;

// Eight live calls on the runtime calling client over the fake runtime: one active, seven held.
struct EightCalls {
    explicit EightCalls(bool withController) {
        harness.startRegistered();
        harness.makeController();
        for (int i = 0; i < 8; ++i) calls.push_back(harness.heldCall(QStringLiteral("20%1").arg(i)));
        auto resuming = harness.client->setCallHeld(calls.back(), false);
        harness.flush();
        harness.confirmHold(calls.back(), false);
        if (!withController) harness.disposeController();
        harness.scheduler.runUntilIdle();
        harness.states.clear();
    }

    CallingControllerHarness harness;
    std::vector<CallId> calls;
};

// 1,000 call changes (new headers on one of the calls each time), each refreshed by the
// controller; without it, what the client itself spends on them.
void callChanges(benchmark::State &state, bool withController) {
    EightCalls shift(withController);
    int round = 0;
    std::size_t viewStates = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const CallId &callId = shift.calls[static_cast<std::size_t>(i) % shift.calls.size()];
            shift.harness.changeHeaders(callId,
                                        {.interactionId = QStringLiteral("i%1-%2").arg(round).arg(i)});
        }
        ++round;
        viewStates += shift.harness.states.size();
        shift.harness.states.clear();
    }
    state.counters["viewStatesPerRound"] =
        benchmark::Counter(static_cast<double>(viewStates) / static_cast<double>(state.iterations()));
}

// 10,000 microphone levels of the active call: the meter moves, no view state is built.
void levels(benchmark::State &state, bool withController) {
    EightCalls shift(withController);
    std::size_t viewStates = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            shift.harness.media->emitEvent(RtcMicrophoneLevelChangedEvent{
                {shift.harness.scheduler.now(), shift.calls.back()}, (i % 100) / 100.0});
        }
        shift.harness.flush();
        viewStates += shift.harness.states.size();
        shift.harness.states.clear();
    }
    state.counters["viewStatesPerRound"] =
        benchmark::Counter(static_cast<double>(viewStates) / static_cast<double>(state.iterations()));
}

void ThousandCallChangesWithEightLiveCalls(benchmark::State &state) {
    callChanges(state, true);
}
void ThousandCallChangesClientOnly(benchmark::State &state) {
    callChanges(state, false);
}
void TenThousandLevelEvents(benchmark::State &state) {
    levels(state, true);
}
void TenThousandLevelEventsClientOnly(benchmark::State &state) {
    levels(state, false);
}

BENCHMARK(ThousandCallChangesWithEightLiveCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(ThousandCallChangesClientOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(TenThousandLevelEvents)->Unit(benchmark::kMillisecond);
BENCHMARK(TenThousandLevelEventsClientOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexo

BENCHMARK_MAIN();
