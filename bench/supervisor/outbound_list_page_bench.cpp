// What a keystroke in the search of the outbound campaign list costs its page over 5,000 campaigns
// at 1280x720, offscreen: the search field's change, the rows rebuilt, filtered and sorted by the
// controller, the table re-bound and the page grabbed (the frame a user sees). Each prefix of a
// typed title in turn, then the search cleared. Times are wall-clock milliseconds per keystroke,
// reported as median, p99 and max. Never pass/fail.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "bench/support/offscreen_widgets.h"
#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaigns_list_page.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using Sort = ClientSupervisorOutboundCampaignSort;

async::FakeScheduler &scheduler() {
    return dynamic_cast<async::FakeScheduler &>(async::Scheduler::current());
}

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

void keystrokes(benchmark::State &state, Sort sort, bool ascending) {
    SupervisorDependenciesFixture fixture;
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler()};
    fixture.directory->publish(directoryOf(1));
    VexoThemeScope scope(VexoThemeData::defaultLight());
    auto *page = new ClientSupervisorOutboundCampaignsListPage(
        {.dependencies = fixture.dependencies(), .pageState = &pageState, .snapshotCache = &cache});
    scope.setChild(page);
    scope.resize(1280, 720);
    scope.show();
    fixture.outboundCampaigns->campaignLoads.back().complete(
        VexoClientSuccess(campaignsOf(scheduler().now())));
    scheduler().flushMicrotasks();
    page->controller().setSort(sort, ascending);
    QApplication::processEvents();
    (void)page->grab();
    auto *search = page->findChild<VexoTextInput *>(ClientSupervisorOutboundCampaignsListPage::searchKey);
    const QString typed = QStringLiteral("опрос кач");
    std::vector<double> ms;
    int step = 0;
    for (auto _ : state) {
        const int length = step++ % (typed.size() + 1);
        QElapsedTimer timer;
        timer.start();
        search->props().onChanged(length == 0 ? QString() : typed.left(length));
        scheduler().flushMicrotasks();
        QApplication::processEvents();
        (void)page->grab();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, std::size_t(double(ms.size()) * 0.99))];
    state.counters["max_ms"] = ms.back();
}

void BM_PageKeystrokeDefaultOrder(benchmark::State &state) {
    keystrokes(state, Sort::defaultOrder, true);
}
void BM_PageKeystrokeByPercentDescending(benchmark::State &state) {
    keystrokes(state, Sort::completedPercent, false);
}

BENCHMARK(BM_PageKeystrokeDefaultOrder)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_PageKeystrokeByPercentDescending)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
}  // namespace vexo

int main(int argc, char **argv) {
    return vexo::bench::runOffscreenWidgetBenchmarks<vexo::async::FakeScheduler>(argc, argv);
}
