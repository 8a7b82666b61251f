// The status history page at 1280x720, offscreen, while a search of 5,000 intervals of 20 operators
// over a week arrives in 50 chunks of 100. Every chunk spans the whole week, so each batch merges
// new rows all through the ones prepared before. Per batch: its preparation (the chunk received,
// the 50 ms batching pause run out on virtual time, the new rows built, sorted and merged, the
// days grouped and the page told), and the frame after it (the same with a synchronous repaint of
// the window through the backing store). Then a press on "Время" re-sorts the 5,000 rows and
// paints the table scrolled to the top. Times are the thread's CPU time (p50, p99, max, frames over
// 16 ms) beside the wall time. Never pass/fail.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QTest>
#include <chrono>
#include <cstdlib>

#include "bench/supervisor/supervisor_bench_frames.h"
#include "bench/support/offscreen_widgets.h"
#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_supervisor/status_history/ui/client_supervisor_status_history_page.h"
#include "client_supervisor/status_history/ui/client_supervisor_status_history_table.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/filters/vexo_filter_panel.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using bench::FrameClock;
using bench::FrameTimes;

constexpr int operatorCount = 20;
constexpr int chunkCount = 50;
constexpr int chunkSize = 100;
constexpr int recordCount = chunkCount * chunkSize;

async::FakeScheduler &scheduler() {
    return dynamic_cast<async::FakeScheduler &>(async::Scheduler::current());
}

void settle() {
    scheduler().flushMicrotasks();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

const OperatorWorkStatus statuses[] = {OperatorWorkStatus::available, OperatorWorkStatus::onBreak,
                                       OperatorWorkStatus::postProcessing, OperatorWorkStatus::onCall};

// Chunk c holds the intervals c, c + 50, c + 100 ...: two minutes apart over the week before now.
QList<SupervisorStatusHistoryRecord> chunk(int c, const DateTime &weekStart) {
    QList<SupervisorStatusHistoryRecord> records;
    records.reserve(chunkSize);
    for (int j = 0; j < chunkSize; ++j) {
        const int k = j * chunkCount + c;
        records.append(SupervisorStatusHistoryRecord(
            {.userId = QStringLiteral("u-%1").arg(k % operatorCount),
             .status = statuses[k % 4],
             .startedAt = weekStart.add(std::chrono::minutes(2 * k)),
             .duration = Duration(std::chrono::seconds(30 + k % 600)),
             .comment = k % 3 == 0
                            ? std::optional<QString>(QStringLiteral("обед, вернусь к %1:00").arg(k % 24))
                            : std::nullopt}));
    }
    return records;
}

struct Stage {
    Stage() : scope(VexoThemeData::defaultLight()) {
        QList<DirectoryUser> users;
        for (int u = 0; u < operatorCount; ++u)
            users.append({.id = QStringLiteral("u-%1").arg(u),
                          .name = QStringLiteral("Оператор %1 Смирнова").arg(u),
                          .departmentId = QStringLiteral("d")});
        fixture.directory->publish(
            DirectorySnapshot::build({.users = users, .departments = {{.id = "d", .title = "Продажи"}}}, 1));
        page = new ClientSupervisorStatusHistoryPage(
            {.dependencies = fixture.dependencies(), .pageState = &pageState, .snapshotCache = &cache});
        scope.setChild(page);
        scope.resize(1280, 720);
        scope.show();
        if (!QTest::qWaitForWindowExposed(&scope)) std::abort();
        settle();
        answerScope();
        scope.repaint();
    }
    ~Stage() {
        scope.setChild(nullptr);
        settle();
    }
    void answerScope() {
        for (auto &load : fixture.departments->departmentLoads)
            if (!load.future().isCompleted()) load.complete(VexoClientSuccess(QStringList{"d"}));
        settle();
    }
    FakeSupervisorStatusHistoryQuery &search() {
        const auto before = fixture.statusHistory->queries.size();
        QWidget *find =
            page->findChild<VexoFilterPanel *>(QStringLiteral("supervisor-status-history-filter-panel"))
                ->applyButton();
        QTest::mouseClick(find, Qt::LeftButton);
        settle();
        answerScope();
        if (fixture.statusHistory->queries.size() != before + 1) std::abort();
        return *fixture.statusHistory->queries.back();
    }

    SupervisorDependenciesFixture fixture{1};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler(), 8, 100'000};
    VexoThemeScope scope;
    ClientSupervisorStatusHistoryPage *page = nullptr;
};

void BM_StatusHistoryChunkFrames(benchmark::State &state) {
    Stage stage;
    const DateTime weekStart = scheduler().now().add(-std::chrono::hours(24 * 7));
    QList<QList<SupervisorStatusHistoryRecord>> chunks;
    for (int c = 0; c < chunkCount; ++c) chunks.append(chunk(c, weekStart));
    FrameTimes preparations, frames;
    for (auto _ : state) {
        FakeSupervisorStatusHistoryQuery &query = stage.search();
        stage.scope.repaint();
        for (const auto &records : chunks) {
            const FrameClock clock;
            query.deliver(VexoClientSuccess(SupervisorStatusHistoryChunk{.records = records}));
            scheduler().flushMicrotasks();
            scheduler().advance(50ms);
            preparations.add(clock);
            stage.scope.repaint();
            frames.add(clock);
        }
        query.finish();
        settle();
        scheduler().advance(50ms);
        if (stage.page->controller().state().rows.size() != recordCount) std::abort();
    }
    preparations.report(state, "batch");
    frames.report(state, "frame");
}
BENCHMARK(BM_StatusHistoryChunkFrames)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_StatusHistorySortToggleFrame(benchmark::State &state) {
    Stage stage;
    const DateTime weekStart = scheduler().now().add(-std::chrono::hours(24 * 7));
    FakeSupervisorStatusHistoryQuery &query = stage.search();
    for (int c = 0; c < chunkCount; ++c)
        query.deliver(VexoClientSuccess(SupervisorStatusHistoryChunk{.records = chunk(c, weekStart)}));
    query.finish();
    settle();
    scheduler().advance(50ms);
    settle();
    if (stage.page->controller().state().rows.size() != recordCount) std::abort();
    if (!stage.page->table()) std::abort();
    // Somewhere in the middle, so the toggle also scrolls to the top.
    stage.page->verticalController().jumpTo(34.0 * 2000);
    stage.scope.repaint();
    QWidget *sort = stage.page->findChild<QWidget *>(QStringLiteral("supervisor-status-history-date-sort"));
    if (!sort) std::abort();
    FrameTimes frames;
    for (auto _ : state) {
        const auto order = stage.page->controller().state().sortOrder;
        const FrameClock clock;
        QTest::mouseClick(sort, Qt::LeftButton);
        scheduler().flushMicrotasks();
        stage.scope.repaint();
        frames.add(clock);
        if (stage.page->controller().state().sortOrder == order) std::abort();
        state.SetIterationTime(clock.cpuMs() / 1e3);
    }
    frames.report(state, "frame");
}
BENCHMARK(BM_StatusHistorySortToggleFrame)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexo

int main(int argc, char **argv) {
    return vexo::bench::runOffscreenWidgetBenchmarks<vexo::async::FakeScheduler>(
        argc, argv, vexo::DateTime::local(2026, 3, 5, 15, 0));
}
