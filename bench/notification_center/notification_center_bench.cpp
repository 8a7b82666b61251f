// What the notification centre's unbounded list costs as it grows: each change copies the whole
// list into the new snapshot, and a reader that keeps a snapshot copies it again. Measured at the
// sizes a long shift reaches, with a plain copy of the same entries as the floor.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/async/fake_scheduler.h"
#include "vexo_notifications/center/vexo_notification_center.h"

namespace {

using namespace vexo;
using namespace std::chrono_literals;

// Entries shaped like a flapping server failure: the catalog's text, the producer's as a detail.
// Built directly: adding them one by one would copy the growing list every time.
std::vector<VexoNotification> entries(const async::FakeScheduler &scheduler, int count) {
    std::vector<VexoNotification> list;
    list.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const DateTime at = scheduler.now().add(std::chrono::seconds(2 * i));
        list.emplace_back(VexoNotificationFields{
            .id = QStringLiteral("%1-%2").arg(at.microsecondsSinceEpoch()).arg(i + 1),
            .code = QStringLiteral("presence.load_failed"),
            .title = QStringLiteral("Ошибка сервера API"),
            .severity = VexoNotificationSeverity::error,
            .source = VexoNotificationSource::grpc,
            .message = QStringLiteral("Не удалось выполнить запрос к серверу. Откройте подробности."),
            .operation = QStringLiteral("presence.watch"),
            .correlationId = QStringLiteral("req-%1").arg(i),
            .occurredAt = at,
            .lastOccurredAt = at,
            .details = {{QStringLiteral("status"), QStringLiteral("14")},
                        {QStringLiteral("technical_message"),
                         QStringLiteral("Presence stream reset by peer (attempt %1)").arg(i)}},
        });
    }
    return list;
}

VexoNotificationDraft newDraft(const async::FakeScheduler &scheduler) {
    return VexoNotificationDraft(QStringLiteral("presence.load_failed"),
                                 QStringLiteral("Presence stream reset"), QStringLiteral("presence.watch"),
                                 VexoNotificationSeverity::error, VexoNotificationSource::grpc,
                                 {.occurredAt = scheduler.now().add(std::chrono::hours(24 * 365))});
}

// A new entry in front of `range(0)` others.
void BM_AddNew(benchmark::State &state) {
    async::FakeScheduler scheduler;
    const std::vector<VexoNotification> list = entries(scheduler, static_cast<int>(state.range(0)));
    VexoNotificationCenter center(scheduler);
    center.replaceAll(list);
    for (auto _ : state) {
        benchmark::DoNotOptimize(center.add(newDraft(scheduler)));
        state.PauseTiming();
        center.replaceAll(list);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddNew)->Arg(100)->Arg(1'000)->Arg(10'000);

// A repeat merged into the newest of `range(0)` entries: the list keeps its length.
void BM_AddRepeat(benchmark::State &state) {
    async::FakeScheduler scheduler;
    VexoNotificationCenter center(scheduler);
    center.replaceAll(entries(scheduler, static_cast<int>(state.range(0))));
    const VexoNotificationDraft repeat = newDraft(scheduler);
    center.add(repeat);
    for (auto _ : state) benchmark::DoNotOptimize(center.add(repeat));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddRepeat)->Arg(100)->Arg(1'000)->Arg(10'000);

// What a reader pays to keep the snapshot of `range(0)` entries.
void BM_SnapshotCopy(benchmark::State &state) {
    async::FakeScheduler scheduler;
    VexoNotificationCenter center(scheduler);
    center.replaceAll(entries(scheduler, static_cast<int>(state.range(0))));
    for (auto _ : state) {
        VexoNotificationSnapshot kept = center.snapshot();
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_SnapshotCopy)->Arg(100)->Arg(1'000)->Arg(10'000);

// The floor: the same entries copied as a plain vector, with nothing published.
void BM_VectorCopy(benchmark::State &state) {
    async::FakeScheduler scheduler;
    const std::vector<VexoNotification> list = entries(scheduler, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<VexoNotification> copy = list;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_VectorCopy)->Arg(100)->Arg(1'000)->Arg(10'000);

}  // namespace

BENCHMARK_MAIN();
