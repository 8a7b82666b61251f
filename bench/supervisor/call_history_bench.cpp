// The supervisor's call-history page at 1280x720, offscreen, searching 5,000 records of LogCalls2
// from the call-centre test server (node) over loopback, through the real repository and search
// service; the departments and the directory are the test kit's, answered at once. From the press
// on "Найти" to the last painted frame:
//   - every slice of work the UI thread does (each event the application dispatches: socket reads,
//     timers, the controller's progress, posted events) is timed; a slice after which the search
//     told a change is followed by a synchronous repaint of the window through the backing store,
//     and the two together are a frame;
//   - the rows the page shows are counted by identity: a row never seen before in this search was
//     built, one seen before came from the row cache.
// Two streams: 50 messages of 100 records 10 ms apart, and 5 messages of 1,000 at once.
// Times are the thread's CPU time (p50, p99, max, frames over 16 ms) beside the wall time; the
// whole search is wall time. Never pass/fail.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/supervisor/supervisor_bench_frames.h"
#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_host.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/qt_scheduler.h"
#include "testing/connect-server/connect_test_server.h"
#include "vexo_api/connect/connect_transport.h"
#include "vexo_client_services/reports/vexo_api_call_history_v2_repository.h"
#include "vexo_client_services/reports/vexo_call_history_v2_service.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/filters/vexo_filter_panel.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using bench::FrameClock;
using bench::FrameTimes;
using Json = vexo::testing::ConnectTestServer::Json;
using Phase = ClientSupervisorCallHistoryV2Phase;

constexpr int operatorCount = 50;
constexpr int departmentCount = 5;
constexpr int recordCount = 5000;
const QString logCalls2Path = QStringLiteral("/vexo.report.v1beta2.ReportService/LogCalls2");

// The supervisor's departments, answered at once.
class InstantDepartments : public FakeSupervisorDepartmentsRepository {
public:
    async::Future<VexoClientResult<QStringList>> loadDepartments() override {
        QStringList ids;
        for (int d = 0; d < departmentCount; ++d) ids.append(QStringLiteral("d-%1").arg(d));
        return async::Future<VexoClientResult<QStringList>>::completed(VexoClientSuccess(ids));
    }
};

struct World {
    async::QtScheduler scheduler;
    vexo::testing::ConnectTestServer server;
    std::shared_ptr<api::ConnectTransport> transport;
};
World *world = nullptr;

// The page, timed from inside the application's dispatch.
struct Stage;
Stage *timedStage = nullptr;

