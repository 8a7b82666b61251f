// What heavy SIP trace traffic costs the calling diagnostics: 10,000 frames of about 2 KB, one per
// millisecond of virtual time, through the controller and the log store together, as the session
// host feeds them. The store writes to a sink, so the figure is the encoding and redaction of each
// line plus the queueing; "publications" counts the snapshots the controller handed out.

#include <benchmark/benchmark.h>

#include "platform/async/fake_scheduler.h"
#include "vexo_calling_diagnostics/core/calling_diagnostic_file_record.h"
#include "vexo_calling_diagnostics/core/vexo_calling_diagnostics_controller.h"
#include "vexo_calling_diagnostics/core/vexo_calling_file_diagnostics_store.h"

namespace {

using namespace vexo;
using namespace std::chrono_literals;

constexpr int frameCount = 10'000;

class SinkLogFile final : public CallingLogFile {
public:
    void append(const QByteArray &line) override { bytes += line.size(); }
    qint64 bytes = 0;
};

// An INVITE with an Authorization line and an audio SDP, padded with Via lines to about 2 KB.
CallingDiagnostic frame(const DateTime &at, int n) {
    QString text =
        QStringLiteral(
            "INVITE sip:7001@pbx.example SIP/2.0\r\n"
            "Authorization: Digest username=\"7002\", realm=\"pbx\", nonce=\"abc%1\", response=\"0123\"\r\n"
            "Call-ID: call-%1\r\nCSeq: %1 INVITE\r\nContent-Type: application/sdp\r\n")
            .arg(n);
    while (text.size() < 1600)
        text += QStringLiteral("Via: SIP/2.0/WSS relay.example;branch=z9hG4bK%1\r\n").arg(n);
    text += QStringLiteral(
        "\r\nv=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111 0\r\n"
        "a=rtpmap:111 opus/48000/2\r\na=rtpmap:0 PCMU/8000\r\na=sendrecv\r\na=setup:actpass\r\n"
        "a=candidate:1 1 udp 2122260223 10.0.0.1 50000 typ host\r\n");
    return CallingDiagnostic{
        .occurredAt = at,
        .severity = CallingDiagnosticSeverity::trace,
        .category = CallingDiagnosticCategory::sip,
        .message = QStringLiteral("OUTGOING INVITE sip:7001@pbx.example SIP/2.0\n") + text};
}

void ControllerAndStore(benchmark::State &state) {
    async::FakeScheduler scheduler;
    std::vector<CallingDiagnostic> frames;
    for (int n = 0; n < frameCount; ++n) frames.push_back(frame(scheduler.now(), n));
    std::int64_t publications = 0;
    for (auto _ : state) {
        VexoCallingDiagnosticsController controller(scheduler);
        auto sink = std::make_shared<SinkLogFile>();
        VexoCallingFileDiagnosticsStore store(sink);
        auto subscription = controller.snapshots().listen([&](const auto &) { ++publications; });
        for (const auto &diagnostic : frames) {
            controller.add(diagnostic);
            store.add(diagnostic);
            scheduler.advance(1ms);
        }
        auto disposed = store.dispose();
        scheduler.runUntilIdle();
        benchmark::DoNotOptimize(sink->bytes);
    }
    state.counters["publications"] =
        benchmark::Counter(static_cast<double>(publications) / static_cast<double>(state.iterations()));
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(frameCount) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ControllerAndStore)->Unit(benchmark::kMillisecond);

// The part of each line that is the store's own work: the record with its redacted texts, encoded.
void EncodeAndRedactOneLine(benchmark::State &state) {
    const auto diagnostic = frame(DateTime::utc(2026, 1, 1), 1);
    for (auto _ : state) benchmark::DoNotOptimize(toFileRecord(diagnostic).dump());
}
BENCHMARK(EncodeAndRedactOneLine)->Unit(benchmark::kMicrosecond);

// The floor: the same text encoded without redaction.
void EncodeOneLineWithoutRedaction(benchmark::State &state) {
    const auto diagnostic = frame(DateTime::utc(2026, 1, 1), 1);
    for (auto _ : state) {
        nlohmann::ordered_json record;
        record["message"] = diagnostic.message.toStdString();
        benchmark::DoNotOptimize(record.dump());
    }
}
BENCHMARK(EncodeOneLineWithoutRedaction)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
