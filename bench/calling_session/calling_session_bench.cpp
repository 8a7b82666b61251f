// The application's calling session as the program runs it (the client on the Qt loop over its own
// calling runtime, whose SIP engine worker has a thread of its own; only the media engine is a fake)
// against a loopback Kamailio over ws: from activating alice on a started application scope until
// the session confirms her registration, beside the bare calling client from start until it shows
// `registered`, in the same run. Each repetition is one measurement with a fresh runtime; read the
// medians and their ratio.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <memory>

#include "apps/vexo/calling_session/application_calling_session_controller.h"
#include "platform/async/qt_scheduler.h"
#include "testing/kamailio/kamailio_server.h"
#include "testing/support/event_loop_wait.h"
#include "vexo_calling/application/runtime_calling_client.h"
#include "vexo_calling/contracts/testing/fake_incoming_call_ringer.h"
#include "vexo_calling/contracts/testing/fake_peer_rtc_media_engine.h"
#include "vexo_calling/runtime/isolate_calling_runtime.h"
#include "vexo_notifications/center/vexo_notification_center.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::KamailioServer;

testing::KamailioServer *kamailio = nullptr;

bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound = 20s) {
    return vexo::testing::runUntil(condition, bound);
}

std::shared_ptr<RuntimeCallingClient> makeClient(RuntimeCallingClient::DiagnosticCallback onDiagnostic,
                                                 CallingRuntime &runtime) {
    return RuntimeCallingClient::create(
        [](const RtcMediaEngineConfiguration &) { return std::make_unique<FakePeerRtcMediaEngine>(); },
        std::move(onDiagnostic), std::make_unique<FakeIncomingCallRinger>(), runtime);
}

ClientRuntimeConfiguration runtimeConfiguration() {
    return ClientRuntimeConfiguration({.apiUri = QUrl(QStringLiteral("http://127.0.0.1:9")),
                                       .sipUri = QUrl(kamailio->wsUri()),
                                       .domain = KamailioServer::domain()});
}

const BasicSipCredentials alice() {
    return {.login = QStringLiteral("alice"),
            .password = KamailioServer::user(QStringLiteral("alice")).password};
}

// The same configuration the session registers with, for the bare client.
CallingConfiguration callingConfiguration() {
    return runtimeConfiguration().toCallingConfiguration(
        alice(), std::nullopt, ApplicationCallingSession::userAgentFor(QStringLiteral("2.0.0")));
}

void BareClientStartToRegistered(benchmark::State &state) {
    for (auto _ : state) {
        IsolateCallingRuntime runtime;
        auto client = makeClient({}, runtime);
        const auto begin = Clock::now();
        auto started = client->start(callingConfiguration());
        if (!runUntil([&] {
                return started.isCompleted() &&
                       client->snapshot().registration().state == RegistrationState::registered;
            })) {
            state.SkipWithError("not registered");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        auto disposed = client->dispose();
        runUntil([&] { return disposed.isCompleted(); });
        auto stopped = runtime.dispose();
        runUntil([&] { return stopped.isCompleted(); });
    }
}

void SessionActivateToFirstConfirmation(benchmark::State &state) {
    async::Scheduler &scheduler = async::Scheduler::current();
    VexoNotificationCenter center(scheduler);
    for (auto _ : state) {
        auto controller =
            std::make_shared<ApplicationCallingSessionController>(ApplicationCallingSessionControllerOptions{
                .debugMode = false,
                .displayVersion = QStringLiteral("2.0.0"),
                .agentId = QStringLiteral("agent-7"),
                .settingsPath = {},
                .parts = {
                    .createRuntime = [] { return std::make_shared<IsolateCallingRuntime>(); },
                    .createClient =
                        [](VexoCallingAudioSignalsConfiguration,
                           RuntimeCallingClient::DiagnosticCallback onDiagnostic, CallingRuntime &runtime) {
                            return ApplicationCallingClientParts{
                                .client = makeClient(std::move(onDiagnostic), runtime),
                                .updateAudioSignals =
                                    [](VexoCallingAudioSignalsConfiguration) {
                                        return async::Future<void>::completed();
                                    },
                                .attachController = {}};
                        }}});
        auto scope = controller->startApplicationScope({}, runtimeConfiguration(), {}, center, {},
                                                       [] { return async::Future<void>::completed(); });
        if (!runUntil([&] { return scope.isCompleted(); }) || !controller->snapshot().session) {
            state.SkipWithError("no application scope");
            break;
        }
        bool confirmed = false;
        auto confirmations = controller->snapshot().session->confirmationHub().listen(
            [&](const ApplicationSipRegistrationConfirmed &) { confirmed = true; });
        const auto begin = Clock::now();
        auto activated = controller->activate({}, runtimeConfiguration(), alice(), {}, center,
                                              OperatorProfile({.userId = QStringLiteral("alice")}));
        if (!runUntil([&] { return confirmed; })) {
            state.SkipWithError("not confirmed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        runUntil([&] { return activated.isCompleted(); });
        confirmations.cancel().ignore();
        auto closed = controller->close();
        runUntil([&] { return closed.isCompleted(); });
    }
}

void configure(benchmark::internal::Benchmark *benchmark) {
    benchmark->Iterations(1)->Repetitions(20)->UseManualTime()->ReportAggregatesOnly(true)->Unit(
        benchmark::kMillisecond);
}

BENCHMARK(BareClientStartToRegistered)->Apply(configure);
BENCHMARK(SessionActivateToFirstConfirmation)->Apply(configure);

}  // namespace
}  // namespace vexo

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    vexo::async::QtScheduler scheduler;
    vexo::testing::KamailioServer kamailio;
    kamailio.start();
    vexo::kamailio = &kamailio;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
