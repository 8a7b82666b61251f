// The inbound campaign list's page over 1,000 campaigns on 200 queues at 1280x720, offscreen, while
// the queue-waits watch reports 200 count changes a second. One iteration is one 60 Hz frame: the
// changes due in it reach the page through the lease, and the pending update is painted through
// the backing store. Reported per frame: wall-clock milliseconds (median, p99, max); the name
// cells painted against the name cells shown whose count changed; and the paints of every other
// widget (a paint counter over the whole window). The top of the list and a scrolled middle, and
// beside them a plain QTableView doing the same job. Never pass/fail.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QPaintEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <vector>

#include "bench/support/offscreen_widgets.h"
#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaigns_list_page.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

async::FakeScheduler &scheduler() {
    return dynamic_cast<async::FakeScheduler &>(async::Scheduler::current());
}

constexpr int campaignCount = 1000;
constexpr int queueCount = 200;
constexpr int changesPerSecond = 200;
constexpr int framesPerSecond = 60;

QString queueId(int q) {
    return QStringLiteral("q-%1").arg(q, 3, 10, QLatin1Char('0'));
}

DirectorySnapshot directory() {
    QList<DirectoryQueue> queues;
    for (int q = 0; q < queueCount; ++q)
        queues.append({.id = queueId(q), .title = QStringLiteral("Линия %1").arg(q)});
    QList<DirectoryInboundCampaign> campaigns;
    for (int i = 0; i < campaignCount; ++i) {
        campaigns.append({.id = QStringLiteral("in-%1").arg(i, 4, 10, QLatin1Char('0')),
                          .title = QStringLiteral("Входящая линия %1").arg(i),
                          .archived = i % 97 == 0});
    }
    return DirectorySnapshot::build({.queues = queues, .inboundCampaigns = campaigns}, 1);
}

SupervisorInboundCampaignsSnapshot campaigns(const DateTime &fetchedAt) {
    QList<SupervisorInboundCampaignSummary> summaries;
    for (int i = 0; i < campaignCount; ++i) {
        summaries.append(SupervisorInboundCampaignSummary(
            {.inboundId = QStringLiteral("in-%1").arg(i, 4, 10, QLatin1Char('0')),
             .queueId = queueId(i % queueCount),
             .agentsTotal = i % 15,
             .agentsPaused = i % 4,
             .agentsActive = i % 6,
             .callsReceived = (i * 13) % 400,
             .callsLost = (i * 7) % 40,
             .callsSuccessful = (i * 11) % 300}));
    }
    return SupervisorInboundCampaignsSnapshot(summaries, fetchedAt);
}

// Counts the paint events of the window's widgets: the name cells'; those of the widgets that share a
// shown name cell's pixels, clipped to that cell (its row's surface and holders, whose background
// shows through it, and a scroll bar laid over the last row); and those of every other widget by
// kind.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (qobject_cast<InboundCampaignNameCell *>(widget) != nullptr) {
            ++namePaints;
            return false;
        }
        const QRect painted(
            widget->mapTo(widget->window(), static_cast<QPaintEvent *>(event)->rect().topLeft()),
            static_cast<QPaintEvent *>(event)->rect().size());
        for (auto *cell : std::as_const(cells)) {
            if (cell->isAncestorOf(widget)) continue;
            if (QRect(cell->mapTo(cell->window(), QPoint()), cell->size()).contains(painted)) {
                ++sharingNamePaints;
                return false;
            }
        }
        ++otherPaints;
        ++others[QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('/') +
                 widget->objectName()];
        return false;
    }
    QList<InboundCampaignNameCell *> cells;
    qint64 namePaints = 0;
    qint64 sharingNamePaints = 0;
    qint64 otherPaints = 0;
    QHash<QString, qint64> others;
};

// The name cells the table shows now, with the count each shows.
QHash<InboundCampaignNameCell *, int> shownCounts(QWidget *page) {
    QHash<InboundCampaignNameCell *, int> shown;
    for (auto *cell : page->findChildren<InboundCampaignNameCell *>()) {
        if (cell->isVisible() && !cell->visibleRegion().isEmpty()) shown.insert(cell, cell->waitingCalls());
    }
    return shown;
}

// What the event loop runs between frames, deferred deletions included.
void runEvents() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One frame's work each, apart so that callgrind can count them alone:
//     valgrind --tool=callgrind --toggle-collect='*ourFrame*' ... --benchmark_filter=AtTheTop
template <class Work>
[[gnu::noinline]] void ourFrame(Work &&work) {
    work();
}
template <class Work>
[[gnu::noinline]] void peerFrame(Work &&work) {
    work();
}

