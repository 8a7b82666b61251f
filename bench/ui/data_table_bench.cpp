// What a frame of the data table costs with 100,000 rows at 1280x720, ten columns of which two are
// widget cells: a scroll step (one row, or fifty) followed by a synchronous repaint through the
// offscreen backing store, and a header click that sorts, sets the new props and paints the first
// frame. Beside it, a stock QTableView over a model of the same rows takes the same scroll steps, as
// the floor of what Qt itself spends on a frame of that size. Frame times are
// reported as mean, p99 and max in milliseconds of the thread's CPU time, beside the wall time (the
// budget is 16 ms for each). The call-history table takes wheel-notch steps through the 5000 rows of
// a full report in the same frame.

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <numeric>
#include <vector>

#include "bench/support/offscreen_widgets.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/history/testing/vexo_call_history_samples.h"
#include "vexo_ui/history/testing/vexo_call_history_table_samples.h"
#include "vexo_ui/history/vexo_call_history_table.h"
#include "vexo_ui/table/vexo_data_table.h"

namespace {

using namespace vexo;

constexpr int rowHeight = 34;
constexpr int frames = 2000;

struct Record {
    QString name;
    QString department;
    int incoming;
    int outgoing;
    int missed;
    int talkSeconds;
    int pauseSeconds;
    QString status;
};

const QStringList firstNames{QStringLiteral("Анна"),     QStringLiteral("Борис"), QStringLiteral("Вера"),
                             QStringLiteral("Григорий"), QStringLiteral("Дарья"), QStringLiteral("Евгений")};
const QStringList lastNames{QStringLiteral("Смирнов"), QStringLiteral("Кузнецов"),
                            QStringLiteral("Попов"),   QStringLiteral("Васильев"),
                            QStringLiteral("Соколов"), QStringLiteral("Михайлов"),
                            QStringLiteral("Новиков")};
const QStringList departments{QStringLiteral("Продажи"), QStringLiteral("Поддержка"),
                              QStringLiteral("Возвраты и претензии"), QStringLiteral("Доставка")};
const QStringList statuses{QStringLiteral("На линии"), QStringLiteral("Перерыв"),
                           QStringLiteral("Не в сети")};

std::vector<Record> records(int count) {
    std::vector<Record> list;
    list.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        list.push_back({firstNames[i % firstNames.size()] + QLatin1Char(' ') +
                            lastNames[i * 7 % lastNames.size()] + QLatin1Char(' ') + QString::number(i),
                        departments[i * 3 % departments.size()], i * 7919 % 97, i * 104729 % 53, i * 31 % 11,
                        i * 997 % 36000, i * 577 % 3600, statuses[i % statuses.size()]});
    }
    return list;
}

