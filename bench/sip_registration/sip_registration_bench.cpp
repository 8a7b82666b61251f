// How long a registration session takes from start() to `registered` at a loopback Kamailio (connect,
// the challenged REGISTER and its Digest answer), next to a bare connect and to two OPTIONS round
// trips on one open connection. Each repetition is one run; read the medians. The `wss_system_store`
// runs trust the system's CA bundle with Kamailio's certificate added, as a real trust store is:
// what a wss connection costs when the store has some hundred certificates to parse. Each repetition
// is a new worker (loop and connector); the `_again` runs measure a worker's second connection,
// after one that was not timed, as a worker that re-registers or reconnects makes it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>

#include "testing/kamailio/kamailio_server.h"
#include "vexo_calling/contracts/calling_id_generator.h"
#include "vexo_calling/sip_engine/auth/digest_authorization_strategy.h"
#include "vexo_calling/sip_engine/registration/session.h"
#include "vexo_calling/sip_engine/registration/tests/test_support.h"
#include "vexo_calling/sip_engine/transport/beast/tests/worker_loop.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

testing::KamailioServer *kamailio = nullptr;

const TextMap sipSubprotocol{{"Sec-WebSocket-Protocol", "sip"}};

using Loop = testing::SipWorkerLoop;

QString kamailioTrust;  // Kamailio's certificate alone
QString systemTrust;    // the system's CA bundle and Kamailio's certificate

// The trust of one run; the loop puts SSL_CERT_FILE back when it ends.
void trustFor(Loop &loop, bool systemStore) {
    loop.trust(systemStore ? systemTrust : kamailioTrust);
}

QString uriFor(bool secure) {
    return secure ? kamailio->wssUri() : kamailio->wsUri();
}

std::unique_ptr<SipRegistrationSession> newSession(Loop &loop, bool secure) {
    auto settings = testing::exampleRegistrationSettings();
    settings.transport = secure ? QStringLiteral("WSS") : QStringLiteral("WS");
    settings.webSocketHeaders = sipSubprotocol;
    return std::make_unique<SipRegistrationSession>(
        loop.transport(), loop.calling, RandomBranchGenerator(),
        std::make_unique<SipDigestAuthorizationStrategy>(
            "alice", testing::KamailioServer::user("alice").password, std::nullopt),
        testing::registrationIdentityFor("alice", testing::KamailioServer::domain(), settings.transport),
        SipRegistrationSettings(settings));
}

// One connection of this worker before the timed ones.
void connectOnce(Loop &loop, bool secure) {
    auto transport = loop.transport();
    auto connected = transport->connect(uriFor(secure), false, 5s, sipSubprotocol, {});
    loop.runUntil([&] { return connected.isCompleted(); });
    auto disposed = transport->dispose();
    loop.runUntil([&] { return disposed.isCompleted(); });
}

void StartToRegistered(benchmark::State &state, bool secure, bool systemStore = false, bool again = false) {
    Loop loop;
    trustFor(loop, systemStore);
    if (again) connectOnce(loop, secure);
    for (auto _ : state) {
        auto session = newSession(loop, secure);
        const auto begin = Clock::now();
        auto started = session->start(uriFor(secure));
        loop.runUntil([&] { return started.isCompleted(); });
        const auto end = Clock::now();
        if (!started.hasValue())
            state.SkipWithError(async::errorText(started.error().exception).toStdString().c_str());
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        auto disposed = session->dispose();
        loop.runUntil([&] { return disposed.isCompleted(); });
    }
}

void BareConnect(benchmark::State &state, bool secure, bool systemStore = false, bool again = false) {
    Loop loop;
    trustFor(loop, systemStore);
    if (again) connectOnce(loop, secure);
    for (auto _ : state) {
        auto transport = loop.transport();
        const auto begin = Clock::now();
        auto connected = transport->connect(uriFor(secure), false, 5s, sipSubprotocol, {});
        loop.runUntil([&] { return connected.isCompleted(); });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        if (!connected.hasValue()) state.SkipWithError("connect failed");
        auto disposed = transport->dispose();
        loop.runUntil([&] { return disposed.isCompleted(); });
    }
}

QByteArray options(int sequence, bool secure) {
    return QStringLiteral(
               "OPTIONS sip:127.0.0.1 SIP/2.0\r\n"
               "Via: SIP/2.0/%1 bench.invalid;branch=z9hG4bK%2\r\n"
               "Max-Forwards: 70\r\n"
               "From: <sip:alice@127.0.0.1>;tag=b1\r\n"
               "To: <sip:127.0.0.1>\r\n"
               "Call-ID: bench-%2\r\n"
               "CSeq: %3 OPTIONS\r\n"
               "Content-Length: 0\r\n\r\n")
        .arg(secure ? "WSS" : "WS", secureRandomHex(12))
        .arg(sequence)
        .toUtf8();
}

void TwoRoundTrips(benchmark::State &state, bool secure) {
    Loop loop;
    trustFor(loop, false);
    for (auto _ : state) {
        auto transport = loop.transport();
        int answers = 0;
        auto subscription = transport->events().listen([&](const SipTransportEvent &event) {
            if (std::holds_alternative<SipTransportDataEvent>(event)) ++answers;
        });
        auto connected = transport->connect(uriFor(secure), false, 5s, sipSubprotocol, {});
        loop.runUntil([&] { return connected.isCompleted(); });
        const auto begin = Clock::now();
        for (int trip = 1; trip <= 2; ++trip) {
            transport->send(options(trip, secure)).ignore();
            loop.runUntil([&] { return answers >= trip; });
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        if (answers < 2) state.SkipWithError("no answer");
        auto disposed = transport->dispose();
        loop.runUntil([&] { return disposed.isCompleted(); });
    }
}

void configure(benchmark::internal::Benchmark *benchmark) {
    benchmark->Iterations(1)->Repetitions(20)->UseManualTime()->ReportAggregatesOnly(true)->Unit(
        benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(StartToRegistered, ws, false)->Apply(configure);
BENCHMARK_CAPTURE(StartToRegistered, wss, true)->Apply(configure);
BENCHMARK_CAPTURE(StartToRegistered, wss_system_store, true, true)->Apply(configure);
BENCHMARK_CAPTURE(StartToRegistered, wss_system_store_again, true, true, true)->Apply(configure);
BENCHMARK_CAPTURE(BareConnect, ws, false)->Apply(configure);
BENCHMARK_CAPTURE(BareConnect, wss, true)->Apply(configure);
BENCHMARK_CAPTURE(BareConnect, wss_system_store, true, true)->Apply(configure);
BENCHMARK_CAPTURE(BareConnect, wss_system_store_again, true, true, true)->Apply(configure);
BENCHMARK_CAPTURE(TwoRoundTrips, ws, false)->Apply(configure);
BENCHMARK_CAPTURE(TwoRoundTrips, wss, true)->Apply(configure);

}  // namespace
}  // namespace vexo

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    vexo::testing::KamailioServer kamailio;
    kamailio.start();
    vexo::kamailio = &kamailio;
    QTemporaryDir folder;
    vexo::kamailioTrust = kamailio.certificateFile();
    vexo::systemTrust = folder.filePath("system-and-kamailio.pem");
    QFile bundle(vexo::systemTrust);
    bundle.open(QIODevice::WriteOnly);
    for (const QString &part : {QStringLiteral("/etc/ssl/certs/ca-certificates.crt"), vexo::kamailioTrust}) {
        QFile file(part);
        if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(part));
        bundle.write(file.readAll());
        bundle.write("\n");
    }
    bundle.close();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
