// What the grouped choice picker costs over 10,000 people in about 500 departments four levels
// deep: building the model, one search keystroke, the first one (which makes the search keys), a
// top-level department's box, the tick-all box, and the picker's first frame (built, laid out and
// painted through the offscreen backing store).
// The budget is 16 ms for each.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <memory>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/filters/vexo_grouped_choice_model.h"
#include "vexo_ui/filters/vexo_grouped_choice_picker.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace {

using namespace vexo;

const QStringList lastNames{QStringLiteral("Смирнов"), QStringLiteral("Кузнецов"),
                            QStringLiteral("Попов"),   QStringLiteral("Васильев"),
                            QStringLiteral("Семёнов"), QStringLiteral("Новиков")};

// 5 departments, 5 branches each, 4 teams each, 4 groups each: 530 groups; 25 people in each of
// the 400 deepest.
QList<ClientFilterOption> staff() {
    QList<ClientFilterOption> options;
    int person = 0;
    for (int a = 0; a < 5; ++a) {
        const ClientFilterOptionGroup top(QStringLiteral("d%1").arg(a),
                                          QStringLiteral("Департамент %1").arg(a));
        for (int b = 0; b < 5; ++b) {
            const ClientFilterOptionGroup branch(QStringLiteral("d%1-%2").arg(a).arg(b),
                                                 QStringLiteral("Филиал %1").arg(b));
            for (int c = 0; c < 4; ++c) {
                const ClientFilterOptionGroup team(QStringLiteral("d%1-%2-%3").arg(a).arg(b).arg(c),
                                                   QStringLiteral("Отдел %1").arg(c));
                for (int d = 0; d < 4; ++d) {
                    const ClientFilterOptionGroup group(
                        QStringLiteral("d%1-%2-%3-%4").arg(a).arg(b).arg(c).arg(d),
                        QStringLiteral("Группа %1").arg(d));
                    for (int i = 0; i < 25; ++i, ++person) {
                        options.append(ClientFilterOption(
                            QStringLiteral("%1 %2").arg(lastNames[person % lastNames.size()]).arg(person),
                            QStringLiteral("u%1").arg(person),
                            {.groupPath = {top, branch, team, group},
                             .searchText = QString::number(1000 + person)}));
                    }
                }
            }
        }
    }
    return options;
}

const QList<ClientFilterOption> &options() {
    static const QList<ClientFilterOption> all = staff();
    return all;
}

void construction(benchmark::State &state) {
    async::FakeScheduler scheduler;
    for (auto _ : state) {
        VexoGroupedChoiceModel model(options(), {QStringLiteral("u1"), QStringLiteral("u500")});
        benchmark::DoNotOptimize(model.selectedCount());
    }
}
BENCHMARK(construction)->Unit(benchmark::kMillisecond);

void searchKeystroke(benchmark::State &state) {
    async::FakeScheduler scheduler;
    VexoGroupedChoiceModel model(options(), {});
    model.setSearching(true);
    const QString query = QStringLiteral("семенов 12");
    int length = 0;
    for (auto _ : state) {
        length = length % query.size() + 1;  // type it again from its first letter
        model.search(query.left(length));
        benchmark::DoNotOptimize(model.visibleOptions().size());
    }
}
BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond);

// The first keystroke also makes every option's search key, which building the model leaves out.
void firstSearchKeystroke(benchmark::State &state) {
    async::FakeScheduler scheduler;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<VexoGroupedChoiceModel>(options(), QStringList{});
        model->setSearching(true);
        state.ResumeTiming();
        model->search(QStringLiteral("с"));
        benchmark::DoNotOptimize(model->visibleOptions().size());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(firstSearchKeystroke)->Unit(benchmark::kMillisecond);

void toggleTopLevelGroup(benchmark::State &state) {
    async::FakeScheduler scheduler;
    VexoGroupedChoiceModel model(options(), {});
    VexoChoiceGroup &group = *model.groupById(QStringLiteral("d2"));
    for (auto _ : state) {
        model.toggleGroup(group);
        benchmark::DoNotOptimize(model.selectedCount());
    }
}
BENCHMARK(toggleTopLevelGroup)->Unit(benchmark::kMillisecond);

void toggleAll(benchmark::State &state) {
    async::FakeScheduler scheduler;
    VexoGroupedChoiceModel model(options(), {});
    for (auto _ : state) {
        model.toggleAll();
        benchmark::DoNotOptimize(model.selectedCount());
    }
}
BENCHMARK(toggleAll)->Unit(benchmark::kMillisecond);

void pickerFirstFrame(benchmark::State &state) {
    async::FakeScheduler scheduler;
    QWidget window;
    auto *scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
    scope->resize(700, 560);
    window.resize(700, 560);
    window.show();
    for (auto _ : state) {
        QWidget *panel = VexoGroupedChoicePicker::inPanel({.options = options(),
                                                           .selected = {QStringLiteral("u3")},
                                                           .title = QStringLiteral("Сотрудники"),
                                                           .optionsLabel = QStringLiteral("Сотрудники")});
        panel->setParent(scope);
        panel->resize(panel->sizeHint());
        panel->show();
        QImage frame(panel->size(), QImage::Format_ARGB32_Premultiplied);
        panel->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
        delete panel;
    }
}
BENCHMARK(pickerFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
