// What the operator's contacts page costs over a generated directory of 10,000 users at 1280x720:
//   - a keystroke of "иванов": the text change, the list re-bound and the page grabbed (the frame
//     a user sees), and apart from it the presence sync the keystroke queues;
//   - a wheel step through a search of about 2,000 matches, then the grab;
//   - presence at 1,000 updates a second under that search: the 17 updates of one 60 Hz frame, then
//     the grab;
//   - the replacement of a 2,000-id presence selection by another, which a keystroke that changes
//     the matches costs.
// Beside them, a QListView over a QSortFilterProxyModel takes the same keystrokes over the same
// users, for scale. Times are wall-clock milliseconds per step, reported as median, p99 and max;
// the row widgets the list holds are reported too. Never pass/fail.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QKeyEvent>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QWheelEvent>
#include <algorithm>
#include <memory>
#include <vector>

#include "bench/support/offscreen_widgets.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_operator/directory/client_operator_directory_index.h"
#include "client_operator/directory/client_operator_presence_controller.h"
#include "client_operator/directory/ui/client_operator_contacts_page.h"
#include "client_operator/directory/ui/client_operator_directory_list.h"
#include "client_operator/directory/ui/client_operator_directory_search.h"
#include "client_operator/directory/ui/testing/client_operator_directory_ui_fakes.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_client_contracts/testing/fake_directory_repository.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace {

using namespace vexo;
using namespace vexo::directory_ui_testing;

const QString typed = QStringLiteral("иванов");

async::FakeScheduler &scheduler() {
    return dynamic_cast<async::FakeScheduler &>(async::Scheduler::current());
}

double elapsedMs(const QElapsedTimer &timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

void report(benchmark::State &state, std::vector<double> ms, const std::string &prefix = {}) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters[prefix + "median_ms"] = ms[ms.size() / 2];
    state.counters[prefix + "p99_ms"] = ms[std::min(ms.size() - 1, std::size_t(double(ms.size()) * 0.99))];
    state.counters[prefix + "max_ms"] = ms.back();
}

void typeInto(QWidget *editor, QChar c) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(editor, &release);
}

