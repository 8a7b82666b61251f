// A services session opened (validated with GetInfo through the request pattern) and closed again,
// over h2c and over TLS: each opening makes a new connection, as sign-in does. Beside it, one
// GetInfo on a warm connection. Twenty runs each; the median is the figure to read.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslCertificate>

#include "platform/async/qt_scheduler.h"
#include "testing/connect-server/connect_test_server.h"
#include "testing/support/event_loop_wait.h"
#include "vexo_client_services/tests/test_profile_resource.h"
#include "vexo_client_services/tests/test_token_source.h"
#include "vexo_client_services/vexo_client_services_session_test_seam.h"

namespace {

using namespace vexo;
using Json = vexo::testing::ConnectTestServer::Json;
using Slot = VexoClientServicesSlot;
using Session = std::shared_ptr<VexoClientServicesSession>;

struct World {
    async::QtScheduler scheduler;
    vexo::testing::ConnectTestServer server{{.requestPathPrefix = QStringLiteral("/api")}};
};
World *world = nullptr;

template <class T>
const T &await(const async::Future<T> &future) {
    if (!vexo::testing::runUntil([&] { return future.isCompleted(); }, std::chrono::minutes(1)))
        qFatal("a future did not complete in a minute");
    if (future.hasError()) qFatal("%s", qPrintable(async::errorText(future.error().exception)));
    return future.value();
}
void await(const async::Future<void> &future) {
    if (!vexo::testing::runUntil([&] { return future.isCompleted(); }, std::chrono::minutes(1)))
        qFatal("a future did not complete in a minute");
    if (future.hasError()) qFatal("%s", qPrintable(async::errorText(future.error().exception)));
}

async::Future<Session> openSession(bool tls) {
    VexoClientServicesSession::Factories factories;
    factories[static_cast<std::size_t>(Slot::operatorProfileRepository)] =
        vexo::testing::TestProfileResource::factory("profile");
    api::ConnectTransportOptions transport;
    transport.http2.extraCaCertificates = QSslCertificate::fromPath(world->server.caFile());
    const QUrl endpoint(QStringLiteral("%1://127.0.0.1:%2/api/")
                            .arg(tls ? "https" : "http")
                            .arg(tls ? world->server.tlsPort() : world->server.h2cPort()));
    return VexoClientServicesSessionTestSeam::open(
        world->scheduler, std::make_shared<vexo::testing::TestTokenSource>(),
        VexoApiSessionOptions(endpoint, VexoSessionGeneration(1)),
        [](Session session) {
            return vexo::testing::loadProfileOrThrow(session, Slot::operatorProfileRepository);
        },
        factories, transport);
}

void BM_OpenValidateClose(benchmark::State &state) {
    const bool tls = state.range(0) != 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const Session session = await(openSession(tls));
        await(session->close());
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    state.SetLabel(tls ? "tls" : "h2c");
}
BENCHMARK(BM_OpenValidateClose)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_GetInfoOnAWarmConnection(benchmark::State &state) {
    const bool tls = state.range(0) != 0;
    const Session session = await(openSession(tls));
    auto profiles = session->resourceAs<vexo::testing::TestProfileResource>(Slot::operatorProfileRepository);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const auto &result = await(profiles->load());
        if (result.isFailure()) qFatal("%s", qPrintable(result.failure().toString()));
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    await(session->close());
    state.SetLabel(tls ? "tls" : "h2c");
}
BENCHMARK(BM_GetInfoOnAWarmConnection)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    World w;
    world = &w;
    w.server.start();
    w.server.setScenario(
        {{"/vexo.v1alpha6.OperatorService/GetInfo",
          Json::array({{{"response", {{"userId", "u1"}, {"name", "Анна"}}}, {"repeat", true}}})}});
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world = nullptr;
    return 0;
}
