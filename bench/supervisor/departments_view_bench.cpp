// What the departments page's live view costs at 10,000 operators, at 1280x720 offscreen:
//   - one permitted department of 10,000 operators, the watch delivering 1,000 updates a second
//     (80 % presence, 20 % active or ended calls), users drawn uniformly or in a hot mix that sends
//     half the updates to the visible rows;
//   - frames of 16 ms: each delivers the updates due, lets the event loop run (the one-second clock
//     ticks there, and it paints what the updates made dirty), then repaint()s the whole window
//     through the backing store; frames are paced on the wall clock, so the clock ticks every
//     1,000 ms as in use;
//   - over 3,000 frames of each mix: p50, p99 and max of a frame, in wall and thread CPU time; a
//     scroll step of one row in every frame under the uniform load; the switch from a department of
//     100 operators to the 10,000, up to the painted frame.
// Beside the page, in the same frames, a plain QTableView over a QAbstractTableModel of the same
// rows and two columns (a QStyledItemDelegate painting the status bar and the call summary) gets
// the same updates (one dataChanged each), the same repaints and the same window; a tick of the
// clock is one dataChanged over the call column.
//
// Instructions per update, for callgrind, in virtual time (the clock ticks every 62.5 frames
// whatever valgrind's speed): `--callgrind=page` or `--callgrind=table` runs `--updates` updates in
// frames of 16, each frame one call of runPageFrame / runTableFrame:
//     valgrind --tool=callgrind --toggle-collect='*runPageFrame*'
//         build-opt/bench/supervisor/supervisor_departments_view_bench --callgrind=page --updates=8000
// (and '*deliverToPage*' for the delivery alone, without the paint); the collected total divided
// by the updates is the figure. bench/supervisor/departments_view_callgrind.py runs all four.
// `--scroll` adds a scroll step of one row before every frame (the scroll step under load);
// `--callgrind=switch --updates=N` makes N switches to the 10,000 operators, each in runSwitch.
// Never pass/fail.

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "bench/supervisor/supervisor_bench_directory.h"
#include "bench/support/offscreen_widgets.h"
#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_supervisor/departments/ui/client_supervisor_departments_page.h"
#include "client_supervisor/departments/ui/client_supervisor_departments_texts.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/qt_scheduler.h"
#include "vexo_ui/controls/vexo_operator_status_catalog.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

constexpr int kOperators = 10'000;
constexpr int kSmallDepartment = 100;
constexpr int kUpdatesPerSecond = 1000;
constexpr int kFrameMs = 16;
constexpr int kUpdatesPerFrame = kUpdatesPerSecond * kFrameMs / 1000;
constexpr int kRowHeight = 34;
constexpr qint64 kEpoch = 1;
const QString kBig = u"d-0"_s;
const QString kSmall = u"d-1"_s;

double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

long rssKb() {
    long kb = 0;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
        std::fclose(status);
    }
    return kb;
}

