// Our HTTP/2 client beside h2load, against the same loopback node peer in one run: small POSTs at 1
// and 32 concurrent streams (requests per second, p50 and p99 latency), and one 12 MiB response
// over h2c and TLS; the TLS one also in turns with h2load at our windows, round by round on the same
// peer. Needs node and h2load (scripts/install-deps.sh).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "platform/async/qt_scheduler.h"
#include "vexo_api/http2/keep_alive_http2_client.h"

namespace {

using namespace vexo;

constexpr int smallRequests = 10'000;

struct Peer {
    QProcess process;
    int port = 0;
};

QString peerScript() {
    return QStringLiteral(VEXO_SOURCE_DIR "/testing/connect-server/peers/http2_peer.mjs");
}

std::unique_ptr<Peer> startPeer(QStringList arguments) {
    auto peer = std::make_unique<Peer>();
    peer->process.setProcessChannelMode(QProcess::SeparateChannels);
    peer->process.start(QStringLiteral("node"), QStringList{peerScript()} + arguments);
    while (peer->process.waitForReadyRead(10'000)) {
        while (peer->process.canReadLine()) {
            const QByteArray line = peer->process.readLine().trimmed();
            if (line.startsWith("READY ")) {
                peer->port = line.mid(6).toInt();
                return peer;
            }
        }
    }
    qFatal("the HTTP/2 peer did not start");
}

struct Tls {
    QTemporaryDir dir;
    QString cert() const { return dir.filePath(QStringLiteral("cert.pem")); }
    QString key() const { return dir.filePath(QStringLiteral("key.pem")); }
};

std::unique_ptr<Tls> makeCertificate() {
    auto tls = std::make_unique<Tls>();
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                   "-keyout", tls->key(), "-out", tls->cert()});
    openssl.waitForFinished(30'000);
    return tls;
}

// Sleeps in the event loop between events; the timer only bounds a wait whose condition changed
// without an event.
template <class Condition>
void runUntil(Condition condition) {
    QTimer wake;
    wake.start(50);
    while (!condition()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct Figures {
    double requestsPerSecond = 0;
    double p50 = 0;
    double p99 = 0;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// `total` POSTs of "hello", `concurrency` in flight at once, through our client.
Figures ours(api::Http2Client &client, const QUrl &url, int total, int concurrency) {
    int started = 0;
    int finished = 0;
    std::vector<double> latencies;
    latencies.reserve(static_cast<std::size_t>(total));
    std::function<void()> startOne = [&] {
        if (started >= total) return;
        ++started;
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        client.request({.url = url, .headers = {{"content-type", "application/proto"}}, .body = "hello"},
                       {.onEnd = [&, timer](const api::Http2StreamEnd &end) {
                           if (end.kind != api::Http2StreamEndKind::completed) qFatal("stream failed");
                           latencies.push_back(static_cast<double>(timer->nsecsElapsed()) / 1e3);
                           ++finished;
                           startOne();
                       }});
    };
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < concurrency; ++i) startOne();
    runUntil([&] { return finished == total; });
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    return {total / seconds, percentile(latencies, 0.5), percentile(latencies, 0.99)};
}

Figures h2load(int port, int total, int concurrency) {
    QTemporaryDir dir;
    QFile body(dir.filePath(QStringLiteral("body")));
    body.open(QIODevice::WriteOnly);
    body.write("hello");
    body.close();
    const QString log = dir.filePath(QStringLiteral("log"));
    QProcess process;
    process.start(QStringLiteral("h2load"),
                  {"-n", QString::number(total), "-c", "1", "-m", QString::number(concurrency), "-d",
                   body.fileName(), "--log-file", log, "-H", "content-type: application/proto",
                   QStringLiteral("http://127.0.0.1:%1/svc/M").arg(port)});
    process.waitForFinished(120'000);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const auto match = QRegularExpression(QStringLiteral("finished in [^,]+, ([0-9.]+) req/s")).match(out);
    Figures figures;
    figures.requestsPerSecond = match.captured(1).toDouble();
    QFile file(log);
    file.open(QIODevice::ReadOnly);
    std::vector<double> latencies;
    while (!file.atEnd()) {
        const QList<QByteArray> columns = file.readLine().trimmed().split('\t');
        if (columns.size() >= 3) latencies.push_back(columns[2].toDouble());
    }
    figures.p50 = percentile(latencies, 0.5);
    figures.p99 = percentile(latencies, 0.99);
    return figures;
}

struct World {
    World() : peer(startPeer({"--mode", "echo"})) {
        tls = makeCertificate();
        tlsPeer = startPeer({"--mode", "echo", "--tls", tls->cert(), tls->key()});
    }
    async::QtScheduler scheduler;
    std::unique_ptr<Peer> peer;
    std::unique_ptr<Tls> tls;
    std::unique_ptr<Peer> tlsPeer;
};
World *world = nullptr;

void report(benchmark::State &state, const Figures &f) {
    state.counters["req_per_s"] = f.requestsPerSecond;
    state.counters["p50_us"] = f.p50;
    state.counters["p99_us"] = f.p99;
}

void BM_SmallPostsOurs(benchmark::State &state) {
    auto client = api::createKeepAliveHttp2Client(world->scheduler);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/svc/M").arg(world->peer->port));
    Figures figures;
    for (auto _ : state) figures = ours(client, url, smallRequests, static_cast<int>(state.range(0)));
    report(state, figures);
}
BENCHMARK(BM_SmallPostsOurs)->Arg(1)->Arg(32)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SmallPostsH2load(benchmark::State &state) {
    Figures figures;
    for (auto _ : state) figures = h2load(world->peer->port, smallRequests, static_cast<int>(state.range(0)));
    report(state, figures);
}
BENCHMARK(BM_SmallPostsH2load)->Arg(1)->Arg(32)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int largeBytes = 12 << 20;

// One 12 MiB answer, read whole on the client's connection.
void fetchLarge(api::Http2Client &client, const QUrl &url) {
    qsizetype received = 0;
    bool done = false;
    client.request({.url = url, .body = "x"},
                   {.onData = [&](QByteArrayView chunk) { received += chunk.size(); },
                    .onEnd =
                        [&](const api::Http2StreamEnd &end) {
                            if (end.kind != api::Http2StreamEndKind::completed)
                                qFatal("%s", qPrintable(end.text()));
                            done = true;
                        }});
    runUntil([&] { return done; });
    if (received != largeBytes) qFatal("short body");
}

void BM_LargeResponse(benchmark::State &state) {
    const bool tls = state.range(0) == 1;
    api::KeepAliveHttp2Options options;
    if (tls) options.extraCaCertificates = QSslCertificate::fromPath(world->tls->cert());
    auto client = api::createKeepAliveHttp2Client(world->scheduler, options);
    const QUrl url(QStringLiteral("%1://127.0.0.1:%2/big/%3")
                       .arg(tls ? "https" : "http")
                       .arg(tls ? world->tlsPeer->port : world->peer->port)
                       .arg(largeBytes));
    for (auto _ : state) fetchLarge(client, url);
    state.SetBytesProcessed(state.iterations() * largeBytes);
}
BENCHMARK(BM_LargeResponse)->ArgName("tls")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU time of this process, or of its waited-for children, in microseconds.
double cpuMicros(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto micros = [](const timeval &t) { return t.tv_sec * 1e6 + t.tv_usec; };
    return micros(usage.ru_stime) + micros(usage.ru_utime);
}

double median(std::vector<double> values) {
    return percentile(std::move(values), 0.5);
}

constexpr int largePerRound = 5;

// One 12 MiB answer after another on one kept connection: the mean time of a response (ms) and our
// CPU per response (ms).
std::pair<double, double> oursLarge(api::Http2Client &client, const QUrl &url) {
    const double cpuBefore = cpuMicros(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < largePerRound; ++i) fetchLarge(client, url);
    return {static_cast<double>(wall.nsecsElapsed()) / 1e6 / largePerRound,
            (cpuMicros(RUSAGE_SELF) - cpuBefore) / 1e3 / largePerRound};
}

// The same answers through h2load with our windows (4 MiB a stream, 64 MiB the connection), one
// after another on one connection: its mean "time for request" (ms), which leaves out its start and
// its handshake, and its CPU per response (ms), which does not.
std::pair<double, double> h2loadLarge(const QString &program, const QUrl &url) {
    const double cpuBefore = cpuMicros(RUSAGE_CHILDREN);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {"-n", QString::number(largePerRound), "-c", "1", "-m", "1", "-w", "22", "-W",
                            "26", url.toString()});
    process.waitForFinished(120'000);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const auto status = QRegularExpression(QStringLiteral(R"(status codes: (\d+) 2xx)")).match(out);
    const auto mean =
        QRegularExpression(QStringLiteral(R"(time for request:\s+\S+\s+\S+\s+([0-9.]+)(us|ms|s))"))
            .match(out);
    if (status.captured(1).toInt() != largePerRound || !mean.hasMatch())
        qFatal("h2load failed:\n%s", qPrintable(out));
    const double scale = mean.captured(2) == QLatin1String("us")  ? 1e-3
                         : mean.captured(2) == QLatin1String("s") ? 1e3
                                                                  : 1;
    return {mean.captured(1).toDouble() * scale,
            (cpuMicros(RUSAGE_CHILDREN) - cpuBefore) / 1e3 / largePerRound};
}

// 12 MiB over TLS, ours and h2load in turns on the same peer: the medians of each round's mean time
// and of its ratio (ours / h2load). VEXO_BENCH_ROUNDS sets the number of rounds (10).
void BM_LargeResponseTlsAlternating(benchmark::State &state) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("h2load"));
    if (program.isEmpty()) {
        state.SkipWithError("h2load is not installed (apt package nghttp2-client)");
        return;
    }
    const int asked = qEnvironmentVariableIntValue("VEXO_BENCH_ROUNDS");
    const int rounds = asked > 0 ? asked : 10;
    api::KeepAliveHttp2Options options;
    options.extraCaCertificates = QSslCertificate::fromPath(world->tls->cert());
    auto client = api::createKeepAliveHttp2Client(world->scheduler, options);
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/big/%2").arg(world->tlsPeer->port).arg(largeBytes));
    oursLarge(client, url);  // the connection and its handshake, as h2load's figure leaves them out
    std::vector<double> ours, peer, ratios, cpuOurs, cpuPeer;
    for (auto _ : state) {
        for (int i = 0; i < rounds; ++i) {
            const auto mine = oursLarge(client, url);
            const auto theirs = h2loadLarge(program, url);
            ours.push_back(mine.first);
            peer.push_back(theirs.first);
            ratios.push_back(mine.first / theirs.first);
            cpuOurs.push_back(mine.second);
            cpuPeer.push_back(theirs.second);
        }
    }
    state.counters["ours_ms"] = median(ours);
    state.counters["h2load_ms"] = median(peer);
    state.counters["ratio_p50"] = median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["ours_cpu_ms"] = median(cpuOurs);
    state.counters["h2load_cpu_ms_with_start"] = median(cpuPeer);
}
BENCHMARK(BM_LargeResponseTlsAlternating)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    World w;
    world = &w;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world = nullptr;
    return 0;
}