QString duration(int seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

const std::vector<QString> sortableKeys{QStringLiteral("name"),   QStringLiteral("department"),
                                        QStringLiteral("in"),     QStringLiteral("out"),
                                        QStringLiteral("missed"), QStringLiteral("talk"),
                                        QStringLiteral("pause"),  QStringLiteral("status")};

std::vector<VexoDataTableColumn> columns() {
    const auto end = VexoDataTableAlignment::end;
    return {
        {.key = "name", .title = "Оператор", .flex = 3, .minWidth = 200, .sortable = true},
        {.key = "department", .title = "Отдел", .flex = 2, .minWidth = 140, .sortable = true},
        {.key = "in",
         .title = "Входящие",
         .groupTitle = "Вызовы",
         .alignment = end,
         .minWidth = 80,
         .sortable = true},
        {.key = "out",
         .title = "Исходящие",
         .groupTitle = "Вызовы",
         .alignment = end,
         .minWidth = 80,
         .sortable = true},
        {.key = "missed",
         .title = "Пропущенные",
         .groupTitle = "Вызовы",
         .alignment = end,
         .minWidth = 96,
         .sortable = true},
        {.key = "talk",
         .title = "В разговоре",
         .groupTitle = "Время",
         .alignment = end,
         .minWidth = 96,
         .sortable = true},
        {.key = "pause",
         .title = "На перерыве",
         .groupTitle = "Время",
         .alignment = end,
         .minWidth = 96,
         .sortable = true},
        {.key = "status", .title = "Статус", .minWidth = 110, .sortable = true},
        {.key = "copy", .title = "", .alignment = VexoDataTableAlignment::center, .width = 44},
        {.key = "call", .title = "", .alignment = VexoDataTableAlignment::center, .width = 44},
    };
}

VexoDataTableRow rowOf(const Record &record, int id) {
    VexoDataTableRow row{.key = QString::number(id), .onPressed = [] {}, .semanticLabel = record.name};
    row.cells.insert(QStringLiteral("name"),
                     VexoDataTableTextCell::Props{.text = record.name, .tooltip = record.name});
    row.cells.insert(QStringLiteral("department"), VexoDataTableTextCell::Props{.text = record.department});
    row.cells.insert(QStringLiteral("in"),
                     VexoDataTableNumericCell{.text = QString::number(record.incoming)});
    row.cells.insert(QStringLiteral("out"),
                     VexoDataTableNumericCell{.text = QString::number(record.outgoing)});
    row.cells.insert(QStringLiteral("missed"),
                     VexoDataTableNumericCell{.text = QString::number(record.missed)});
    row.cells.insert(QStringLiteral("talk"), VexoDataTableNumericCell{.text = duration(record.talkSeconds)});
    row.cells.insert(QStringLiteral("pause"),
                     VexoDataTableNumericCell{.text = duration(record.pauseSeconds)});
    row.cells.insert(QStringLiteral("status"), VexoDataTableTextCell::Props{.text = record.status});
    row.cells.insert(QStringLiteral("copy"), VexoDataTableWidgetCell{[] {
                         return new VexoIconButton(
                             {.glyph = VexoIcon::copy, .iconSize = 14, .onPressed = [] {}, .size = 26});
                     }});
    row.cells.insert(QStringLiteral("call"), VexoDataTableWidgetCell{[] {
                         return new VexoIconButton(
                             {.glyph = VexoIcon::call, .iconSize = 14, .onPressed = [] {}, .size = 26});
                     }});
    return row;
}

// The CPU time of this thread: on a shared machine a frame's wall time also counts the time the
// thread waited for a core, which says nothing about the table.
double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// One rank per row and sortable column, as a page computes them when its rows arrive, so that a
// header click sorts integers instead of comparing texts.
std::vector<std::vector<int>> ranks(const std::vector<Record> &rows) {
    std::vector<std::vector<int>> result;
    const auto rankBy = [&](auto less) {
        std::vector<int> order(rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(rows[a], rows[b]); });
        std::vector<int> rank(rows.size());
        for (std::size_t position = 0; position < order.size(); ++position)
            rank[std::size_t(order[position])] = int(position);
        result.push_back(std::move(rank));
    };
    rankBy([](const Record &a, const Record &b) { return a.name.localeAwareCompare(b.name) < 0; });
    rankBy(
        [](const Record &a, const Record &b) { return a.department.localeAwareCompare(b.department) < 0; });
    rankBy([](const Record &a, const Record &b) { return a.incoming < b.incoming; });
    rankBy([](const Record &a, const Record &b) { return a.outgoing < b.outgoing; });
    rankBy([](const Record &a, const Record &b) { return a.missed < b.missed; });
    rankBy([](const Record &a, const Record &b) { return a.talkSeconds < b.talkSeconds; });
    rankBy([](const Record &a, const Record &b) { return a.pauseSeconds < b.pauseSeconds; });
    rankBy([](const Record &a, const Record &b) { return a.status.localeAwareCompare(b.status) < 0; });
    return result;
}

// The owner of a page: its rows, their ranks, the order shown and the table.
struct Page {
    explicit Page(int count) : rows(records(count)) {
        order.resize(rows.size());
        std::iota(order.begin(), order.end(), 0);
        table = new VexoDataTable(
            {.columns = columns(),
             .rowCount = int(rows.size()),
             .rowBuilder =
                 [this](int index) {
                     const int id = order[std::size_t(index)];
                     return rowOf(rows[std::size_t(id)], id);
                 },
             .rowHeight = rowHeight,
             .headerHeight = 28,
             .onSort = [this](const QString &key,
                              VexoDataTableSortDirection direction) { sort(key, direction); },
             .verticalController = &vertical,
             .horizontalController = &horizontal});
        scope = std::make_unique<VexoThemeScope>(VexoThemeData::defaultLight(), table);
        scope->resize(1280, 720);
        scope->show();
        // A window that is not exposed yet would skip the paint that each frame is meant to include.
        if (!QTest::qWaitForWindowExposed(scope.get())) std::abort();
        QApplication::processEvents();
        scope->repaint();
    }
    ~Page() { scope.reset(); }