struct Stage {
    Stage() : scope(VexoThemeData::defaultLight()) {
        QList<DirectoryUser> users;
        for (int u = 0; u < operatorCount; ++u)
            users.append({.id = QStringLiteral("u-%1").arg(u),
                          .name = QStringLiteral("Оператор %1 Кузнецова").arg(u),
                          .departmentId = QStringLiteral("d-%1").arg(u % departmentCount)});
        QList<DirectoryDepartment> departments;
        for (int d = 0; d < departmentCount; ++d)
            departments.append(
                {.id = QStringLiteral("d-%1").arg(d), .title = QStringLiteral("Отдел %1").arg(d)});
        fixture.directory->publish(DirectorySnapshot::build({.users = users, .departments = departments}, 1));
        fixture.departments = std::make_shared<InstantDepartments>();
        repository = std::make_shared<VexoApiCallHistoryV2Repository>(world->scheduler, world->transport,
                                                                      QUrl(world->server.h2cBaseUrl()), 120s);
        ClientSupervisorDependencies dependencies = fixture.dependencies();
        dependencies.callHistoryServiceFactory = [this]() -> std::shared_ptr<CallHistoryV2Service> {
            return std::make_shared<VexoCallHistoryV2Service>(repository, CallHistoryV2Filter::recordLimit,
                                                              [] { return world->scheduler.now(); });
        };
        host = new ClientSupervisorCallHistoryV2Host(
            {.dependencies = dependencies, .pageState = &pageState, .cache = &cache});
        scope.setChild(host);
        scope.resize(1280, 720);
        scope.show();
        if (!QTest::qWaitForWindowExposed(&scope)) std::abort();
        runUntil([this] { return host->search().accessReady(); });
        changes = host->search().changes().listen([this](const std::monostate &) {
            changed = true;
            if (host->search().state().phase == Phase::loading) started = true;
        });
        scope.repaint();
    }
    ~Stage() {
        changes.cancel().ignore();
        scope.setChild(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bool closed = false;
        repository->close().then([&] { closed = true; }).ignore();
        runUntil([&] { return closed; });
    }

    static void runUntil(const std::function<bool()> &condition) {
        QTimer wake;
        wake.start(20);
        QElapsedTimer bound;
        bound.start();
        while (!condition()) {
            if (bound.elapsed() > 30'000) {
                std::fprintf(stderr, "the search did not end within 30 s\n");
                std::abort();
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

    // After one dispatched event: the frame when the search changed, else one slice.
    void afterSlice(const FrameClock &clock) {
        if (!changed) {
            slices.add(clock);
            return;
        }
        changed = false;
        scope.repaint();
        frames.add(clock);
        lastFrameEnd = total.nsecsElapsed();
        for (const auto &row : host->search().rows()) {
            if (seen.contains(row.get())) {
                ++cacheHits;
            } else {
                seen.insert(row.get());
                kept.push_back(row);  // so that no later row is made at a freed one's address
            }
        }
    }

    // "Найти", then the loop until the search is ready and its last change painted.
    void search() {
        seen.clear();
        kept.clear();
        changed = false;
        started = false;
        timedStage = this;
        total.start();
        auto *find = host->page()->panel()->applyButton();
        QTest::mouseClick(find, Qt::LeftButton);
        runUntil([this] {
            const auto &state = host->search().state();
            return started && state.phase != Phase::loading && !changed;
        });
        timedStage = nullptr;
        searchMs.push_back(double(lastFrameEnd) / 1e6);
        const auto &state = host->search().state();
        if (state.phase != Phase::ready || host->search().rows().size() != std::size_t(recordCount)) {
            std::fprintf(stderr, "the search ended with %zu rows, phase %d, message %s\n",
                         host->search().rows().size(), int(state.phase),
                         qPrintable(host->search().message().value_or(QString())));
            std::abort();
        }
        built += seen.size();
    }

    SupervisorDependenciesFixture fixture{1};
    std::shared_ptr<VexoApiCallHistoryV2Repository> repository;
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{world->scheduler, 2, 10002};
    VexoThemeScope scope;
    ClientSupervisorCallHistoryV2Host *host = nullptr;
    async::StreamSubscription changes;
    bool changed = false;
    bool started = false;  // the search has been seen loading
    QElapsedTimer total;
    qint64 lastFrameEnd = 0;
    QSet<const void *> seen;
    std::vector<ClientSupervisorCallHistoryV2RowPtr> kept;
    qsizetype built = 0;
    qsizetype cacheHits = 0;
    FrameTimes frames;
    FrameTimes slices;
    std::vector<double> searchMs;
};

class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override {
        // Other threads' events (the transport's, if it has any) are not the UI thread's work.
        if (depth_ > 0 || !timedStage || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        Stage *stage = timedStage;
        const FrameClock clock;
        ++depth_;
        const bool handled = QApplication::notify(receiver, event);
        --depth_;
        stage->afterSlice(clock);
        return handled;
    }

private:
    int depth_ = 0;
};

Json calls(int first, int count) {
    Json list = Json::array();
    for (int k = first; k < first + count; ++k) {
        const int minute = (k * 7) % (24 * 60);
        char created[32];
        std::snprintf(created, sizeof created, "2026-03-05T%02d:%02d:%02dZ", minute / 60, minute % 60,
                      k % 60);
        char ended[32];
        std::snprintf(ended, sizeof ended, "2026-03-05T%02d:%02d:%02dZ", minute / 60, minute % 60, 59);
        Json call = {{"id", std::to_string(k + 1)},
                     {"userId", "u-" + std::to_string(k % operatorCount)},
                     {"otherExternal", "+7912" + std::to_string(1000000 + k * 37 % 9000000)},
                     {"isInbound", k % 3 != 0},
                     {"created", created},
                     {"ended", ended},
                     {"callId", "call-" + std::to_string(k)}};
        if (k % 4 != 0) call["answered"] = created;
        list.push_back(call);
    }
    return list;
}

void setStream(int messages, int pauseMs) {
    const int size = recordCount / messages;
    Json stream = Json::array();
    for (int m = 0; m < messages; ++m) {
        if (m > 0 && pauseMs > 0) stream.push_back({{"pauseMs", pauseMs}});
        stream.push_back({{"message", {{"calls", calls(m * size, size)}}}});
    }
    world->server.setScenario({{logCalls2Path.toStdString(),
                                Json::array({{{"stream", stream}, {"end", "ok"}, {"repeat", true}}})}});
}

// range(0) messages, range(1) ms apart.
void BM_CallHistorySearchFrames(benchmark::State &state) {
    setStream(int(state.range(0)), int(state.range(1)));
    Stage stage;
    for (auto _ : state) stage.search();
    stage.frames.report(state, "frame");
    stage.slices.report(state, "slice");
    std::sort(stage.searchMs.begin(), stage.searchMs.end());
    state.counters["search_p50_ms"] = stage.searchMs[stage.searchMs.size() / 2];
    state.counters["search_max_ms"] = stage.searchMs.back();
    state.counters["rows_built_per_search"] = double(stage.built) / double(state.iterations());
    state.counters["row_cache_hits_per_search"] = double(stage.cacheHits) / double(state.iterations());
}
BENCHMARK(BM_CallHistorySearchFrames)
    ->Args({50, 10})
    ->Args({5, 0})
    ->Iterations(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexo

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    vexo::TimedApplication app(argc, argv);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    benchmark::Initialize(&argc, argv);
    vexo::World w;
    vexo::world = &w;
    w.server.start();
    w.transport = vexo::api::createVexoApiTransport(w.scheduler, QUrl(w.server.h2cBaseUrl()), {});
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    w.transport.reset();
    vexo::world = nullptr;
    return 0;
}