void settle() {
    for (int i = 0; i < 3; ++i) {
        if (auto *fake = dynamic_cast<async::FakeScheduler *>(&async::Scheduler::current()))
            fake->flushMicrotasks();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Lets the loop run what a frame's updates left behind: microtasks, layouts, a due tick.
void pump() {
    if (auto *fake = dynamic_cast<async::FakeScheduler *>(&async::Scheduler::current()))
        fake->advance(std::chrono::milliseconds(kFrameMs));
    QCoreApplication::processEvents();
}

DirectorySnapshot directory() {
    QList<DirectoryUser> users = bench::benchUsers({.count = kOperators, .departmentCount = 1});
    QList<DirectoryUser> others =
        bench::benchUsers({.count = kSmallDepartment, .departmentCount = 1, .idPrefix = u"v-"_s});
    for (DirectoryUser &user : others) user.departmentId = kSmall;
    users.append(others);
    return DirectorySnapshot::build({.users = users,
                                     .departments = {{.id = kBig, .title = u"Первая линия"_s},
                                                     {.id = kSmall, .title = u"Вторая линия"_s}}},
                                    1);
}

// The scripted watch: `count` updates for the users of `ids`, half of them to `hot` when it is
// not empty. Calls stay few per operator (up to five), as on a real line.
std::vector<ClientCallsMonitorEvent> script(const QStringList &ids, const QStringList &hot, int count,
                                            const DateTime &now, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    const std::array presences{VexoPresenceValue::available, VexoPresenceValue::busy, VexoPresenceValue::away,
                               VexoPresenceValue::offline};
    QHash<QString, QStringList> calls;
    int nextCall = 0;
    std::vector<ClientCallsMonitorEvent> events;
    events.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const QStringList &from = !hot.isEmpty() && unit(random) < 0.5 ? hot : ids;
        const QString &user = from[int(unit(random) * from.size()) % from.size()];
        if (unit(random) < 0.8) {
            events.push_back(ClientCallsMonitorPresenceEvent{
                .userId = user, .streamEpoch = kEpoch, .presence = presences[random() % presences.size()]});
            continue;
        }
        QStringList &held = calls[user];
        if (!held.isEmpty() && (held.size() >= 5 || unit(random) < 0.45)) {
            events.push_back(ClientCallsMonitorEndedCallEvent{
                .userId = user, .streamEpoch = kEpoch, .callId = held.takeAt(int(random() % held.size()))});
            continue;
        }
        const bool internal = unit(random) < 0.3;
        const bool answered = !held.isEmpty() && unit(random) < 0.5;
        const QString id = answered ? held.first() : u"c-%1"_s.arg(nextCall++);
        if (!answered) held.append(id);
        const DateTime created = now.add(-std::chrono::seconds(random() % 600));
        events.push_back(ClientCallsMonitorActiveCallEvent{
            .userId = user,
            .streamEpoch = kEpoch,
            .call = ClientMonitoredCall(
                {.callId = id,
                 .inbound = !internal,
                 .party = internal ? ClientMonitoredParty::user(u"v-%1"_s.arg(random() % kSmallDepartment))
                                   : ClientMonitoredParty::phone(u"+7900%1"_s.arg(random() % 10'000'000)),
                 .queueId = internal ? std::nullopt : std::optional(u"q-1"_s),
                 .createdAt = created,
                 .answeredAt = answered ? std::optional(created.add(5s)) : std::nullopt})});
    }
    return events;
}

// The page in its window, watching the big department live.
struct PageStage {
    PageStage() : scope(VexoThemeData::defaultLight()) {
        fixture.directory->publish(directory());
        page = new ClientSupervisorDepartmentsPage({.route = ClientSupervisorRoute::departmentDetail(kBig),
                                                    .dependencies = fixture.dependencies(),
                                                    .pageState = &pageState,
                                                    .snapshotCache = &cache});
        scope.setChild(page);
        scope.resize(1280, 720);
        scope.show();
        if (!QTest::qWaitForWindowExposed(&scope)) std::abort();
        settle();
        fixture.departments->departmentLoads.back().complete(VexoClientSuccess(QStringList{kBig, kSmall}));
        settle();
        goLive();
        scope.repaint();
    }
    ~PageStage() {
        scope.setChild(nullptr);
        settle();
    }
    void goLive() {
        auto &lease = *fixture.clientCalls->current();
        lease.publish({.selection = lease.selections.back(), .live = true, .streamEpoch = kEpoch});
        settle();
    }
    void send(const ClientCallsMonitorEvent &event) { fixture.clientCalls->current()->send(event); }
    // The rows visible in the table's body (the pool may hold two more on each side).
    int visibleRows() const { return (page->table()->height() - 30 + kRowHeight - 1) / kRowHeight; }

    SupervisorDependenciesFixture fixture;
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{async::Scheduler::current()};
    VexoThemeScope scope;
    ClientSupervisorDepartmentsPage *page = nullptr;
};

// The plain table's rows: what the page shows, kept by the model itself.
struct PlainCall {
    QString id;
    bool internal = false;
    DateTime createdAt;
};
struct PlainRow {
    QString label;
    OperatorWorkStatus status = OperatorWorkStatus::offline;
    QList<PlainCall> calls;
};

class PlainModel : public QAbstractTableModel {
public:
    explicit PlainModel(const QList<ClientSupervisorDepartmentUser> &users) { setUsers(users); }
    void setUsers(const QList<ClientSupervisorDepartmentUser> &users) {
        beginResetModel();
        rows_.clear();
        index_.clear();
        rows_.reserve(users.size());
        for (const ClientSupervisorDepartmentUser &user : users) {
            index_.insert(user.id, int(rows_.size()));
            rows_.push_back({.label = clientSupervisorDepartmentOperatorLabel(user), .calls = {}});
        }
        endResetModel();
    }
    int rowCount(const QModelIndex &) const override { return int(rows_.size()); }
    int columnCount(const QModelIndex &) const override { return 2; }
    QVariant data(const QModelIndex &index, int role) const override {
        if (role == Qt::DisplayRole && index.column() == 0) return rows_[std::size_t(index.row())].label;
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return section == 0 ? u"Операторы"_s : u"Вызовы"_s;
    }
    const PlainRow &row(int index) const { return rows_[std::size_t(index)]; }
    const DateTime &now() const { return now_; }

    void apply(const ClientCallsMonitorEvent &event) {
        const auto found = index_.constFind(userIdOf(event));
        if (found == index_.constEnd()) return;
        PlainRow &row = rows_[std::size_t(*found)];
        int column = 1;
        if (const auto *presence = std::get_if<ClientCallsMonitorPresenceEvent>(&event)) {
            row.status = clientSupervisorPresenceWorkStatus(presence->presence);
            column = 0;
        } else if (const auto *active = std::get_if<ClientCallsMonitorActiveCallEvent>(&event)) {
            const PlainCall call{.id = active->call.callId(),
                                 .internal = !active->call.inbound(),
                                 .createdAt = active->call.createdAt().value_or(now_)};
            const auto same = std::find_if(row.calls.begin(), row.calls.end(),
                                           [&](const PlainCall &c) { return c.id == call.id; });
            if (same != row.calls.end())
                *same = call;
            else
                row.calls.append(call);
        } else if (const auto *ended = std::get_if<ClientCallsMonitorEndedCallEvent>(&event)) {
            row.calls.removeIf([&](const PlainCall &c) { return c.id == ended->callId; });
        }
        const QModelIndex changed = index(*found, column);
        emit dataChanged(changed, changed);
    }
    void tick(const DateTime &now) {
        now_ = now;
        emit dataChanged(index(0, 1), index(rowCount({}) - 1, 1));
    }

private:
    std::vector<PlainRow> rows_;
    QHash<QString, int> index_;
    DateTime now_ = async::Scheduler::current().now();
};

// The status bar and label, and the first and last call with their counters and "+N".
class PlainDelegate : public QStyledItemDelegate {
public:
    explicit PlainDelegate(const PlainModel &model) : model_(model) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        const PlainRow &row = model_.row(index.row());
        const VexoThemeData &theme = VexoThemeData::defaultLight();
        const QRect r = option.rect;
        painter->save();
        if (index.column() == 0) {
            painter->fillRect(QRect(r.left(), r.top(), 4, r.height()),
                              VexoOperatorStatusCatalog::colorOf(row.status, theme));
            const QRect text = r.adjusted(12, 0, -4, 0);
            painter->setPen(theme.colorScheme().textPrimary);
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                              option.fontMetrics.elidedText(row.label, Qt::ElideRight, text.width()));
        } else if (!row.calls.isEmpty()) {
            const int left = r.left() + (r.width() - 184) / 2;
            slot(painter, row.calls.first(), QRect(left, r.top(), 78, r.height()), theme);
            if (row.calls.size() >= 2)
                slot(painter, row.calls.last(), QRect(left + 82, r.top(), 78, r.height()), theme);
            if (row.calls.size() > 2) {
                painter->setPen(theme.colorScheme().textPrimary);
                painter->drawText(QRect(left + 160, r.top(), 24, r.height()), Qt::AlignCenter,
                                  u"+"_s + QString::number(row.calls.size() - 2));
            }
        }
        painter->restore();
    }

