// What the date-range calendar costs over its two centuries of week rows: opening the flyout (the
// field's press, the calendar's set-up on the current month, and the first synchronous paint), and
// a month jump (a press of the next-month button, its 167 ms animation stepped on virtual time, and
// the paint of the rows it lands on). Each is reported in milliseconds of wall time per run; the
// budget is 16 ms for each. Argument 2 builds and paints the flyout's content alone, without the
// flyout machinery and window around it; argument 3 opens the same flyout with an empty panel of
// the same size, the floor that the flyout, its fade and shadow cost before any calendar.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QTest>
#include <chrono>

#include "bench/support/offscreen_widgets.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/filters/vexo_date_range_picker.h"
#include "vexo_ui/filters/vexo_filter_field.h"
#include "vexo_ui/foundation/vexo_flyout.h"
#include "vexo_ui/foundation/vexo_flyout_panel.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace {

using namespace vexo;
using namespace std::chrono_literals;

struct Stage {
    Stage() {
        scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        field = new VexoDateRangePickerField({.label = QStringLiteral("Период")}, scope);
        field->setGeometry(10, 10, 260, field->sizeHint().height());
        scope->resize(700, 700);
        window.resize(700, 700);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    QWidget window;
    VexoThemeScope *scope;
    VexoDateRangePickerField *field;
};

async::FakeScheduler &scheduler() {
    return static_cast<async::FakeScheduler &>(async::Scheduler::current());
}

void BM_CalendarOpenAndMonthJump(benchmark::State &state) {
    const bool jump = state.range(0) == 1;
    Stage stage;
    for (auto _ : state) {
        QElapsedTimer timer;
        if (state.range(0) == 3) {
            // The reference: the same flyout opened with an empty panel of the calendar's size.
            VexoFlyoutController flyout;
            timer.start();
            flyout
                .show<int>(
                    stage.field->picker()->button(),
                    [] {
                        auto *blank = new QWidget;
                        blank->setFixedSize(302, 380);
                        return new VexoFlyoutPanel({.title = QStringLiteral("Выберите дату или период"),
                                                    .content = blank,
                                                    .width = 320});
                    })
                .ignore();
            scheduler().advance(200ms);
            stage.window.repaint();
            state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
            flyout.dismiss();
            scheduler().advance(500ms);
        } else if (state.range(0) == 2) {
            // The flyout's content alone, built and painted once, without the flyout around it.
            timer.start();
            DateRangeFlyout content({});
            content.resize(content.sizeHint());
            (void)content.grab();
            state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        } else if (!jump) {
            timer.start();
            QTest::mouseClick(stage.field->picker()->button(), Qt::LeftButton);
            scheduler().advance(200ms);  // the opening fade
            stage.window.repaint();
            state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
            stage.field->flyout()->props().onCancel();
            scheduler().advance(500ms);
        } else {
            if (!stage.field->flyout()) {
                QTest::mouseClick(stage.field->picker()->button(), Qt::LeftButton);
                scheduler().advance(500ms);
            }
            CompactDateRangeCalendar *calendar = stage.field->flyout()->calendar();
            timer.start();
            calendar->nextMonth();
            scheduler().advance(200ms);
            stage.window.repaint();
            state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
            if (!calendar->nextEnabled() || calendar->month().year() > 2100) calendar->jumpTo(0);
        }
    }
}
BENCHMARK(BM_CalendarOpenAndMonthJump)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    return vexo::bench::runOffscreenWidgetBenchmarks<vexo::async::FakeScheduler>(argc, argv);
}