    void sort(const QString &key, VexoDataTableSortDirection direction) {
        const double started = threadMs();
        const auto column = std::find(sortableKeys.begin(), sortableKeys.end(), key) - sortableKeys.begin();
        const std::vector<int> &rank = ranks[std::size_t(column)];
        // The ranks are the rows' positions in that column's order, each used once, so sorting every
        // row by them is placing each row at its rank: linear, where a comparison sort of 100,000
        // indices alone would take a good part of the frame.
        const int last = int(rank.size()) - 1;
        for (int id = 0; id <= last; ++id) {
            const int position = rank[std::size_t(id)];
            order[std::size_t(direction == VexoDataTableSortDirection::ascending ? position
                                                                                 : last - position)] = id;
        }
        orderMs.push_back(threadMs() - started);
        VexoDataTable::Props props = table->props();
        props.sortColumnKey = key;
        props.sortDirection = direction;
        table->setProps(std::move(props));
    }

    std::vector<Record> rows;
    std::vector<std::vector<int>> ranks;
    std::vector<int> order;
    std::vector<double> orderMs;  // the owner's part of each click
    VexoScrollController vertical;
    VexoScrollController horizontal;
    VexoDataTable *table;
    std::unique_ptr<VexoThemeScope> scope;
};

struct FrameTimes {
    std::vector<double> ms;      // thread CPU time per frame
    std::vector<double> wallMs;  // wall time per frame
    void add(double cpu, double wall) {
        ms.push_back(cpu);
        wallMs.push_back(wall);
    }
    void report(benchmark::State &state) const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const double mean = std::accumulate(sorted.begin(), sorted.end(), 0.0) / double(sorted.size());
        state.counters["mean_ms"] = mean;
        state.counters["p99_ms"] =
            sorted[std::min(sorted.size() - 1, std::size_t(double(sorted.size()) * 0.99))];
        state.counters["max_ms"] = sorted.back();
        std::vector<double> wall = wallMs;
        std::sort(wall.begin(), wall.end());
        state.counters["wall_mean_ms"] = std::accumulate(wall.begin(), wall.end(), 0.0) / double(wall.size());
        state.counters["wall_max_ms"] = wall.back();
    }
};