private:
    void slot(QPainter *painter, const PlainCall &call, QRect box, const VexoThemeData &theme) const {
        const VexoColorScheme &colors = theme.colorScheme();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(call.internal ? colors.success : colors.info);
        painter->drawEllipse(QRect(box.left() + 2, box.center().y() - 6, 13, 13));
        const Duration elapsed = clientSupervisorDepartmentElapsed(call.createdAt, model_.now());
        painter->setPen(elapsed > 300s ? colors.danger : colors.textPrimary);
        painter->drawText(box.adjusted(20, 0, 0, 0), Qt::AlignRight | Qt::AlignVCenter,
                          clientSupervisorDepartmentCounterText(elapsed));
    }

    const PlainModel &model_;
};

struct TableStage {
    explicit TableStage(const QList<ClientSupervisorDepartmentUser> &users) : model(users), delegate(model) {
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->setDefaultSectionSize(kRowHeight);
        view.verticalHeader()->hide();
        view.horizontalHeader()->setFixedHeight(30);
        view.horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        view.horizontalHeader()->resizeSection(1, 200);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.resize(1280, 720);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view)) std::abort();
        settle();
        view.repaint();
    }
    PlainModel model;
    PlainDelegate delegate;
    QTableView view;
};

struct Figures {
    std::vector<double> wall, cpu;
    void add(double w, double c) { wall.push_back(w), cpu.push_back(c); }
    static double at(std::vector<double> v, double q) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, std::size_t(double(v.size()) * q))];
    }
    int over(double ms) const {
        return int(std::count_if(wall.begin(), wall.end(), [&](double w) { return w > ms; }));
    }
    void print(const char *what, const char *who) const {
        std::printf(
            "%-28s %-10s wall p50 %6.2f p99 %6.2f max %6.2f ms | cpu p50 %6.2f p99 %6.2f max %6.2f ms | >16 "
            "ms: %d of %zu\n",
            what, who, at(wall, 0.5), at(wall, 0.99), at(wall, 1.0), at(cpu, 0.5), at(cpu, 0.99),
            at(cpu, 1.0), over(16.0), wall.size());
    }
};