// The contacts page in a 1280x720 window over 10,000 users; every presence selection is answered
// at once, so that its replacement is part of what a keystroke costs.
struct Stage {
    Stage() {
        directory->publish(demoDirectory({.users = 10'000, .queues = 40, .seed = 11}));
        favorites->answerAtOnce = OperatorFavoritesSnapshot();
        monitor->lease->valueOf = [](const QString &id) {
            return id.endsWith(QLatin1Char('3')) ? VexoPresenceValue::busy : VexoPresenceValue::available;
        };
        scope = std::make_unique<VexoThemeScope>(VexoThemeData::defaultLight());
        scope->resize(1280, 720);
        ClientOperatorDependencies dependencies;
        dependencies.directory = directory;
        dependencies.favoritesRepository = favorites;
        dependencies.presenceMonitor = monitor;
        page = new ClientOperatorContactsPage(
            {.dependencies = dependencies, .currentUserId = "u-0", .pageStateStore = &store}, scope.get());
        page->setGeometry(0, 0, 1280, 720);
        scope->show();
        scheduler().flushMicrotasks();
        QApplication::processEvents();
        (void)page->grab();
    }
    ~Stage() {
        scope.reset();
        scheduler().flushMicrotasks();
    }
    QWidget *editor() const { return page->search()->input()->editor(); }
    void clear() {
        page->search()->input()->controller().clear();
        page->changeQuery(QString());
        scheduler().flushMicrotasks();
    }
    void search(const QString &query) {
        page->search()->input()->controller().setText(query);
        page->changeQuery(query);
        scheduler().flushMicrotasks();
        (void)page->grab();
    }
    // The query among a few whose matches come closest to 2,000.
    QString queryOfAbout2000() const {
        const ClientOperatorDirectoryIndex index =
            ClientOperatorDirectoryIndex::fromSnapshot(directory->snapshot(), "u-0");
        QString best;
        qsizetype bestDistance = -1;
        for (const char *candidate : {"ов", "ова", "ев", "ин", "ан", "ей", "ова а", "ий"}) {
            const QString query = QString::fromUtf8(candidate);
            const qsizetype distance = std::abs(index.searchUsers(query).size() - 2000);
            if (bestDistance < 0 || distance < bestDistance) {
                best = query;
                bestDistance = distance;
            }
        }
        return best;
    }

    std::shared_ptr<FakeDirectoryRepository> directory = std::make_shared<FakeDirectoryRepository>();
    std::shared_ptr<FakeOperatorFavoritesRepository> favorites =
        std::make_shared<FakeOperatorFavoritesRepository>();
    std::shared_ptr<FakePresenceMonitor> monitor = std::make_shared<FakePresenceMonitor>();
    MemoryClientPageStateStore pageStates;
    MemoryClientOperatorPageStateStore store{pageStates};
    std::unique_ptr<VexoThemeScope> scope;
    ClientOperatorContactsPage *page = nullptr;
};

void BM_ContactsKeystroke(benchmark::State &state) {
    Stage stage;
    std::vector<double> keystrokes;
    std::vector<double> syncs;
    int pooled = 0;
    for (auto _ : state) {
        for (const QChar c : typed) {
            QElapsedTimer timer;
            timer.start();
            typeInto(stage.editor(), c);
            (void)stage.page->grab();
            keystrokes.push_back(elapsedMs(timer));
            timer.restart();
            scheduler().flushMicrotasks();
            syncs.push_back(elapsedMs(timer));
            pooled = std::max(pooled, stage.page->list()->pooledRowCount());
        }
        state.PauseTiming();
        stage.clear();
        state.ResumeTiming();
    }
    report(state, keystrokes);
    report(state, syncs, "presence_sync_");
    state.counters["row_widgets"] = pooled;
}
BENCHMARK(BM_ContactsKeystroke)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ContactsWheelStep(benchmark::State &state) {
    Stage stage;
    stage.search(stage.queryOfAbout2000());
    ClientOperatorDirectoryList *list = stage.page->list();
    state.counters["matches"] = double(stage.page->scrollController().contentExtent() / 30);
    std::vector<double> steps;
    int direction = -120;
    for (auto _ : state) {
        if (stage.page->scrollController().offset() >= stage.page->scrollController().maxOffset())
            direction = 120;
        if (stage.page->scrollController().offset() <= 0) direction = -120;
        QElapsedTimer timer;
        timer.start();
        QWheelEvent wheel(QPointF(200, 200), list->mapToGlobal(QPointF(200, 200)), {}, {0, direction},
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &wheel);
        (void)stage.page->grab();
        steps.push_back(elapsedMs(timer));
    }
    report(state, steps);
    state.counters["row_widgets"] = list->pooledRowCount();
}
BENCHMARK(BM_ContactsWheelStep)->Unit(benchmark::kMillisecond)->Iterations(500);

// 1,000 updates a second: 17 in each 60 Hz frame, each a snapshot of the whole selection with one
// value changed, as the managed watch publishes them.
void BM_PresenceUpdateFrame(benchmark::State &state) {
    Stage stage;
    stage.search(stage.queryOfAbout2000());
    auto &lease = *stage.monitor->lease;
    const PresenceWatchSelection selection = lease.selections.back();
    QByteArray values(selection.userIds().size(), char(VexoPresenceValue::available));
    state.counters["watched"] = double(selection.userIds().size());
    std::vector<double> frames;
    qint64 revision = 1'000'000;
    int next = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 17; ++i) {
            const int at = (next++ * 7919) % int(values.size());
            values[at] = char(values[at] == char(VexoPresenceValue::busy) ? VexoPresenceValue::available
                                                                          : VexoPresenceValue::busy);
            lease.publish({.selection = selection,
                           .userValues = values,
                           .live = true,
                           .revision = ++revision,
                           .changedUserId = selection.userIds()[at]});
        }
        scheduler().flushMicrotasks();
        (void)stage.page->grab();
        frames.push_back(elapsedMs(timer));
    }
    report(state, frames);
}
BENCHMARK(BM_PresenceUpdateFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

// One selection of about 2,000 users replaced by another of the same size, and back.
void BM_PresenceSelectionReplacement(benchmark::State &state) {
    const ClientOperatorDirectoryIndex index = ClientOperatorDirectoryIndex::fromSnapshot(
        demoDirectory({.users = 10'000, .queues = 40, .seed = 11}), "u-0");
    const ClientOperatorDirectoryEntries users = index.users();
    const ClientOperatorDirectoryEntries first = users.mid(0, 2000);
    const ClientOperatorDirectoryEntries second = users.mid(2000, 2000);
    auto monitor = std::make_shared<FakePresenceMonitor>();
    ClientOperatorPresenceController presence(monitor, [](const VexoClientFailure &) {});
    for (const auto &entry : users.mid(0, 4000)) (void)presence.notifierFor(*entry);
    std::vector<double> replacements;
    bool flip = false;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        presence.watchEntries((flip = !flip) ? first : second);
        scheduler().flushMicrotasks();
        replacements.push_back(elapsedMs(timer));
    }
    report(state, replacements);
    presence.dispose();
}
BENCHMARK(BM_PresenceSelectionReplacement)->Unit(benchmark::kMillisecond)->Iterations(200);

// For scale: the same users as "name number path" lines in a QListView over a QSortFilterProxyModel,
// filtered case-insensitively by the typed text.
void BM_QListViewKeystroke(benchmark::State &state) {
    const ClientOperatorDirectoryIndex index = ClientOperatorDirectoryIndex::fromSnapshot(
        demoDirectory({.users = 10'000, .queues = 40, .seed = 11}), "u-0");
    QStringList lines;
    for (const auto &entry : index.users())
        lines.append(entry->title + QLatin1Char(' ') + entry->number.value_or(QString()) + QLatin1Char(' ') +
                     entry->departmentPath.value_or(QString()));
    QStringListModel model(lines);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&proxy);
    view.resize(1280, 720);
    view.show();
    QApplication::processEvents();
    (void)view.grab();
    std::vector<double> keystrokes;
    for (auto _ : state) {
        QString text;
        for (const QChar c : typed) {
            text.append(c);
            QElapsedTimer timer;
            timer.start();
            proxy.setFilterFixedString(text);
            (void)view.grab();
            keystrokes.push_back(elapsedMs(timer));
        }
        state.PauseTiming();
        proxy.setFilterFixedString(QString());
        (void)view.grab();
        state.ResumeTiming();
    }
    report(state, keystrokes);
}
BENCHMARK(BM_QListViewKeystroke)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char **argv) {
    return vexo::bench::runOffscreenWidgetBenchmarks<vexo::async::FakeScheduler>(argc, argv);
}
