// The cost of one backend.v1.describe round trip as the application pays it: the call goes from
// the application's side of the channel to the plugin on the platform thread (a real Qt loop), to
// the plugin's worker thread, back through a completion and a wake-up, and the reply returns to the
// application. No engine library lies beside the program, as on a machine without one.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "platform/async/qt_scheduler.h"
#include "platform/engine/engine.h"
#include "platform/value/method_codec.h"
#include "plugins/vexo_webrtc/vexo_webrtc_plugin.h"

namespace {

using vexo::value::Value;

void DescribeRoundTrip(benchmark::State &state) {
    vexo::async::QtScheduler scheduler;
    vexo::engine::Engine engine(scheduler);
    vexo_webrtc::VexoWebRtcPlugin::RegisterWithRegistrar(engine.registrar());
    const QByteArray call = vexo::value::encodeMethodCall({"backend.v1.describe", Value()});
    const QString channel = QString::fromLatin1(vexo_webrtc::kMethodChannelName);
    for (auto _ : state) {
        auto reply = engine.messenger().send(channel, call);
        while (!reply.isCompleted()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        }
        benchmark::DoNotOptimize(reply.value());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DescribeRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