template <class Work>
void timed(Figures &figures, Work &&work) {
    QElapsedTimer timer;
    timer.start();
    const double cpu = threadMs();
    work();
    figures.add(double(timer.nsecsElapsed()) / 1e6, threadMs() - cpu);
}

[[gnu::noinline]] void deliverToPage(PageStage &stage, const ClientCallsMonitorEvent *events, int count) {
    for (int i = 0; i < count; ++i) stage.send(events[i]);
}
[[gnu::noinline]] void deliverToTable(TableStage &stage, const ClientCallsMonitorEvent *events, int count) {
    for (int i = 0; i < count; ++i) stage.model.apply(events[i]);
}

[[gnu::noinline]] void runPageFrame(PageStage &stage, const ClientCallsMonitorEvent *events, int count) {
    deliverToPage(stage, events, count);
    pump();
    stage.scope.repaint();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
[[gnu::noinline]] void runTableFrame(TableStage &stage, const ClientCallsMonitorEvent *events, int count,
                                     bool tick) {
    deliverToTable(stage, events, count);
    if (tick) stage.model.tick(async::Scheduler::current().now());
    pump();
    stage.view.repaint();
}

QStringList idsOf(const QList<ClientSupervisorDepartmentUser> &users, int count) {
    QStringList ids;
    for (int i = 0; i < std::min<int>(count, int(users.size())); ++i) ids.append(users[i].id);
    return ids;
}

// Every operator's presence, and a call for every fifth, before anything is measured.
std::vector<ClientCallsMonitorEvent> warmUp(const QStringList &ids, const DateTime &now) {
    std::vector<ClientCallsMonitorEvent> events;
    const std::array presences{VexoPresenceValue::available, VexoPresenceValue::busy,
                               VexoPresenceValue::away};
    for (int i = 0; i < ids.size(); ++i) {
        events.push_back(
            ClientCallsMonitorPresenceEvent{.userId = ids[i],
                                            .streamEpoch = kEpoch,
                                            .presence = presences[std::size_t(i) % presences.size()]});
        if (i % 5 == 0)
            events.push_back(ClientCallsMonitorActiveCallEvent{
                .userId = ids[i],
                .streamEpoch = kEpoch,
                .call = ClientMonitoredCall({.callId = u"w-%1"_s.arg(i),
                                             .inbound = true,
                                             .party = ClientMonitoredParty::phone(u"+79001234567"_s),
                                             .createdAt = now.add(-std::chrono::seconds(i % 900))})});
    }
    return events;
}

void applyWarmUp(PageStage &page, TableStage *table, const std::vector<ClientCallsMonitorEvent> &events) {
    for (std::size_t i = 0; i < events.size(); ++i) {
        page.send(events[i]);
        if (table) table->model.apply(events[i]);
        if (i % 500 == 0) settle();
    }
    settle();
    page.scope.repaint();
    if (table) table->view.repaint();
}

// The mixes and the scroll step, page and table in the same paced frames.
void runTimed(int frames) {
    auto scheduler = std::make_unique<async::QtScheduler>();
    PageStage page;
    const QList<ClientSupervisorDepartmentUser> users = page.page->controller().state().users;
    if (users.size() != kOperators) {
        std::fprintf(stderr, "the page shows %lld operators\n", qlonglong(users.size()));
        std::abort();
    }
    TableStage table(users);
    const QStringList ids = idsOf(users, kOperators);
    const int visible = page.visibleRows();
    const QStringList hot = idsOf(users, visible);
    applyWarmUp(page, &table, warmUp(ids, scheduler->now()));
    std::printf("window 1280x720; %d operators; %d updates/s in frames of %d ms; %d frames per mix\n",
                kOperators, kUpdatesPerSecond, kFrameMs, frames);
    std::printf(
        "page: %d rows visible, %d row widgets pooled (goal: at most %d); table view: %d rows visible\n",
        visible, page.page->table()->pooledRowCount(), visible + 4,
        (table.view.viewport()->height() + kRowHeight - 1) / kRowHeight);
    const long rssBefore = rssKb();

    struct Mix {
        const char *name;
        QStringList hot;
        bool scroll;
    } mixes[] = {{"uniform", {}, false},
                 {"hot (half to visible rows)", hot, false},
                 {"scroll step under load", {}, true}};
    unsigned seed = 7;
    for (const Mix &mix : mixes) {
        const int count = mix.scroll ? std::min(frames, 600) : frames;
        const auto events = script(ids, mix.hot, count * kUpdatesPerFrame, scheduler->now(), seed++);
        Figures ours, theirs;
        int direction = 1;
        int maxPool = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < count; ++f) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(kFrameMs * f));
            const ClientCallsMonitorEvent *due = events.data() + std::size_t(f) * kUpdatesPerFrame;
            const bool tick = (f * kFrameMs) / 1000 != ((f + 1) * kFrameMs) / 1000;
            // Alternate which goes first, so that neither always finds the caches warm.
            const auto pageFrame = [&] {
                timed(ours, [&] {
                    if (mix.scroll) {
                        VexoScrollController &rows = page.page->verticalController();
                        const double before = rows.offset();
                        rows.scrollBy(direction * kRowHeight);
                        if (rows.offset() == before)
                            direction = -direction, rows.scrollBy(direction * kRowHeight);
                    }
                    runPageFrame(page, due, kUpdatesPerFrame);
                });
                maxPool = std::max(maxPool, page.page->table()->pooledRowCount());
            };
            const auto tableFrame = [&] {
                timed(theirs, [&] {
                    if (mix.scroll) {
                        QScrollBar *bar = table.view.verticalScrollBar();
                        const int before = bar->value();
                        bar->setValue(before + direction * kRowHeight);
                        if (bar->value() == before) bar->setValue(before - direction * kRowHeight);
                    }
                    runTableFrame(table, due, kUpdatesPerFrame, tick);
                });
            };
            if (f % 2 == 0)
                pageFrame(), tableFrame();
            else
                tableFrame(), pageFrame();
        }
        ours.print(mix.name, "page");
        theirs.print(mix.name, "QTableView");
        std::printf("%-28s page p99 / QTableView p99: %.2f (wall), %.2f (cpu); pool at most %d rows\n",
                    mix.name, Figures::at(ours.wall, 0.99) / std::max(1e-9, Figures::at(theirs.wall, 0.99)),
                    Figures::at(ours.cpu, 0.99) / std::max(1e-9, Figures::at(theirs.cpu, 0.99)), maxPool);
        page.page->verticalController().jumpTo(0);
        table.view.verticalScrollBar()->setValue(0);
        settle();
    }
    std::printf("RSS %ld kB before the mixes, %ld kB after\n", rssBefore, rssKb());

    // The switch from the small department to the 10,000, up to the painted frame.
    Figures ours, theirs;
    const QList<ClientSupervisorDepartmentUser> small = [&] {
        page.page->controller().selectDepartment(kSmall).ignore();
        settle();
        return page.page->controller().state().users;
    }();
    for (int i = 0; i < 20; ++i) {
        page.page->controller().selectDepartment(kSmall).ignore();
        settle();
        page.scope.repaint();
        timed(ours, [&] {
            page.page->controller().selectDepartment(kBig).ignore();
            settle();
            page.scope.repaint();
        });
        table.model.setUsers(small);
        table.view.repaint();
        timed(theirs, [&] {
            table.model.setUsers(users);
            settle();
            table.view.repaint();
        });
    }
    ours.print("switch to 10,000 operators", "page");
    theirs.print("switch to 10,000 operators", "QTableView");
}

