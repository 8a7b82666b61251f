#include <benchmark/benchmark.h>

#include <vector>

#include "platform/async/fake_scheduler.h"
#include "vexo_calling_integration/controller/vexo_calling_view_state_model.h"

namespace vexo {
namespace {

// Eight live calls beside the 500 ended ones that a long shift leaves in the client's snapshot,
// each with a context as the controller keeps one per call.
struct Shift {
    Shift() {
        const auto start = DateTime::utc(2024, 1, 2, 8);
        std::vector<CallSnapshot> calls;
        for (int i = 0; i < 508; ++i) {
            const CallId id(QStringLiteral("call-%1").arg(i));
            const bool live = i >= 500;
            calls.emplace_back(CallSnapshot::Fields{
                .callId = id,
                .direction = i % 2 ? CallDirection::incoming : CallDirection::outgoing,
                .state = live ? (i == 507 ? CallState::active : CallState::held) : CallState::terminated,
                .target = CallTarget(QStringLiteral("sip:%1@pbx").arg(1000 + i),
                                     QStringLiteral("Caller %1").arg(i)),
                .createdAt = start.add(std::chrono::seconds(30 * i)),
                .endReason = live ? std::nullopt : std::optional(CallEndReason::remoteHangup),
                .responseCode = live ? std::nullopt : std::optional(200),
                .responseReason = live ? std::nullopt : std::optional(QStringLiteral("OK"))});
            contexts.insert_or_assign(
                id, VexoCallContext({.callId = id,
                                     .purpose = VexoCallPurpose::queue,
                                     .displayInfo = {.displayName = QStringLiteral("Customer %1").arg(i),
                                                     .phone = QStringLiteral("+7 900 %1").arg(i),
                                                     .queueId = QStringLiteral("q1"),
                                                     .queueName = QStringLiteral("Sales")}}));
        }
        snapshot = CallingSnapshot(42, RegistrationSnapshot{.state = RegistrationState::registered},
                                   SignalingConnectionSnapshot{.state = SignalingConnectionState::connected},
                                   std::nullopt, CallSnapshotMap(calls));
    }

    CallingSnapshot snapshot;
    CallingSessionLimits limits{.maxSimultaneousCalls = 8};
    VexoCallContextMap contexts;
    VexoCallDisplayInfoMap displayInfo;
    VexoCallingTimingSnapshot timing;
};

void RebuildWithEightLiveAndFiveHundredEndedCalls(benchmark::State &state) {
    async::FakeScheduler scheduler;
    Shift shift;
    VexoCallingViewStateModel model;
    for (auto _ : state) {
        auto viewState =
            model.rebuild(shift.snapshot, shift.limits, shift.contexts, shift.displayInfo, shift.timing);
        benchmark::DoNotOptimize(viewState);
    }
}
BENCHMARK(RebuildWithEightLiveAndFiveHundredEndedCalls);

void ThousandLevelEventsBetweenTwoRebuilds(benchmark::State &state) {
    async::FakeScheduler scheduler;
    Shift shift;
    VexoCallingViewStateModel model;
    int told = 0;
    auto subscription = model.microphoneLevels().listen([&](const double &) { ++told; });
    model.rebuild(shift.snapshot, shift.limits, shift.contexts, shift.displayInfo, shift.timing);
    const CallId active(QStringLiteral("call-507"));
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) model.onMicrophoneLevel(active, 0.01 + (i % 100) * 0.009);
    }
    benchmark::DoNotOptimize(told);
}
BENCHMARK(ThousandLevelEventsBetweenTwoRebuilds);

}  // namespace
}  // namespace vexo

BENCHMARK_MAIN();