// A scroll step of range(1) rows, then the frame; at either end the steps turn back.
void BM_DataTableScrollFrame(benchmark::State &state) {
    Page page(int(state.range(0)));
    const double step = double(state.range(1) * rowHeight);
    double direction = 1;
    FrameTimes times;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        const double cpu = threadMs();
        const double before = page.vertical.offset();
        page.vertical.scrollBy(direction * step);
        if (page.vertical.offset() == before) {
            direction = -direction;
            page.vertical.scrollBy(direction * step);
        }
        page.scope->repaint();
        const double ms = threadMs() - cpu;
        times.add(ms, double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(ms / 1e3);
        // Between frames, what an event loop would do when idle: the widget cells a rebinding let go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    times.report(state);
}
BENCHMARK(BM_DataTableScrollFrame)
    ->Args({100'000, 1})
    ->Args({100'000, 50})
    ->Iterations(frames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A header click: the owner sorts its order by the precomputed ranks and sets the props with the new
// sort key, and the table paints its first frame. Columns and directions change with every click.
void BM_DataTableSortAndFirstFrame(benchmark::State &state) {
    QElapsedTimer timer;
    timer.start();
    Page page(int(state.range(0)));
    const double setupMs = double(timer.nsecsElapsed()) / 1e6;
    timer.start();
    page.ranks = ranks(page.rows);
    state.counters["rank_ms"] = double(timer.nsecsElapsed()) / 1e6;  // once, when the rows arrive
    state.counters["setup_ms"] = setupMs;
    page.vertical.jumpTo(20'000.0 * rowHeight);
    FrameTimes times;
    int click = 0;
    for (auto _ : state) {
        const QString &key = sortableKeys[std::size_t(click / 2 % int(sortableKeys.size()))];
        ++click;
        QWidget *cell = page.table->findChild<QWidget *>(QStringLiteral("vexo-data-table-header-") + key);
        timer.start();
        const double cpu = threadMs();
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        page.scope->repaint();
        const double ms = threadMs() - cpu;
        times.add(ms, double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(ms / 1e3);
        // Between frames, what an event loop would do when idle: the widget cells a rebinding let go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    times.report(state);
    state.counters["order_mean_ms"] =
        std::accumulate(page.orderMs.begin(), page.orderMs.end(), 0.0) / double(page.orderMs.size());
}
BENCHMARK(BM_DataTableSortAndFirstFrame)
    ->Arg(100'000)
    ->Iterations(64)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The supervisor's call-history table at the report limit of 5000 rows, at 1280x720 with a menu
// and a recording cell per row: a wheel notch (three rows) of scrolling, then the frame.
void BM_CallHistoryTableScrollFrame(benchmark::State &state) {
    const VexoCallHistoryPresenter presenter(vexoSampleDirectory());
    const QList<CallHistoryV2Record> chain = vexoSampleChainRecords();
    std::vector<VexoCallHistoryResultTable::Row> rows;
    for (int i = 0; i < int(state.range(0)); ++i) {
        const CallHistoryV2Record record = i % 2 == 0
                                               ? vexoSampleCallHistoryV2Record(QString::number(1000 + i))
                                               : chain[i / 2 % chain.size()];
        rows.push_back(std::make_shared<const VexoCallHistoryV2Row>(presenter.presentV2(record)));
    }
    VexoScrollController vertical;
    VexoScrollController horizontal;
    auto *table = new VexoCallHistoryResultTable(
        {.rows = std::move(rows),
         .activeRowKey = "1000",
         .selectedRowKeys = {"1000"},
         .onSelect = [](const VexoCallHistoryResultTable::Row &) {},
         .onContextMenu = [](QWidget *, const VexoCallHistoryResultTable::Row &, std::optional<QPoint>) {},
         .onDownloadRecording =
             [](const VexoCallHistoryResultTable::Row &) { return async::Future<void>::completed(); },
         .onSortTap = [] {},
         .minWidth = 1100,
         .verticalController = &vertical,
         .horizontalController = &horizontal,
         .keyPrefix = "bench-call-history"});
    auto scope = std::make_unique<VexoThemeScope>(VexoThemeData::defaultLight(), table);
    scope->resize(1280, 720);
    scope->show();
    if (!QTest::qWaitForWindowExposed(scope.get())) std::abort();
    QApplication::processEvents();
    scope->repaint();
    const double step = 3 * 38;
    double direction = 1;
    FrameTimes times;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        const double cpu = threadMs();
        const double before = vertical.offset();
        vertical.scrollBy(direction * step);
        if (vertical.offset() == before) {
            direction = -direction;
            vertical.scrollBy(direction * step);
        }
        scope->repaint();
        const double ms = threadMs() - cpu;
        times.add(ms, double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(ms / 1e3);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    times.report(state);
    scope.reset();
}
BENCHMARK(BM_CallHistoryTableScrollFrame)
    ->Arg(5000)
    ->Iterations(frames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The floor: Qt's own table view over the same rows, ten text columns, the same steps and frame.
class RecordModel : public QAbstractTableModel {
public:
    explicit RecordModel(const std::vector<Record> &rows) : rows_(rows) {}
    int rowCount(const QModelIndex &) const override { return int(rows_.size()); }
    int columnCount(const QModelIndex &) const override { return 10; }
    QVariant data(const QModelIndex &index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        const Record &r = rows_[std::size_t(index.row())];
        switch (index.column()) {
            case 0:
                return r.name;
            case 1:
                return r.department;
            case 2:
                return r.incoming;
            case 3:
                return r.outgoing;
            case 4:
                return r.missed;
            case 5:
                return duration(r.talkSeconds);
            case 6:
                return duration(r.pauseSeconds);
            case 7:
                return r.status;
            default:
                return QString();
        }
    }

private:
    const std::vector<Record> &rows_;
};

void BM_QTableViewScrollFrame(benchmark::State &state) {
    const std::vector<Record> rows = records(int(state.range(0)));
    RecordModel model(rows);
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(rowHeight);
    view.verticalHeader()->hide();
    view.horizontalHeader()->setStretchLastSection(true);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.resize(1280, 720);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) std::abort();
    QApplication::processEvents();
    view.repaint();
    const int step = int(state.range(1) * rowHeight);
    int direction = 1;
    FrameTimes times;
    QElapsedTimer timer;
    QScrollBar *bar = view.verticalScrollBar();
    for (auto _ : state) {
        timer.start();
        const double cpu = threadMs();
        const int before = bar->value();
        bar->setValue(before + direction * step);
        if (bar->value() == before) {
            direction = -direction;
            bar->setValue(before + direction * step);
        }
        view.repaint();
        const double ms = threadMs() - cpu;
        times.add(ms, double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(ms / 1e3);
        // Between frames, what an event loop would do when idle: the widget cells a rebinding let go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    times.report(state);
}
BENCHMARK(BM_QTableViewScrollFrame)
    ->Args({100'000, 1})
    ->Args({100'000, 50})
    ->Iterations(frames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    return vexo::bench::runOffscreenWidgetBenchmarks<vexo::async::FakeScheduler>(argc, argv);
}
