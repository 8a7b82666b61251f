// The customer selection dialog over 100,000 customers at 1280x720, offscreen: a search typed,
// then the filter pass the 120 ms pause starts (over the rows' search keys) with the frame after
// it, and a scroll step of the list (one line, or fifty) with its frame; also the dialog opened
// over them up to its first frame. Each frame is a synchronous repaint of the window through the
// backing store. Beside it, a stock QListView behind a QSortFilterProxyModel over the same rows and
// search keys, at the same size in the same window, filters with the same queries and takes the
// same scroll steps: the floor of what Qt itself spends. Times are the thread's CPU time per frame
// (p50, p99, max, frames over 16 ms) beside the wall time. Never pass/fail.

#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "bench/supervisor/supervisor_bench_frames.h"
#include "bench/support/offscreen_widgets.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_lazy_list.h"
#include "client_supervisor/outbound_campaigns/ui/outbound_customer_selection_dialog.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using bench::FrameClock;
using bench::FrameTimes;

constexpr int customerCount = 100'000;
constexpr int lineHeight = 36;

async::FakeScheduler &scheduler() {
    return dynamic_cast<async::FakeScheduler &>(async::Scheduler::current());
}

const QStringList firstNames{QStringLiteral("Анна"),     QStringLiteral("Борис"), QStringLiteral("Вера"),
                             QStringLiteral("Григорий"), QStringLiteral("Дарья"), QStringLiteral("Евгений")};
const QStringList lastNames{QStringLiteral("Смирнова"), QStringLiteral("Кузнецов"),
                            QStringLiteral("Попова"),   QStringLiteral("Васильев"),
                            QStringLiteral("Соколова"), QStringLiteral("Михайлов"),
                            QStringLiteral("Новикова")};
const QStringList comments{QString(), QStringLiteral("перезвонить после 18:00"), QStringLiteral("VIP"),
                           QStringLiteral("просил не звонить по выходным")};

const QList<ClientSupervisorOutboundCustomerRow> &customers() {
    static const QList<ClientSupervisorOutboundCustomerRow> rows = [] {
        QList<ClientSupervisorOutboundCustomerRow> list;
        list.reserve(customerCount);
        for (int i = 0; i < customerCount; ++i) {
            QStringList phones;
            if (i % 4 == 0)
                phones = {QStringLiteral("+7 912 %1").arg(i * 7 % 10'000'000, 7, 10, QLatin1Char('0'))};
            list.append(ClientSupervisorOutboundCustomerRow(SupervisorOutboundCustomer(
                {.customerId = QStringLiteral("cust-%1").arg(i, 6, 10, QLatin1Char('0')),
                 .phone = i % 97 == 0
                              ? QString()
                              : QStringLiteral("+7900%1").arg(i * 7919 % 10'000'000, 7, 10, QLatin1Char('0')),
                 .name = i % 5 == 0 ? QString()
                                    : firstNames[i % firstNames.size()] + QLatin1Char(' ') +
                                          lastNames[i * 3 % lastNames.size()] + QStringLiteral(" %1").arg(i),
                 .comment = comments[i % comments.size()],
                 .status = SupervisorOutboundCustomerStatus(i % 5),
                 .phones = phones})));
        }
        return list;
    }();
    return rows;
}

// Typed queries, from one that keeps most rows to one that keeps none; each is followed by the
// search cleared, which brings back all 100,000.
const QStringList queries{QStringLiteral("9"),         QStringLiteral("+79001"),     QStringLiteral("анна"),
                          QStringLiteral("попова 12"), QStringLiteral("cust-09999"), QStringLiteral("zzz")};

