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

#include "vexo_api/connect/connect_services.h"
#include "vexo_client_services/monitoring/vexo_api_client_calls_gateway.h"
#include "vexo_client_services/monitoring/vexo_managed_client_calls_monitor.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace {

using namespace vexo;
using namespace std::chrono_literals;
using Json = vexo::testing::ApiTestBench::Json;

constexpr double perSecond = 1000;
constexpr int users = 10000;
const QString watchCalls = QStringLiteral("/vexo.v1alpha6.MonitorService/WatchCalls");

int floodSize() {
    const int configured = qEnvironmentVariableIntValue("VEXO_CALLS_FLOOD");
    return configured > 0 ? configured : 60000;
}

QString userId(int i) {
    return QStringLiteral("user-%1").arg(i);
}

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double statusMib(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith(field)) continue;
        return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void resetPeakRss() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// What the client saw of one flood, event by event.
class FloodMeter {
public:
    explicit FloodMeter(int expected) : expected_(expected) { arrivals_.reserve(std::size_t(expected)); }

    void arrived() {
        if (arrivals_.empty()) {
            clock_.start();
            cpuAtFirst_ = processCpuSeconds();
        }
        arrivals_.push_back(clock_.nsecsElapsed());
        if (int(arrivals_.size()) == expected_ / 2) rssHalf_ = statusMib("VmRSS:");
        if (done()) cpuAtLast_ = processCpuSeconds();
    }
    bool done() const { return int(arrivals_.size()) >= expected_; }

    void report(benchmark::State &state) const {
        if (!done()) {
            state.SkipWithError("the flood did not arrive whole");
            return;
        }
        const double seconds = static_cast<double>(arrivals_.back()) / 1e9;
        state.SetIterationTime(seconds);
        // The first event is the start: the cost and the rate are over the ones after it.
        const double after = double(expected_ - 1);
        state.counters["cpu_us_per_event"] = (cpuAtLast_ - cpuAtFirst_) * 1e6 / after;
        state.counters["events_per_s"] = seconds > 0 ? after / seconds : 0;
        state.counters["sent_per_s"] = perSecond;
        state.counters["lag_first_tenth_ms"] = mostLag(0, expected_ / 10);
        state.counters["lag_last_tenth_ms"] = mostLag(expected_ - expected_ / 10, expected_);
        state.counters["rss_half_mib"] = rssHalf_;
        state.counters["rss_end_mib"] = statusMib("VmRSS:");
        state.counters["rss_peak_mib"] = statusMib("VmHWM:");
        state.counters["events"] = expected_;
    }

private:
    double lagOf(int k) const {
        return static_cast<double>(arrivals_[std::size_t(k)]) / 1e6 - k * 1000.0 / perSecond;
    }
    double mostLag(int from, int to) const {
        double soonest = 0;
        for (int k = 0; k < expected_; ++k) soonest = std::min(soonest, lagOf(k));
        double most = 0;
        for (int k = from; k < to; ++k) most = std::max(most, lagOf(k) - soonest);
        return most;
    }

    int expected_;
    std::vector<qint64> arrivals_;
    QElapsedTimer clock_;
    double cpuAtFirst_ = 0;
    double cpuAtLast_ = 0;
    double rssHalf_ = 0;
};

vexo::testing::ApiTestBench *bench = nullptr;

// Sleeps in the event loop between events, so that waiting costs the client no CPU.
bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(100);
    while (!condition() && clock.elapsed() < bound.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return condition();
}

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
        FloodMeter meter(events);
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
        FloodMeter meter(events);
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