// One switch from the small department to the 10,000, up to the painted frame.
[[gnu::noinline]] void runSwitch(PageStage &stage) {
    stage.page->controller().selectDepartment(kBig).ignore();
    settle();
    stage.scope.repaint();
}

// Switches back and forth on virtual time, only those to the 10,000 in runSwitch, for callgrind.
int runSwitchCallgrind(int switches) {
    auto scheduler = std::make_unique<async::FakeScheduler>();
    PageStage page;
    for (int i = 0; i < switches; ++i) {
        page.page->controller().selectDepartment(kSmall).ignore();
        settle();
        page.scope.repaint();
        runSwitch(page);
    }
    std::printf("%d switches to %lld operators\n", switches,
                qlonglong(page.page->controller().state().users.size()));
    return 0;
}

// N updates in frames of 16 on virtual time, for callgrind's counts.
int runCallgrind(bool onPage, int updates, bool hotMix, bool scroll, const QString &screenshots) {
    auto scheduler = std::make_unique<async::FakeScheduler>();
    PageStage page;
    const QList<ClientSupervisorDepartmentUser> users = page.page->controller().state().users;
    const QStringList ids = idsOf(users, kOperators);
    std::unique_ptr<TableStage> table;
    if (!onPage) {
        page.scope.hide();
        table = std::make_unique<TableStage>(users);
    }
    applyWarmUp(page, table.get(), warmUp(ids, scheduler->now()));
    const auto events =
        script(ids, hotMix ? idsOf(users, page.visibleRows()) : QStringList(), updates, scheduler->now(), 7);
    for (int f = 0; f * kUpdatesPerFrame < updates; ++f) {
        const ClientCallsMonitorEvent *due = events.data() + std::size_t(f) * kUpdatesPerFrame;
        const int count = std::min(kUpdatesPerFrame, updates - f * kUpdatesPerFrame);
        // A scroll step of one row first, downwards (the first 200 frames stay far from the end).
        if (scroll && onPage) page.page->verticalController().scrollBy(kRowHeight);
        if (scroll && !onPage)
            table->view.verticalScrollBar()->setValue(table->view.verticalScrollBar()->value() + kRowHeight);
        if (onPage)
            runPageFrame(page, due, count);
        else
            runTableFrame(*table, due, count, (f * kFrameMs) / 1000 != ((f + 1) * kFrameMs) / 1000);
    }
    if (!screenshots.isEmpty())
        (onPage ? page.scope.grab() : table->view.grab())
            .save(screenshots + (onPage ? u"/departments-page.png"_s : u"/departments-table-view.png"_s));
    std::printf("%d updates (%s) on the %s\n", updates, hotMix ? "hot" : "uniform",
                onPage ? "page" : "table view");
    return 0;
}

}  // namespace
}  // namespace vexo

int main(int argc, char **argv) {
    using namespace Qt::Literals::StringLiterals;
    vexo::bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    vexo::bench::useBenchFont();
    int frames = 3000;
    int updates = 8000;
    QString callgrind, screenshots;
    bool hot = false, scroll = false;
    for (const QString &arg : QCoreApplication::arguments().mid(1)) {
        if (arg.startsWith(u"--frames="_s))
            frames = arg.mid(9).toInt();
        else if (arg.startsWith(u"--updates="_s))
            updates = arg.mid(10).toInt();
        else if (arg.startsWith(u"--callgrind="_s))
            callgrind = arg.mid(12);
        else if (arg == u"--scroll"_s)
            scroll = true;
        else if (arg == u"--mix=hot"_s)
            hot = true;
        else if (arg.startsWith(u"--screenshots="_s))
            screenshots = arg.mid(14);
    }
    if (callgrind == u"switch"_s) return vexo::runSwitchCallgrind(updates);
    if (!callgrind.isEmpty())
        return vexo::runCallgrind(callgrind == u"page"_s, updates, hot, scroll, screenshots);
    vexo::runTimed(frames);
    return 0;
}
