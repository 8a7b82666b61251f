// Our Connect client beside connect-node's own and beside h2load (nghttp2's load tool: the same
// POSTs as plain HTTP/2, the bound of what the server gives), against one call-centre test server
// in one run: unary calls with a small and a 1 MiB answer at concurrency 1 and 16 (calls/s, p50),
// and a LogCalls2 stream of 5,000 records in five batches (time to the last). The figure to read
// is the ratio of ours to h2load's in the same run. The server is the bottleneck of the 1 MiB calls on
// 16 streams (node encodes every answer anew), so `BM_Large16Alternating` runs ours and h2load in
// turns, round by round on the same server process, and gives each round's ratio of calls/s and of
// the client's own CPU time per call (ours: this process; h2load: its process, from its rusage).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>
#include <variant>

#include "platform/async/qt_scheduler.h"
#include "testing/connect-server/connect_test_server.h"
#include "vexo_api/connect/connect_services.h"

namespace {

using namespace vexo;
using Json = vexo::testing::ConnectTestServer::Json;

constexpr const char *smallPath = "/vexo.v1alpha6.OperatorService/GetInfo";
constexpr const char *largePath = "/vexo.v1alpha6.AudioService/GenerateToken";

struct World {
    async::QtScheduler scheduler;
    vexo::testing::ConnectTestServer server;
    std::shared_ptr<api::ConnectTransport> transport;
};
World *world = nullptr;

// Sleeps in the event loop between events; the timer only bounds a wait whose condition changed
// without an event.
void runUntil(const std::function<bool()> &condition) {
    QTimer wake;
    wake.start(50);
    while (!condition()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// CPU time of this process, or of its waited-for children, in microseconds: the kernel's share
// alone, or user and kernel together.
double cpuMicros(int who, bool kernelOnly = false) {
    rusage usage{};
    getrusage(who, &usage);
    const auto micros = [](const timeval &t) { return t.tv_sec * 1e6 + t.tv_usec; };
    return micros(usage.ru_stime) + (kernelOnly ? 0 : micros(usage.ru_utime));
}

// Minor page faults of this process or of its waited-for children: pages the kernel had to give
// (and clear) on first touch.
double pageFaults(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_minflt);
}

double percentile50(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[(values.size() - 1) / 2];
}

QJsonObject connectNode(const QStringList &arguments) {
    QProcess node;
    node.start(
        vexo::testing::ConnectTestServer::nodeProgram(),
        QStringList{vexo::testing::ConnectTestServer::scriptDirectory() + "/bench_client.mjs", "--gen",
                    vexo::testing::ConnectTestServer::generatedDirectory(), world->server.h2cBaseUrl()} +
            arguments);
    node.waitForFinished(300'000);
    return QJsonDocument::fromJson(node.readAllStandardOutput().trimmed()).object();
}

// The request both clients send: one unknown field (15, varint 0), which the server skips. h2load
// cannot send an empty body from a file.
const QByteArray requestMessage("\x78\x00", 2);

int callsFor(bool large) {
    return large ? 300 : 3000;
}

struct Round {
    double callsPerSecond = 0;
    double cpuMicrosPerCall = 0;
    double kernelMicrosPerCall = 0;
    double faultsPerCall = 0;
    std::vector<double> latencies{};
};

Round oursRound(bool large, int concurrency) {
    const int total = callsFor(large);
    Round round;
    int started = 0, finished = 0;
    std::function<void()> startOne = [&] {
        if (started >= total) return;
        ++started;
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        world->transport->unary(large ? largePath : smallPath, requestMessage)
            .then([&, timer](const QByteArray &) {
                round.latencies.push_back(static_cast<double>(timer->nsecsElapsed()) / 1e3);
                ++finished;
                startOne();
            })
            .catchError([](const std::exception_ptr &error) {
                qFatal("call failed: %s", qPrintable(async::errorText(error)));
            })
            .ignore();
    };
    const double cpuBefore = cpuMicros(RUSAGE_SELF);
    const double kernelBefore = cpuMicros(RUSAGE_SELF, true);
    const double faultsBefore = pageFaults(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < concurrency; ++i) startOne();
    runUntil([&] { return finished == total; });
    round.callsPerSecond = total / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
    round.cpuMicrosPerCall = (cpuMicros(RUSAGE_SELF) - cpuBefore) / total;
    round.kernelMicrosPerCall = (cpuMicros(RUSAGE_SELF, true) - kernelBefore) / total;
    round.faultsPerCall = (pageFaults(RUSAGE_SELF) - faultsBefore) / total;
    return round;
}

void BM_UnaryOurs(benchmark::State &state) {
    const bool large = state.range(0) == 1;
    const int concurrency = static_cast<int>(state.range(1));
    Round round;
    for (auto _ : state) round = oursRound(large, concurrency);
    state.counters["calls_per_s"] = round.callsPerSecond;
    state.counters["p50_us"] = percentile50(round.latencies);
    state.counters["cpu_us_per_call"] = round.cpuMicrosPerCall;
}
BENCHMARK(BM_UnaryOurs)
    ->ArgNames({"mib", "streams"})
    ->ArgsProduct({{0, 1}, {1, 16}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_UnaryConnectNode(benchmark::State &state) {
    const bool large = state.range(0) == 1;
    QJsonObject figures;
    for (auto _ : state) {
        figures = connectNode({"unary", large ? largePath : smallPath, QString::number(callsFor(large)),
                               QString::number(state.range(1))});
    }
    state.counters["calls_per_s"] = figures.value("callsPerSecond").toDouble();
    state.counters["p50_us"] = figures.value("p50").toDouble();
}
BENCHMARK(BM_UnaryConnectNode)
    ->ArgNames({"mib", "streams"})
    ->ArgsProduct({{0, 1}, {1, 16}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

struct H2loadRound {
    double callsPerSecond = 0;
    double meanUs = 0;
    double bodyBytes = 0;
    double cpuMicrosPerCall = 0;
    double kernelMicrosPerCall = 0;
    double faultsPerCall = 0;
};

// h2load sends the same Connect unary POST on one connection, `streams` at once: the round's
// figures, or the error text.
std::variant<H2loadRound, QString> h2loadRound(const QString &program, const QString &bodyFile, bool large,
                                               int streams) {
    const double cpuBefore = cpuMicros(RUSAGE_CHILDREN);
    const double kernelBefore = cpuMicros(RUSAGE_CHILDREN, true);
    const double faultsBefore = pageFaults(RUSAGE_CHILDREN);
    QProcess h2load;
    h2load.setProcessChannelMode(QProcess::MergedChannels);
    h2load.start(program,
                 {"-n", QString::number(callsFor(large)), "-c", "1", "-m", QString::number(streams), "-d",
                  bodyFile, "-H", "content-type: application/proto", "-H", "connect-protocol-version: 1",
                  world->server.h2cBaseUrl() + QLatin1String(large ? largePath : smallPath)});
    h2load.waitForFinished(300'000);
    H2loadRound round;
    round.cpuMicrosPerCall = (cpuMicros(RUSAGE_CHILDREN) - cpuBefore) / callsFor(large);
    round.kernelMicrosPerCall = (cpuMicros(RUSAGE_CHILDREN, true) - kernelBefore) / callsFor(large);
    round.faultsPerCall = (pageFaults(RUSAGE_CHILDREN) - faultsBefore) / callsFor(large);
    const QString out = QString::fromLocal8Bit(h2load.readAllStandardOutput());
    // "finished in 1.02s, 294.12 req/s, 294.44MB/s" and "time for request: min max mean sd"
    const auto rate = QRegularExpression(QStringLiteral(R"(finished in [^,]+, ([0-9.]+) req/s)")).match(out);
    const auto status = QRegularExpression(QStringLiteral(R"(status codes: (\d+) 2xx)")).match(out);
    if (!rate.hasMatch() || status.captured(1).toInt() != callsFor(large))
        return "h2load did not finish every call:\n" + out;
    round.callsPerSecond = rate.captured(1).toDouble();
    // "traffic: 300.12MB (314700000) total, 4.02KB (4116) headers (space savings ...), 300.00MB
    // (314572800) data"
    const auto data = QRegularExpression(QStringLiteral(R"(\((\d+)\) data)")).match(out);
    if (data.hasMatch()) round.bodyBytes = data.captured(1).toDouble();
    const auto mean =
        QRegularExpression(QStringLiteral(R"(time for request:\s+\S+\s+\S+\s+([0-9.]+)(us|ms))")).match(out);
    if (mean.hasMatch())
        round.meanUs = mean.captured(1).toDouble() * (mean.captured(2) == QLatin1String("ms") ? 1000 : 1);
    return round;
}

// The request body as a file, for h2load.
struct BodyFile {
    BodyFile() {
        file.open();
        file.write(requestMessage);
        file.flush();
    }
    QTemporaryFile file;
};

void BM_UnaryH2load(benchmark::State &state) {
    const bool large = state.range(0) == 1;
    const int streams = static_cast<int>(state.range(1));
    const QString program = QStandardPaths::findExecutable(QStringLiteral("h2load"));
    if (program.isEmpty()) {
        state.SkipWithError("h2load is not installed (apt package nghttp2-client)");
        return;
    }
    BodyFile body;
    H2loadRound round;
    for (auto _ : state) {
        auto result = h2loadRound(program, body.file.fileName(), large, streams);
        if (auto *error = std::get_if<QString>(&result)) {
            state.SkipWithError(error->toStdString().c_str());
            return;
        }
        round = std::get<H2loadRound>(result);
    }
    state.counters["calls_per_s"] = round.callsPerSecond;
    state.counters["mean_us"] = round.meanUs;
    state.counters["body_bytes_per_call"] = round.bodyBytes / callsFor(large);
    state.counters["cpu_us_per_call"] = round.cpuMicrosPerCall;
}
BENCHMARK(BM_UnaryH2load)
    ->ArgNames({"mib", "streams"})
    ->ArgsProduct({{0, 1}, {1, 16}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// 1 MiB answers on 16 streams, ours and h2load in turns on the same server: the medians of each
// round's ratios (ours / h2load) of calls/s and of the client's CPU per call. VEXO_BENCH_ROUNDS sets
// the number of rounds (10). The kernel's share of each client's CPU and its page faults per call are given
// too.
void BM_Large16Alternating(benchmark::State &state) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("h2load"));
    if (program.isEmpty()) {
        state.SkipWithError("h2load is not installed (apt package nghttp2-client)");
        return;
    }
    const int asked = qEnvironmentVariableIntValue("VEXO_BENCH_ROUNDS");
    const int rounds = asked > 0 ? asked : 10;
    BodyFile body;
    std::vector<double> ours, peer, rateRatios, cpuOurs, cpuPeer, cpuRatios, kernelOurs, kernelPeer,
        faultsOurs, faultsPeer;
    for (auto _ : state) {
        for (int i = 0; i < rounds; ++i) {
            const Round mine = oursRound(true, 16);
            auto result = h2loadRound(program, body.file.fileName(), true, 16);
            if (auto *error = std::get_if<QString>(&result)) {
                state.SkipWithError(error->toStdString().c_str());
                return;
            }
            const H2loadRound theirs = std::get<H2loadRound>(result);
            ours.push_back(mine.callsPerSecond);
            peer.push_back(theirs.callsPerSecond);
            rateRatios.push_back(mine.callsPerSecond / theirs.callsPerSecond);
            cpuOurs.push_back(mine.cpuMicrosPerCall);
            cpuPeer.push_back(theirs.cpuMicrosPerCall);
            cpuRatios.push_back(mine.cpuMicrosPerCall / theirs.cpuMicrosPerCall);
            kernelOurs.push_back(mine.kernelMicrosPerCall);
            kernelPeer.push_back(theirs.kernelMicrosPerCall);
            faultsOurs.push_back(mine.faultsPerCall);
            faultsPeer.push_back(theirs.faultsPerCall);
        }
    }
    state.counters["ours_calls_per_s"] = percentile50(ours);
    state.counters["h2load_calls_per_s"] = percentile50(peer);
    state.counters["rate_ratio_p50"] = percentile50(rateRatios);
    state.counters["rate_ratio_min"] = *std::min_element(rateRatios.begin(), rateRatios.end());
    state.counters["rate_ratio_max"] = *std::max_element(rateRatios.begin(), rateRatios.end());
    state.counters["ours_cpu_us_per_call"] = percentile50(cpuOurs);
    state.counters["h2load_cpu_us_per_call"] = percentile50(cpuPeer);
    state.counters["cpu_ratio_p50"] = percentile50(cpuRatios);
    state.counters["ours_kernel_us_per_call"] = percentile50(kernelOurs);
    state.counters["h2load_kernel_us_per_call"] = percentile50(kernelPeer);
    state.counters["ours_page_faults_per_call"] = percentile50(faultsOurs);
    state.counters["h2load_page_faults_per_call"] = percentile50(faultsPeer);
}
BENCHMARK(BM_Large16Alternating)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LogCalls2Ours(benchmark::State &state) {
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
}
BENCHMARK(BM_LogCalls2Ours)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LogCalls2ConnectNode(benchmark::State &state) {
    QJsonObject figures;
    for (auto _ : state) figures = connectNode({"stream"});
    state.counters["to_last_ms"] = figures.value("millis").toDouble();
}
BENCHMARK(BM_LogCalls2ConnectNode)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    World w;
    world = &w;
    w.server.start();
    Json batch = Json::array();
    for (int i = 0; i < 1000; ++i) batch.push_back({{"userId", "user-" + std::to_string(i)}});
    Json stream = Json::array();
    for (int i = 0; i < 5; ++i) stream.push_back({{"message", {{"calls", batch}}}});
    w.server.setScenario({
        {smallPath,
         Json::array({{{"response", {{"name", "Анна"}, {"extension", "101"}}}, {"repeat", true}}})},
        {largePath, Json::array({{{"response", {{"token", std::string(1 << 20, 't')}}}, {"repeat", true}}})},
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