void frames(benchmark::State &state, double scrollFraction) {
    SupervisorDependenciesFixture fixture;
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler()};
    fixture.directory->publish(directory());
    VexoThemeScope scope(VexoThemeData::defaultLight());
    auto *page = new ClientSupervisorInboundCampaignsListPage(
        {.dependencies = fixture.dependencies(), .pageState = &pageState, .snapshotCache = &cache});
    scope.setChild(page);
    scope.resize(1280, 720);
    scope.show();
    fixture.inboundCampaigns->campaignLoads.back().complete(VexoClientSuccess(campaigns(scheduler().now())));
    scheduler().flushMicrotasks();
    auto &lease = *fixture.queueWaits->current();
    const QueueWaitsSelection selection = lease.selections.back();
    for (int q = 0; q < queueCount; ++q) lease.counts.insert(queueId(q), q % 4);
    lease.publish({.selection = selection, .live = true, .revision = 1});
    scheduler().flushMicrotasks();
    runEvents();
    if (scrollFraction > 0) {
        auto &vertical = page->verticalController();
        vertical.jumpTo(vertical.maxOffset() * scrollFraction);
        runEvents();
    }
    scope.repaint();
    runEvents();

    PaintCounter counter;
    qApp->installEventFilter(&counter);
    quint32 random = 12345;
    const auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return random >> 8;
    };
    qint64 revision = 1;
    qint64 frame = 0;
    qint64 changes = 0;
    qint64 expectedNamePaints = 0;
    qint64 namePaintsBeyondExpected = 0;
    std::vector<double> ms;
    const auto frameTime = std::chrono::microseconds(1'000'000 / framesPerSecond);
    for (auto _ : state) {
        const qint64 due =
            (frame + 1) * changesPerSecond / framesPerSecond - frame * changesPerSecond / framesPerSecond;
        ++frame;
        const auto before = shownCounts(page);
        counter.cells = before.keys();
        const qint64 namePaints = counter.namePaints;
        QElapsedTimer timer;
        timer.start();
        ourFrame([&] {
            for (qint64 c = 0; c < due; ++c) {
                const QString queue = queueId(int(next() % queueCount));
                const int count = int(next() % 6);
                lease.counts.insert(queue, count);
                lease.publish({.selection = selection,
                               .live = true,
                               .revision = ++revision,
                               .changedQueueId = queue,
                               .changedCount = count});
            }
            scheduler().flushMicrotasks();
            scheduler().advance(frameTime);
            runEvents();
        });
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        changes += due;
        qint64 expected = 0;
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            expected += it.key()->waitingCalls() != it.value() ? 1 : 0;
        expectedNamePaints += expected;
        namePaintsBeyondExpected += std::max<qint64>(0, counter.namePaints - namePaints - expected);
    }
    qApp->removeEventFilter(&counter);
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, std::size_t(double(ms.size()) * 0.99))];
    state.counters["max_ms"] = ms.back();
    state.counters["frames_over_16ms"] =
        double(std::count_if(ms.begin(), ms.end(), [](double v) { return v > 16.0; }));
    state.counters["changes"] = double(changes);
    state.counters["shown_name_cells"] = double(shownCounts(page).size());
    state.counters["name_paints"] = double(counter.namePaints);
    state.counters["name_paints_expected"] = double(expectedNamePaints);
    state.counters["name_paints_beyond"] = double(namePaintsBeyondExpected);
    state.counters["sharing_name_paints"] = double(counter.sharingNamePaints);
    state.counters["other_paints"] = double(counter.otherPaints);
    QStringList kinds;
    for (auto it = counter.others.cbegin(); it != counter.others.cend(); ++it)
        kinds.append(QStringLiteral("%1=%2").arg(it.key()).arg(it.value()));
    kinds.sort();
    if (!kinds.isEmpty()) state.SetLabel(kinds.join(QLatin1Char(' ')).toStdString());
}

// The peer: a plain QTableView over a QStandardItemModel with the same rows at the same size, each
// count change written into the name cells of that queue's campaigns.
void plainTableFrames(benchmark::State &state) {
    QStandardItemModel model(campaignCount, 7);
    QList<QList<int>> rowsOfQueue(queueCount);
    const auto nameText = [](int i, int count) {
        return QStringLiteral("Входящая линия %1\nОчередь (%2)").arg(i).arg(count);
    };
    for (int i = 0; i < campaignCount; ++i) {
        rowsOfQueue[i % queueCount].append(i);
        model.setItem(i, 0, new QStandardItem(nameText(i, (i % queueCount) % 4)));
        for (int c = 1; c < 7; ++c)
            model.setItem(i, c, new QStandardItem(QString::number((i * (c + 5)) % 300)));
    }
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->setDefaultSectionSize(44);
    view.verticalHeader()->hide();
    view.horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    view.resize(1280, 720);
    view.show();
    runEvents();
    view.repaint();
    runEvents();
    qint64 viewportPaints = 0;
    struct Counter : QObject {
        qint64 *paints;
        explicit Counter(qint64 *p) : paints(p) {}
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::Paint) ++*paints;
            return false;
        }
    } counter(&viewportPaints);
    qApp->installEventFilter(&counter);
    QList<int> counts(queueCount);
    for (int q = 0; q < queueCount; ++q) counts[q] = q % 4;
    quint32 random = 12345;
    const auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return random >> 8;
    };
    qint64 frame = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        const qint64 due =
            (frame + 1) * changesPerSecond / framesPerSecond - frame * changesPerSecond / framesPerSecond;
        ++frame;
        QElapsedTimer timer;
        timer.start();
        peerFrame([&] {
            for (qint64 c = 0; c < due; ++c) {
                const int queue = int(next() % queueCount);
                const int count = int(next() % 6);
                if (counts[queue] == count) continue;
                counts[queue] = count;
                for (int row : std::as_const(rowsOfQueue[queue]))
                    model.item(row, 0)->setText(nameText(row, count));
            }
            runEvents();
        });
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    qApp->removeEventFilter(&counter);
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, std::size_t(double(ms.size()) * 0.99))];
    state.counters["max_ms"] = ms.back();
    state.counters["paints"] = double(viewportPaints);
}

void BM_CountChangesAtTheTop(benchmark::State &state) {
    frames(state, 0);
}
void BM_CountChangesScrolledToTheMiddle(benchmark::State &state) {
    frames(state, 0.5);
}

void BM_PlainTableViewPeer(benchmark::State &state) {
    plainTableFrames(state);
}

// Ten seconds of changes each; ours and the peer alternate over the repetitions.
BENCHMARK(BM_CountChangesAtTheTop)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_PlainTableViewPeer)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_CountChangesScrolledToTheMiddle)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
}  // namespace vexo

int main(int argc, char **argv) {
    return vexo::bench::runOffscreenWidgetBenchmarks<vexo::async::FakeScheduler>(argc, argv);
}