struct DialogStage {
    DialogStage() : scope(VexoThemeData::defaultLight()) {
        page = new QWidget;
        scope.setChild(page);
        scope.resize(1280, 720);
        scope.show();
        if (!QTest::qWaitForWindowExposed(&scope)) std::abort();
        dialog = new OutboundCustomerSelectionDialog(page, customers());
        scheduler().flushMicrotasks();
        QApplication::processEvents();
        edit =
            dialog
                ->findChild<VexoTextInput *>(QString::fromLatin1(OutboundCustomerSelectionDialog::searchKey))
                ->findChild<QLineEdit *>();
        if (!edit) std::abort();
        scope.repaint();
    }
    ~DialogStage() {
        scope.setChild(nullptr);
        scheduler().flushMicrotasks();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Types the text, waits out all but the last millisecond of the pause, then times the filter
    // pass and the frame.
    void filter(const QString &text, FrameTimes &passes, FrameTimes &frames) {
        edit->setText(text);
        scheduler().advance(119ms);
        const int before = dialog->filterPasses();
        const FrameClock clock;
        scheduler().advance(1ms);
        passes.add(clock);
        scope.repaint();
        frames.add(clock);
        if (dialog->filterPasses() != before + 1) std::abort();
    }

    VexoThemeScope scope;
    QWidget *page = nullptr;
    OutboundCustomerSelectionDialog *dialog = nullptr;
    QLineEdit *edit = nullptr;
};

// The rotating queries, each followed by clearing the search, on either stage: ours or the peer's.
template <typename Stage>
void filterFrames(benchmark::State &state) {
    Stage stage;
    FrameTimes passes, frames, clearedPasses, clearedFrames;
    int step = 0;
    for (auto _ : state) {
        stage.filter(queries[step++ % queries.size()], passes, frames);
        stage.filter(QString(), clearedPasses, clearedFrames);
    }
    passes.report(state, "pass");
    frames.report(state, "frame");
    clearedPasses.report(state, "cleared_pass");
    clearedFrames.report(state, "cleared_frame");
}

void BM_SelectionDialogFilterFrame(benchmark::State &state) {
    filterFrames<DialogStage>(state);
}
BENCHMARK(BM_SelectionDialogFilterFrame)->Iterations(60)->Unit(benchmark::kMillisecond);

// Opening the dialog over the 100,000 rows (its copy of their search keys included) up to its first
// frame, and closing it.
void BM_SelectionDialogOpenFrame(benchmark::State &state) {
    VexoThemeScope scope(VexoThemeData::defaultLight());
    auto *page = new QWidget;
    scope.setChild(page);
    scope.resize(1280, 720);
    scope.show();
    if (!QTest::qWaitForWindowExposed(&scope)) std::abort();
    scope.repaint();
    const QList<ClientSupervisorOutboundCustomerRow> &rows = customers();
    FrameTimes frames;
    for (auto _ : state) {
        const FrameClock clock;
        auto *dialog = new OutboundCustomerSelectionDialog(page, rows);
        scheduler().flushMicrotasks();
        scope.repaint();
        frames.add(clock);
        QTest::keyClick(dialog, Qt::Key_Escape);
        scheduler().flushMicrotasks();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    frames.report(state, "open");
    scope.setChild(nullptr);
}
BENCHMARK(BM_SelectionDialogOpenFrame)->Iterations(20)->Unit(benchmark::kMillisecond);

// A scroll step of range(0) lines, then the frame; at either end the steps turn back.
void scrollFrames(benchmark::State &state, QScrollBar *bar, QWidget &window) {
    const int stepPx = int(state.range(0)) * lineHeight;
    int direction = 1;
    FrameTimes frames;
    for (auto _ : state) {
        const FrameClock clock;
        const int before = bar->value();
        bar->setValue(before + direction * stepPx);
        if (bar->value() == before) {
            direction = -direction;
            bar->setValue(before + direction * stepPx);
        }
        window.repaint();
        frames.add(clock);
        state.SetIterationTime(clock.cpuMs() / 1e3);
    }
    frames.report(state, "frame");
}

void BM_SelectionDialogScrollFrame(benchmark::State &state) {
    DialogStage stage;
    // The list in the middle of the customers, as after a search that kept most of them.
    stage.dialog->list()->verticalScrollBar()->setValue(lineHeight * customerCount / 2);
    scrollFrames(state, stage.dialog->list()->verticalScrollBar(), stage.scope);
}
BENCHMARK(BM_SelectionDialogScrollFrame)
    ->Arg(1)
    ->Arg(50)
    ->Iterations(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The peer: the rows' "phone · name" shown, their search keys filtered by a fixed string.
class CustomerModel : public QAbstractListModel {
public:
    explicit CustomerModel(const QList<ClientSupervisorOutboundCustomerRow> &rows) : rows_(rows) {}
    int rowCount(const QModelIndex &parent) const override {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    QVariant data(const QModelIndex &index, int role) const override {
        const auto &row = rows_[index.row()];
        if (role == Qt::DisplayRole)
            return (row.phone().isEmpty() ? QStringLiteral("Без номера") : row.phone()) +
                   QStringLiteral(" · ") + (row.name().isEmpty() ? row.customer().customerId() : row.name());
        if (role == Qt::UserRole) return row.searchKey();
        return {};
    }

private:
    const QList<ClientSupervisorOutboundCustomerRow> &rows_;
};

// The dialog's line height for the peer's items.
class LineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), lineHeight};
    }
};

struct PeerStage {
    PeerStage() : model(customers()) {
        // The peer's list at the geometry of the dialog's list in the same window.
        DialogStage dialog;
        const QWidget *list = dialog.dialog->list();
        const QRect geometry(list->mapTo(list->window(), QPoint(0, 0)), list->size());
        proxy.setSourceModel(&model);
        proxy.setFilterRole(Qt::UserRole);
        proxy.setFilterCaseSensitivity(Qt::CaseSensitive);
        view = new QListView(&window);
        view->setModel(&proxy);
        view->setItemDelegate(new LineDelegate(view));
        view->setUniformItemSizes(true);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setGeometry(geometry);
        window.resize(1280, 720);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) std::abort();
        QApplication::processEvents();
        window.repaint();
    }
    void filter(const QString &text, FrameTimes &passes, FrameTimes &frames) {
        const FrameClock clock;
        proxy.setFilterFixedString(text.trimmed().toLower());
        passes.add(clock);
        window.repaint();
        frames.add(clock);
    }

    CustomerModel model;
    QSortFilterProxyModel proxy;
    QWidget window;
    QListView *view = nullptr;
};

void BM_QListViewFilterFrame(benchmark::State &state) {
    filterFrames<PeerStage>(state);
}
BENCHMARK(BM_QListViewFilterFrame)->Iterations(60)->Unit(benchmark::kMillisecond);

void BM_QListViewScrollFrame(benchmark::State &state) {
    PeerStage stage;
    stage.view->verticalScrollBar()->setValue(stage.view->verticalScrollBar()->maximum() / 2);
    scrollFrames(state, stage.view->verticalScrollBar(), stage.window);
}
BENCHMARK(BM_QListViewScrollFrame)
    ->Arg(1)
    ->Arg(50)
    ->Iterations(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexo

int main(int argc, char **argv) {
    return vexo::bench::runOffscreenWidgetBenchmarks<vexo::async::FakeScheduler>(argc, argv);
}
