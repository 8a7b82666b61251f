// The departments page over the real client-calls monitor, against the call-centre test server
// (node) sending a generated WatchCalls stream for 10,000 operators: 1,000 events a second for
// 30 s, in bursts of ten every 10 ms (eight presences, then two active or ended calls). The page is
// at 1280x720 offscreen on the Qt scheduler; every 16 ms the loop runs what arrived and the window
// is repainted. Reported: the frames over 16 ms, the process's CPU per event sent, and the RSS
// every 10 s. `--seconds=N` shortens the run. Never pass/fail.

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include "bench/supervisor/supervisor_bench_directory.h"
#include "bench/support/offscreen_widgets.h"
#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_supervisor/departments/ui/client_supervisor_departments_page.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "vexo_client_services/monitoring/vexo_api_client_calls_gateway.h"
#include "vexo_client_services/monitoring/vexo_managed_client_calls_monitor.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Json = testing::ApiTestBench::Json;

constexpr int kOperators = 10'000;
constexpr int kFrameMs = 16;
constexpr int kBurstsPerSecond = 100;
const QString kWatchCalls = u"/vexo.v1alpha6.MonitorService/WatchCalls"_s;

double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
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

// Burst k: presences for the ten users "u-<p>0".."u-<p>7", then two active calls for "u-<p>0" and
// "u-<p>1", or the end of the calls the burst before began.
Json stream(int seconds) {
    Json items = Json::array();
    const auto prefix = [](int k) { return std::to_string((k * 7) % 999 + 1); };
    for (int k = 0; k < seconds * kBurstsPerSecond; ++k) {
        const std::string p = prefix(k);
        items.push_back({{"generate",
                          {{"message", {{"userId", "u-" + p + "{i}"}, {"presence", k % 4 + 1}}},
                           {"range", 8},
                           {"count", 8},
                           {"perSecond", 1000}}}});
        if (k % 2 == 0) {
            const Json call = {{"callId", "c" + std::to_string(k) + "-{i}"},
                               {"phone", "+7900" + p + "{i}"},
                               {"inbound", true},
                               {"queueId", "q-1"},
                               {"created", "2026-01-02T03:04:05Z"}};
            items.push_back({{"generate",
                              {{"message", {{"userId", "u-" + p + "{i}"}, {"activeCall", call}}},
                               {"range", 2},
                               {"count", 2},
                               {"perSecond", 1000}}}});
        } else {
            const std::string before = prefix(k - 1);
            items.push_back({{"generate",
                              {{"message",
                                {{"userId", "u-" + before + "{i}"},
                                 {"endedCallId", "c" + std::to_string(k - 1) + "-{i}"}}},
                               {"range", 2},
                               {"count", 2},
                               {"perSecond", 1000}}}});
        }
    }
    return Json::array({{{"stream", items}, {"end", "hold"}}});
}

void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

