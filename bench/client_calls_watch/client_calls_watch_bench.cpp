// A flood of active-call events from the Connect test server's generated stream step, 1,000 a
// second (60,000 by default; VEXO_CALLS_FLOOD=N sends N), each for the next of 10,000 selected
// users in turn, every one a whole call (phone party, queue, inbound campaign, created time):
//   - the floor: the same stream through the procedure's stub, decoded and nothing more;
//   - a client calls lease on the 10,000 users with one events listener reading each call.
// Counters: process CPU per event over the flood ("cpu_us_per_event"); the RSS peak during the
// case and the RSS half-way and at the end ("rss_*_mib", the steady level is the half-way and
// end pair); events per second beside those sent; and the most an event lagged behind its due
// time in the first and the last tenth ("lag_*_ms"): a lag that grows means the client does not
// keep up. The supervisor's departments view stands on this path.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>

#include "bench/support/flood_meter.h"
#include "vexo_api/connect/connect_services.h"
#include "vexo_client_services/monitoring/vexo_api_client_calls_gateway.h"
#include "vexo_client_services/monitoring/vexo_managed_client_calls_monitor.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace {

using namespace vexo;
using namespace std::chrono_literals;
using Json = vexo::testing::ApiTestBench::Json;
using namespace vexo::flood;

constexpr int users = 10000;
const QString watchCalls = QStringLiteral("/vexo.v1alpha6.MonitorService/WatchCalls");

int floodSize() {
    const int configured = qEnvironmentVariableIntValue("VEXO_CALLS_FLOOD");
    return configured > 0 ? configured : 60000;
}

QString userId(int i) {
    return QStringLiteral("user-%1").arg(i);
}

vexo::testing::ApiTestBench *bench = nullptr;

void setFlood(int events) {
    const Json call = {{"callId", "call-{i}"},      {"phone", "+7900{i}"},
                       {"inbound", true},           {"queueId", "queue-1"},
                       {"inboundId", "campaign-1"}, {"created", "2024-01-02T03:04:05Z"}};
    bench->setSteps(
        watchCalls,
        Json::array({{{"stream", Json::array({{{"generate",
                                                {{"message", {{"userId", "user-{i}"}, {"activeCall", call}}},
                                                 {"range", users},
                                                 {"count", events},
                                                 {"perSecond", perSecond}}}}})},
                      {"end", "hold"}}}));
}

std::chrono::milliseconds floodBound(int events) {
    return std::chrono::milliseconds(qint64(events * 1000.0 / perSecond)) + 60s;
}

void BM_FloorStubDecodingOnly(benchmark::State &state) {
    const int events = floodSize();
    for (auto _ : state) {
        setFlood(events);
        ::vexo::v1alpha6::MonitorServiceWatchCallsRequest request;
        for (int i = 0; i < users; ++i) request.add_user_ids(userId(i).toStdString());
        async::CancellationSignal cancel;
        resetPeakRss();
        FloodMeter meter(events, "event");
        std::size_t seen = 0;
        auto stream = api::MonitorServiceClient(bench->transport())
                          .watchCalls(request, {.signal = cancel})
                          .listen(
                              [&](const ::vexo::v1alpha6::MonitorServiceWatchCallsResponse &response) {
                                  seen += response.active_call().call_id().size();
                                  meter.arrived();
                              },
                              [](const async::AsyncError &) {});
        runUntil([&] { return meter.done(); }, floodBound(events));
        meter.report(state);
        benchmark::DoNotOptimize(seen);
        cancel.cancel(StateError(QStringLiteral("Flood over.")));
        runUntil([&] { return !stream.isActive(); }, 5s);
    }
    state.SetLabel("stub");
}
BENCHMARK(BM_FloorStubDecodingOnly)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_LeaseWithOneEventsListener(benchmark::State &state) {
    const int events = floodSize();
    for (auto _ : state) {
        setFlood(events);
        QStringList ids;
        for (int i = 0; i < users; ++i) ids.append(userId(i));
        VexoManagedClientCallsMonitor monitor(std::make_shared<VexoApiClientCallsGateway>(bench->transport()),
                                              bench->scheduler());
        auto lease = monitor.openLease();
        resetPeakRss();
        FloodMeter meter(events, "event");
        int inbound = 0;
        auto listener = lease->events().listen([&](const ClientCallsMonitorEvent &event) {
            if (const auto *active = std::get_if<ClientCallsMonitorActiveCallEvent>(&event)) {
                if (active->call.inbound() && active->call.createdAt()) ++inbound;
            }
            meter.arrived();
        });
        lease->updateSelection(ClientCallsWatchSelection(ids)).ignore();
        runUntil([&] { return meter.done(); }, floodBound(events));
        meter.report(state);
        if (inbound != events) state.SkipWithError("an event was not a whole call");
        bench->wait(monitor.close()).ignore();
    }
    state.SetLabel("lease on 10000 users");
}
BENCHMARK(BM_LeaseWithOneEventsListener)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    vexo::testing::ApiTestBench::startServer();
    {
        vexo::testing::ApiTestBench b;
        bench = &b;
        benchmark::RunSpecifiedBenchmarks();
        bench = nullptr;
    }
    vexo::testing::ApiTestBench::stopServer();
    benchmark::Shutdown();
    return 0;
}
