// A flood of presence updates from the Connect test server, 1,000 a second (60,000 by default;
// VEXO_PRESENCE_FLOOD=N sends N), each for the next of the selected users in turn:
//   - the floor: the same stream through the procedure's stub, decoded and nothing more;
//   - a lease on 10,000 users whose listener reads each snapshot's changed entry;
//   - the same on 1,000 users.
// Counters: process CPU per update over the flood ("cpu_us_per_update"); the RSS peak during the
// case and the RSS half-way and at the end ("rss_*_mib"); updates applied per second beside those
// sent ("applied_per_s", "sent_per_s"); and the lag of an update behind its due time (its index
// over the rate after the first), the most in the first and in the last tenth ("lag_*_ms"): a lag
// that grows means the client does not keep up. A snapshot that copied its maps would cost ten
// times as much per update on 10,000 users as on 1,000. Beside them, the lease's own part of an
// update on an in-process stream, on 10,000 and on 1,000 users.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <map>

#include "bench/support/flood_meter.h"
#include "vexo_api/connect/connect_services.h"
#include "vexo_client_services/monitoring/vexo_api_presence_gateway.h"
#include "vexo_client_services/monitoring/vexo_managed_presence_monitor.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace {

using namespace vexo;
using namespace std::chrono_literals;
using Json = vexo::testing::ApiTestBench::Json;
using namespace vexo::flood;

const QString watchPresences = QStringLiteral("/vexo.v1alpha6.MonitorService/WatchPresences");

int floodSize() {
    const int configured = qEnvironmentVariableIntValue("VEXO_PRESENCE_FLOOD");
    return configured > 0 ? configured : 60000;
}

QString userId(int i) {
    return QStringLiteral("user-%1").arg(i);
}

vexo::testing::ApiTestBench *bench = nullptr;

// One stream step: the whole flood over `users` users, each update another user's.
void setFlood(int users, int updates) {
    bench->setSteps(
        watchPresences,
        Json::array({{{"stream", Json::array({{{"generate",
                                                {{"message", {{"userId", "user-{i}"}, {"presence", 2}}},
                                                 {"range", users},
                                                 {"count", updates},
                                                 {"perSecond", perSecond}}}}})},
                      {"end", "hold"}}}));
}

std::chrono::milliseconds floodBound(int updates) {
    return std::chrono::milliseconds(qint64(updates * 1000.0 / perSecond)) + 60s;
}

void BM_FloorStubDecodingOnly(benchmark::State &state) {
    const int users = int(state.range(0));
    const int updates = floodSize();
    for (auto _ : state) {
        setFlood(users, updates);
        ::vexo::v1alpha6::MonitorServiceWatchPresencesRequest request;
        for (int i = 0; i < users; ++i) request.add_user_ids(userId(i).toStdString());
        async::CancellationSignal cancel;
        resetPeakRss();
        FloodMeter meter(updates, "update");
        std::size_t seen = 0;
        auto stream = api::MonitorServiceClient(bench->transport())
                          .watchPresences(request, {.signal = cancel})
                          .listen(
                              [&](const ::vexo::v1alpha6::MonitorServiceWatchPresencesResponse &response) {
                                  seen += response.user_id().size();
                                  meter.arrived();
                              },
                              [](const async::AsyncError &) {});
        runUntil([&] { return meter.done(); }, floodBound(updates));
        meter.report(state);
        benchmark::DoNotOptimize(seen);
        cancel.cancel(StateError(QStringLiteral("Flood over.")));
        runUntil([&] { return !stream.isActive(); }, 5s);
    }
    state.SetLabel("stub");
}
BENCHMARK(BM_FloorStubDecodingOnly)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_LeaseReadingEachChangedEntry(benchmark::State &state) {
    const int users = int(state.range(0));
    const int updates = floodSize();
    for (auto _ : state) {
        setFlood(users, updates);
        QStringList ids;
        for (int i = 0; i < users; ++i) ids.append(userId(i));
        VexoManagedPresenceMonitor monitor(std::make_shared<VexoApiPresenceGateway>(bench->transport()),
                                           bench->scheduler());
        auto lease = monitor.openLease();
        resetPeakRss();
        FloodMeter meter(updates, "update");
        int available = 0;
        auto snapshots = lease->snapshots().listen([&](const PresenceSnapshot &snapshot) {
            if (!snapshot.changedUserId()) return;
            if (snapshot.userPresence(*snapshot.changedUserId()) == VexoPresenceValue::available) ++available;
            meter.arrived();
        });
        lease->updateSelection(PresenceWatchSelection({.userIds = ids})).ignore();
        runUntil([&] { return meter.done(); }, floodBound(updates));
        meter.report(state);
        if (available != updates) state.SkipWithError("an update was not applied");
        bench->wait(monitor.close()).ignore();
    }
    state.SetLabel(QStringLiteral("lease on %1 users").arg(users).toStdString());
}
BENCHMARK(BM_LeaseReadingEachChangedEntry)
    ->Arg(10000)
    ->Arg(1000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The lease's own part of an update, without the network: an in-process stream hands it each
// update, and the listener reads the changed entry as above.
class InProcessGateway : public VexoPresenceGateway {
public:
    async::Stream<VexoPresenceUpdate> watch(const PresenceWatchSelection &, std::function<void()> onHeaders,
                                            async::CancellationSignal) override {
        onHeaders_ = std::move(onHeaders);
        return updates.stream();
    }
    async::Future<void> close() override { return async::Future<void>::completed(); }
    void headers() const {
        if (onHeaders_) onHeaders_();
    }
    async::StreamController<VexoPresenceUpdate> updates{async::Delivery::synchronous};

private:
    std::function<void()> onHeaders_;
};

// One update through the lease to its listener; apart, so that callgrind can count it alone
// (valgrind --tool=callgrind --toggle-collect='*applyOneUpdate*').
[[gnu::noinline]] void applyOneUpdate(InProcessGateway &gateway, const QString &id) {
    gateway.updates.add({.isQueue = false, .id = id, .presence = VexoPresenceValue::available});
}

void BM_LeaseUpdateInProcess(benchmark::State &state) {
    const int users = int(state.range(0));
    QStringList ids;
    for (int i = 0; i < users; ++i) ids.append(userId(i));
    auto gateway = std::make_shared<InProcessGateway>();
    VexoManagedPresenceMonitor monitor(gateway, bench->scheduler());
    auto lease = monitor.openLease();
    int available = 0;
    auto snapshots = lease->snapshots().listen([&](const PresenceSnapshot &snapshot) {
        if (snapshot.changedUserId() &&
            snapshot.userPresence(*snapshot.changedUserId()) == VexoPresenceValue::available)
            ++available;
    });
    auto selected = lease->updateSelection(PresenceWatchSelection({.userIds = ids}));
    runUntil([&] { return selected.isCompleted(); }, 10s);
    gateway->headers();
    int next = 0;
    for (auto _ : state) {
        applyOneUpdate(*gateway, ids[next]);
        if (++next == users) next = 0;
    }
    // Over every run of this case so far, as callgrind counts over all of them.
    static std::map<int, double> appliedSoFar;
    appliedSoFar[users] += static_cast<double>(state.iterations());
    state.counters["applied_so_far"] = appliedSoFar[users];
    if (available != int(state.iterations())) state.SkipWithError("an update was not applied");
    bench->wait(monitor.close()).ignore();
    state.SetLabel(QStringLiteral("lease on %1 users, in process").arg(users).toStdString());
}
BENCHMARK(BM_LeaseUpdateInProcess)->Arg(10000)->Arg(1000)->Unit(benchmark::kMicrosecond);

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
