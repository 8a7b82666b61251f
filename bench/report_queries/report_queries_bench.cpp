// A call-history search of 5,000 records in five batches against one call-centre test server, in
// one run: the bare LogCalls2 stream through the procedure stub (time to the last batch) beside
// the same stream through the repository's query and the call-history service (time to the
// snapshot: mapping every record, the cap, gathering). The figure to read is the ratio of the two;
// the peak resident size of the process after each is a counter of its own.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include "platform/async/qt_scheduler.h"
#include "testing/connect-server/connect_test_server.h"
#include "vexo_api/connect/connect_services.h"
#include "vexo_client_services/reports/vexo_api_call_history_v2_repository.h"
#include "vexo_client_services/reports/vexo_call_history_v2_service.h"

namespace {

using namespace vexo;
using namespace std::chrono_literals;
using Json = vexo::testing::ConnectTestServer::Json;

struct World {
    async::QtScheduler scheduler;
    vexo::testing::ConnectTestServer server;
    std::shared_ptr<api::ConnectTransport> transport;
};
World *world = nullptr;

void runUntil(const std::function<bool()> &condition) {
    QTimer wake;
    wake.start(50);
    while (!condition()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// VmHWM of /proc/self/status, in MiB.
double peakRssMib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void BM_LogCalls2BareStream(benchmark::State &state) {
    api::ReportServiceClient reports(world->transport);
    double millis = 0;
    for (auto _ : state) {
        int records = 0;
        bool done = false;
        QElapsedTimer wall;
        wall.start();
        auto subscription = reports.logCalls2({}).listen(
            [&](const vexo::report::v1beta2::LogCalls2Response &batch) { records += batch.calls_size(); },
            nullptr, [&] { done = true; });
        runUntil([&] { return done; });
        millis = static_cast<double>(wall.nsecsElapsed()) / 1e6;
        if (records != 5000) qFatal("expected 5000 records, got %d", records);
    }
    state.counters["to_last_ms"] = millis;
    state.counters["peak_rss_mib"] = peakRssMib();
}
BENCHMARK(BM_LogCalls2BareStream)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CallHistoryToSnapshot(benchmark::State &state) {
    auto repository = std::make_shared<VexoApiCallHistoryV2Repository>(
        world->scheduler, world->transport, QUrl(world->server.h2cBaseUrl()), 120s);
    VexoCallHistoryV2Service service(repository, 5000, [] { return world->scheduler.now(); });
    const CallHistoryV2Filter filter({.from = DateTime::utc(2026, 1, 1), .to = DateTime::utc(2026, 1, 2)});
    double millis = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        auto loaded = service.load(filter, [](const CallHistoryV2Chunk &) {});
        runUntil([&] { return loaded.isCompleted(); });
        millis = static_cast<double>(wall.nsecsElapsed()) / 1e6;
        if (!loaded.value().isSuccess() || loaded.value().value().records().size() != 5000) {
            qFatal("expected a snapshot of 5000 records");
        }
    }
    state.counters["to_snapshot_ms"] = millis;
    state.counters["peak_rss_mib"] = peakRssMib();
    service.close().ignore();
    bool closed = false;
    repository->close().then([&] { closed = true; }).ignore();
    runUntil([&] { return closed; });
}
BENCHMARK(BM_CallHistoryToSnapshot)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    World w;
    world = &w;
    w.server.start();
    // The stream of the Connect client's own benchmark, with the ids and times a search maps.
    Json batch = Json::array();
    for (int i = 0; i < 1000; ++i) {
        batch.push_back({{"id", std::to_string(i + 1)},
                         {"userId", "user-" + std::to_string(i)},
                         {"created", "2026-01-01T08:00:00Z"},
                         {"callId", "call-" + std::to_string(i)}});
    }
    Json stream = Json::array();
    for (int i = 0; i < 5; ++i) stream.push_back({{"message", {{"calls", batch}}}});
    w.server.setScenario({
        {"/vexo.report.v1beta2.ReportService/LogCalls2",
         Json::array({{{"stream", stream}, {"end", "ok"}, {"repeat", true}}})},
    });
    w.transport = api::createVexoApiTransport(w.scheduler, QUrl(w.server.h2cBaseUrl()), {});
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    w.transport.reset();
    world = nullptr;
    return 0;
}