int run(int seconds) {
    testing::ApiTestBench::startServer();
    int result = 0;
    {
        testing::ApiTestBench bench;
        bench.setSteps(kWatchCalls, stream(seconds));
        auto monitor = std::make_shared<VexoManagedClientCallsMonitor>(
            std::make_shared<VexoApiClientCallsGateway>(bench.transport()), bench.scheduler());
        SupervisorDependenciesFixture fixture;
        fixture.directory->publish(
            DirectorySnapshot::build({.users = bench::benchUsers({.count = kOperators, .departmentCount = 1}),
                                      .departments = {{.id = u"d-0"_s, .title = u"Первая линия"_s}}},
                                     1));
        ClientSupervisorDependencies dependencies = fixture.dependencies();
        dependencies.clientCalls = monitor;
        MemoryClientPageStateStore pageState;
        ClientPageSnapshotCache cache{bench.scheduler()};
        VexoThemeScope scope(VexoThemeData::defaultLight());
        auto *page =
            new ClientSupervisorDepartmentsPage({.route = ClientSupervisorRoute::departmentDetail(u"d-0"_s),
                                                 .dependencies = dependencies,
                                                 .pageState = &pageState,
                                                 .snapshotCache = &cache});
        scope.setChild(page);
        scope.resize(1280, 720);
        scope.show();
        if (!QTest::qWaitForWindowExposed(&scope)) std::abort();
        settle();
        fixture.departments->departmentLoads.back().complete(VexoClientSuccess(QStringList{u"d-0"_s}));
        QElapsedTimer waited;
        waited.start();
        while (!page->controller().state().monitorSnapshot.live() && waited.elapsed() < 20'000) settle();
        if (!page->controller().state().monitorSnapshot.live()) {
            std::fprintf(stderr, "the watch did not go live\n");
            result = 1;
        } else {
            const int frames = (seconds * 1000 + 1000) / kFrameMs;  // a second more to drain
            const double cpuBefore = processCpuMs();
            std::vector<double> wall;
            std::vector<long> rss;
            const auto start = std::chrono::steady_clock::now();
            for (int f = 0; f < frames; ++f) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(kFrameMs * f));
                QElapsedTimer timer;
                timer.start();
                QCoreApplication::processEvents();
                scope.repaint();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                wall.push_back(double(timer.nsecsElapsed()) / 1e6);
                if ((f + 1) * kFrameMs % 10'000 < kFrameMs) rss.push_back(rssKb());
            }
            const double cpu = processCpuMs() - cpuBefore;
            // The same frames with the stream quiet: what the repaints cost without events.
            const int idleFrames = 5000 / kFrameMs;
            const double idleBefore = processCpuMs();
            const auto idleStart = std::chrono::steady_clock::now();
            for (int f = 0; f < idleFrames; ++f) {
                std::this_thread::sleep_until(idleStart + std::chrono::milliseconds(kFrameMs * f));
                QCoreApplication::processEvents();
                scope.repaint();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            const double idlePerFrame = (processCpuMs() - idleBefore) / idleFrames;
            const int events = seconds * kBurstsPerSecond * 10;
            std::vector<double> sorted = wall;
            std::sort(sorted.begin(), sorted.end());
            std::printf("%d events in %d s over the real monitor; %zu frames of %d ms\n", events, seconds,
                        wall.size(), kFrameMs);
            std::printf("frames over 16 ms: %d; frame wall p50 %.2f p99 %.2f max %.2f ms\n",
                        int(std::count_if(wall.begin(), wall.end(), [](double w) { return w > 16.0; })),
                        sorted[sorted.size() / 2], sorted[std::size_t(double(sorted.size()) * 0.99)],
                        sorted.back());
            std::printf(
                "process CPU %.0f ms: %.1f us per event with the frames' repaints, %.1f us without "
                "(a quiet frame costs %.2f ms)\n",
                cpu, cpu * 1e3 / events, (cpu - idlePerFrame * double(frames)) * 1e3 / events, idlePerFrame);
            std::printf("RSS every 10 s:");
            for (const long kb : rss) std::printf(" %ld kB", kb);
            std::printf("; row widgets pooled %d\n", page->table() ? page->table()->pooledRowCount() : 0);
            // What arrived: the operators whose presence came, and the calls still live.
            int present = 0, calls = 0;
            for (const auto &user : page->controller().state().users) {
                const auto &live = page->controller().liveStateFor(user.id)->value();
                present += live.hasPresence ? 1 : 0;
                calls += int(live.calls.size());
            }
            std::printf("operators with a presence %d of %lld, live calls %d\n", present,
                        qlonglong(page->controller().state().users.size()), calls);
        }
        scope.setChild(nullptr);
        settle();
        bench.wait(monitor->close()).ignore();
    }
    testing::ApiTestBench::stopServer();
    return result;
}

}  // namespace
}  // namespace vexo

int main(int argc, char **argv) {
    using namespace Qt::Literals::StringLiterals;
    vexo::bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    vexo::bench::useBenchFont();
    int seconds = 30;
    for (const QString &arg : QCoreApplication::arguments().mid(1))
        if (arg.startsWith(u"--seconds="_s)) seconds = arg.mid(10).toInt();
    return vexo::run(seconds);
}
