// What the outbound campaign list costs its controller over 5,000 campaigns with directory titles
// (one in fifty unknown to the directory, so titled by its id):
//   - a keystroke in the search: each prefix of a typed title in turn, then the search cleared,
//     in the default order and sorted by the completion percentage descending;
//   - a change of the sort column;
//   - a directory snapshot, which rebuilds the rows without a load.
// Each step is one call of the controller: the rows rebuilt from the snapshot in memory, filtered
// and sorted, and the state published. Never pass/fail.

#include <benchmark/benchmark.h>

#include <QStringList>
#include <memory>

#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaigns_list.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"

namespace vexo {
namespace {

using Sort = ClientSupervisorOutboundCampaignSort;

constexpr int campaignCount = 5000;
constexpr int queueCount = 24;

const QStringList words{QStringLiteral("Весенняя"), QStringLiteral("акция"),   QStringLiteral("Опрос"),
                        QStringLiteral("качества"), QStringLiteral("Возврат"), QStringLiteral("клиентов"),
                        QStringLiteral("Доставка"), QStringLiteral("тарифы"),  QStringLiteral("Продление")};

DirectorySnapshot directoryOf(int revision) {
    QList<DirectoryQueue> queues;
    for (int q = 0; q < queueCount; ++q)
        queues.append({.id = QStringLiteral("q-%1").arg(q), .title = QStringLiteral("Линия %1").arg(q)});
    QList<DirectoryOutboundCampaign> campaigns;
    for (int i = 0; i < campaignCount; ++i) {
        if (i % 50 == 49) continue;
        campaigns.append({.id = QStringLiteral("C-%1").arg(i, 5, 10, QLatin1Char('0')),
                          .title = words[i % words.size()] + QLatin1Char(' ') +
                                   words[(i / 7) % words.size()] + QStringLiteral(" %1").arg(i)});
    }
    return DirectorySnapshot::build({.queues = queues, .outboundCampaigns = campaigns}, revision);
}

SupervisorOutboundCampaignsSnapshot campaignsOf(const DateTime &fetchedAt) {
    QList<SupervisorOutboundCampaignSummary> summaries;
    for (int i = 0; i < campaignCount; ++i) {
        const int total = (i * 37) % 900;
        summaries.append(SupervisorOutboundCampaignSummary(
            {.outboundId = QStringLiteral("c-%1").arg(i, 5, 10, QLatin1Char('0')),
             .queueId = QStringLiteral("q-%1").arg(i % queueCount),
             .active = i % 3 != 0,
             .agentsTotal = i % 12,
             .agentsPaused = i % 4,
             .agentsActive = i % 5,
             .agentsNoCalls = i % 3,
             .customersTotal = total,
             .customersWaiting = total / 3,
             .customersCompleted = total / 2}));
    }
    return SupervisorOutboundCampaignsSnapshot(summaries, fetchedAt);
}

struct Bench {
    Bench() {
        fixture.directory->publish(directoryOf(1));
        list = std::make_unique<ClientSupervisorOutboundCampaignsListController>(fixture.dependencies(),
                                                                                 nullptr, pageState, cache);
        list->start().ignore();
        fixture.outboundCampaigns->campaignLoads.back().complete(
            VexoClientSuccess(campaignsOf(scheduler.now())));
        scheduler.runUntilIdle();
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture;
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    std::unique_ptr<ClientSupervisorOutboundCampaignsListController> list;
};

void searchKeystrokes(benchmark::State &state, Sort sort, bool ascending) {
    Bench bench;
    bench.list->setSort(sort, ascending);
    const QString typed = QStringLiteral("опрос кач");
    int step = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        // The prefixes of the typed text, then the search cleared.
        const int length = step % (typed.size() + 1);
        bench.list->setSearch(length == 0 ? QString() : typed.left(length));
        rows += bench.list->state().rows.size();
        ++step;
    }
    state.counters["rows"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

void BM_SearchKeystrokeDefaultOrder(benchmark::State &state) {
    searchKeystrokes(state, Sort::defaultOrder, true);
}
void BM_SearchKeystrokeByPercentDescending(benchmark::State &state) {
    searchKeystrokes(state, Sort::completedPercent, false);
}

void BM_SortChange(benchmark::State &state) {
    Bench bench;
    const Sort sorts[] = {Sort::title, Sort::customersTotal, Sort::task, Sort::agentsAbsent};
    int step = 0;
    for (auto _ : state) {
        bench.list->setSort(sorts[step % 4], step % 2 == 0);
        ++step;
    }
}

void BM_DirectorySnapshotRebuildOnly(benchmark::State &state) {
    Bench bench;
    const DirectorySnapshot next = directoryOf(2);
    for (auto _ : state) bench.fixture.directory->publish(next);
}

BENCHMARK(BM_SearchKeystrokeDefaultOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystrokeByPercentDescending)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectorySnapshotRebuildOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexo

BENCHMARK_MAIN();
