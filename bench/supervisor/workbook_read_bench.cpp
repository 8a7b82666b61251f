// Both workbook readers against openpyxl's read-only mode, each in a child process of its own, on
// customer workbooks of 100,000 and 20,000 rows written by openpyxl and by LibreOffice: wall time and
// the child's peak RSS (getrusage). The 100,000-row case raises maxRows (and the customer reader's
// maxCells) for itself, since the readers refuse more than 20,000 data rows; the 20,000-row case runs
// with the real limits. A 64 MiB bomb shows how fast, and in how little memory, a refusal comes.
// The goals are printed at the end: at least 10 times faster than openpyxl, and no more memory.
// The full customer import (the customer reader and a six-column mapping into a preview) runs on the
// same workbooks beside them. Then the agent export of 20,000 agents: CSV and XLSX, each from the
// projection's preparation to the encoded bytes in a child (time, bytes, peak RSS), and the longest
// slice that the preparation takes on the UI thread, in instructions counted by callgrind.
// With --before=PATH, an earlier build of this benchmark reads the same workbooks in the same run, and
// its figures stand beside ours. Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving
// so that the cases alternate; each figure is the least time (and the most memory) of all the runs.
// workbook_read_callgrind.py counts the same reads' instructions.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "client_supervisor/client_supervisor_outbound_agent_export.h"
#include "client_supervisor/files/archive/testing/test_zip_writer.h"
#include "client_supervisor/files/client_supervisor_xlsx.h"
#include "client_supervisor/outbound_campaigns/files/outbound_customer_import.h"
#include "client_supervisor/outbound_campaigns/files/outbound_customer_workbook.h"
#include "platform/async/fake_scheduler.h"

namespace {

using namespace vexo;

const char *openpyxlReader =
    "import sys, openpyxl\n"
    "book = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
    "rows = list(book.worksheets[0].iter_rows(values_only=True))\n"
    "print(len(rows))\n";

struct Run {
    double seconds;     // wall
    double cpuSeconds;  // user and system, which a loaded machine disturbs less
    double peakMiB;
    int status;
};

// Runs the program to its end and measures it from outside.
Run measure(const std::vector<std::string> &arguments) {
    std::vector<char *> argv;
    for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return {seconds, cpu, double(usage.ru_maxrss) / 1024.0, status};
}

std::string self;
// Case -> its least wall and CPU times and its largest peak RSS over the runs.
std::map<std::string, Run> best;

void record(const std::string &name, const Run &run) {
    auto found = best.find(name);
    if (found == best.end()) {
        best[name] = run;
        return;
    }
    found->second.seconds = std::min(found->second.seconds, run.seconds);
    found->second.cpuSeconds = std::min(found->second.cpuSeconds, run.cpuSeconds);
    found->second.peakMiB = std::max(found->second.peakMiB, run.peakMiB);
}

void benchmarkChild(benchmark::State &state, std::string name, std::vector<std::string> arguments) {
    for (auto _ : state) {
        const Run run = measure(arguments);
        if (run.status != 0) state.SkipWithError("the child failed");
        state.SetIterationTime(run.seconds);
        state.counters["peak_rss_MiB"] = run.peakMiB;
        state.counters["cpu_ms"] = run.cpuSeconds * 1000;
        record(name, run);
    }
}

// The child: one reader through its request's limits, the bytes read from the file.
int readInChild(const std::string &reader, const std::string &path, qint64 maxRows, qint64 maxCells) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return 2;
    const QByteArray bytes = file.readAll();
    try {
        if (reader == "bounded") {
            ClientSupervisorXlsxLimits limits;
            limits.maxRows = maxRows;
            const auto sheet = readClientSupervisorXlsx(bytes, limits);
            std::printf("%lld\n", static_cast<long long>(sheet.rows().size()));
        } else if (reader == "import") {
            ClientSupervisorOutboundFileLimits limits;
            limits.maxRows = maxRows;
            limits.maxCells = maxCells;
            ClientSupervisorOutboundCustomerImportMapping mapping;
            mapping.customerIdColumn = 0;
            mapping.phoneColumn = 1;
            mapping.nameColumn = 2;
            mapping.commentColumn = 3;
            mapping.createdColumn = 4;
            mapping.startedColumn = 5;
            const auto preview = parseOutboundCustomerWorkbook(bytes, mapping, limits);
            std::printf("%lld %lld\n", static_cast<long long>(preview.rows.size()),
                        static_cast<long long>(preview.invalidRowCount));
        } else {
            ClientSupervisorOutboundFileLimits limits;
            limits.maxRows = maxRows;
            limits.maxCells = maxCells;
            const auto sheet = readOutboundCustomerWorkbook(bytes, limits);
            std::printf("%lld\n", static_cast<long long>(sheet.rowCount()));
        }
    } catch (const ClientSupervisorXlsxException &error) {
        std::printf("%s\n", qPrintable(error.toString()));
        return reader == "bounded" && error.kind() == ClientSupervisorXlsxFailureKind::expandedDataTooLarge
                   ? 0
                   : 1;
    } catch (const ClientSupervisorOutboundFileException &error) {
        std::printf("%s\n", qPrintable(error.toString()));
        return error.kind() == ClientSupervisorOutboundFileFailureKind::expandedDataTooLarge ? 0 : 1;
    }
    return 0;
}

struct Agent {
    QString name;
    int calls;
};

QList<Agent> agents(int count) {
    QList<Agent> list;
    for (int i = 0; i < count; ++i)
        list.append({QStringLiteral("Оператор %1, смена \"%2\"").arg(i).arg(i % 3), i});
    return list;
}

ClientSupervisorOutboundAgentExportRow exportRow(const Agent &agent) {
    ClientSupervisorOutboundAgentExportRow row;
    row.displayName = agent.name;
    row.callsSuccessful = agent.calls;
    row.callsCanceled = agent.calls % 7;
    row.callsShort = agent.calls % 5;
    row.callsUnsuccessful = agent.calls % 11;
    row.callsTransferCompleted = agent.calls % 3;
    row.callsTransferAccepted = agent.calls % 2;
    row.durationTotal = std::chrono::seconds(agent.calls * 37);
    row.durationP90 = std::chrono::seconds(agent.calls % 600);
    row.waitingMedian = std::chrono::seconds(agent.calls % 45);
    row.percent = 100.0 * (agent.calls % 97) / 97.0;
    return row;
}

// The preparation on a fake scheduler: each of its turns is one slice of the UI thread.
ClientSupervisorOutboundAgentExportProjection prepare(int count) {
    async::FakeScheduler scheduler;
    auto projection = prepareCampaignAgentExportProjection(agents(count), &exportRow);
    scheduler.runUntilIdle();
    return projection.value();
}

int exportInChild(const std::string &format, int count) {
    const ClientSupervisorOutboundAgentExportProjection projection = prepare(count);
    if (format == "slices") return 0;
    const QByteArray bytes = format == "csv" ? encodeClientSupervisorOutboundAgentsCsv(projection)
                                             : encodeClientSupervisorOutboundAgentsXlsx(projection);
    std::printf("%lld\n", static_cast<long long>(bytes.size()));
    return 0;
}

// Instructions of each slice of the preparation under callgrind, which dumps its counts every time
// the preparation's coroutine gives the thread back; the first dump holds the program's start.
std::vector<long long> sliceInstructions(const QString &folder, int count) {
    const QString prefix = folder + QStringLiteral("/export-slices.callgrind");
    for (const QString &old : QDir(folder).entryList({QStringLiteral("export-slices.callgrind*")})) {
        QFile::remove(folder + u'/' + old);
    }
    QProcess valgrind;
    valgrind.start(
        QStringLiteral("valgrind"),
        {QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=") + prefix,
         QStringLiteral("--dump-after=*mapAgentExportRowsBetweenFrames*"), QString::fromStdString(self),
         QStringLiteral("--export"), QStringLiteral("slices"), QString::number(count)});
    if (!valgrind.waitForFinished(1800000) || valgrind.exitCode() != 0) return {};
    std::vector<std::pair<int, long long>> dumps;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("export-slices.callgrind.*")})) {
        QFile file(folder + u'/' + name);
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("summary:") || line.startsWith("totals:")) {
                dumps.emplace_back(name.section(u'.', -1).toInt(), line.split(' ').value(1).toLongLong());
                break;
            }
        }
    }
    std::sort(dumps.begin(), dumps.end());
    // The last dump holds the projection's building, which a worker does beside the UI thread.
    std::vector<long long> turns;
    for (std::size_t i = 1; i + 1 < dumps.size(); ++i) turns.push_back(dumps[i].second);
    return turns;
}

QByteArray bomb() {
    // 64 MiB and one more byte of zeros that declare 10 bytes, beside a real sheet.
    testing::TestZipEntry entry{"xl/media/bomb.bin", QByteArray(67108864 + 1, '\0')};
    entry.declaredSize = 10;
    return testing::makeTestZip({{"xl/worksheets/sheet1.xml", "<worksheet><sheetData/></worksheet>"}, entry});
}

}  // namespace

int main(int argc, char **argv) {
    self = argv[0];
    std::string before;  // an earlier build, to measure beside this one
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--before=", 0) != 0) continue;
        before = argument.substr(9);
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        break;
    }
    if (argc == 6 && std::string(argv[1]) == "--read") {
        return readInChild(argv[2], argv[3], std::stoll(argv[4]), std::stoll(argv[5]));
    }
    if (argc == 4 && std::string(argv[1]) == "--export") return exportInChild(argv[2], std::stoi(argv[3]));
    const QString folder = QDir::tempPath() + QStringLiteral("/vexo-workbook-bench");
    QDir().mkpath(folder);
    const QString maker = QStringLiteral(VEXO_BENCH_DIR "/make_bench_workbooks.py");
    std::map<int, QStringList> workbooks;
    for (const int rows : {100000, 20000}) {
        QStringList paths{QStringLiteral("%1/customers_%2_openpyxl.xlsx").arg(folder).arg(rows),
                          QStringLiteral("%1/customers_%2_libreoffice.xlsx").arg(folder).arg(rows)};
        if (!QFile::exists(paths[0]) || !QFile::exists(paths[1])) {
            QProcess python;
            python.start(QStringLiteral("/usr/bin/python3"), {maker, folder, QString::number(rows)});
            if (!python.waitForFinished(600000) || python.exitCode() != 0) {
                std::fprintf(stderr, "make_bench_workbooks.py failed: %s\n",
                             python.readAllStandardError().constData());
                return 1;
            }
        }
        workbooks[rows] = paths;
    }
    const QString bombPath = folder + QStringLiteral("/bomb.xlsx");
    {
        QFile file(bombPath);
        if (!file.open(QIODevice::WriteOnly)) return 1;
        file.write(bomb());
    }

    std::vector<std::string> cases;
    for (const auto &[rows, paths] : workbooks) {
        const std::string maxRows = std::to_string(std::max(rows, 20000));
        const std::string maxCells = rows > 20000 ? "1000000" : "500000";
        for (const QString &path : paths) {
            const std::string file = path.toStdString();
            const std::string writer = path.contains("openpyxl") ? "openpyxl" : "libreoffice";
            const std::string label = std::to_string(rows) + "/" + writer;
            for (const std::string reader : {"bounded", "customer", "import"}) {
                const std::string name = label + "/" + reader;
                benchmark::RegisterBenchmark(
                    name.c_str(), benchmarkChild, name,
                    std::vector<std::string>{self, "--read", reader, file, maxRows, maxCells})
                    ->UseManualTime()
                    ->Iterations(3)
                    ->Unit(benchmark::kMillisecond);
                if (before.empty()) continue;
                const std::string earlier = label + "/before_" + reader;
                benchmark::RegisterBenchmark(
                    earlier.c_str(), benchmarkChild, earlier,
                    std::vector<std::string>{before, "--read", reader, file, maxRows, maxCells})
                    ->UseManualTime()
                    ->Iterations(3)
                    ->Unit(benchmark::kMillisecond);
            }
            const std::string name = label + "/openpyxl_read_only";
            benchmark::RegisterBenchmark(
                name.c_str(), benchmarkChild, name,
                std::vector<std::string>{"/usr/bin/python3", "-c", openpyxlReader, file})
                ->UseManualTime()
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
            cases.push_back(label);
        }
    }
    // The least a reading child takes: a workbook of one cell.
    const QString tinyPath = folder + QStringLiteral("/tiny.xlsx");
    {
        QFile file(tinyPath);
        if (!file.open(QIODevice::WriteOnly)) return 1;
        file.write(
            testing::makeTestZip({{"xl/worksheets/sheet1.xml",
                                   "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>h</t></is></c></row>"
                                   "</sheetData></worksheet>"}}));
    }
    benchmark::RegisterBenchmark(
        "baseline/customer", benchmarkChild, std::string("baseline/customer"),
        std::vector<std::string>{self, "--read", "customer", tinyPath.toStdString(), "20000", "500000"})
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    for (const std::string reader : {"bounded", "customer"}) {
        const std::string name = "bomb_64MiB/" + reader;
        benchmark::RegisterBenchmark(
            name.c_str(), benchmarkChild, name,
            std::vector<std::string>{self, "--read", reader, bombPath.toStdString(), "20000", "500000"})
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
    for (const std::string format : {"csv", "xlsx"}) {
        const std::string name = "export_20000/" + format;
        benchmark::RegisterBenchmark(name.c_str(), benchmarkChild, name,
                                     std::vector<std::string>{self, "--export", format, "20000"})
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Times are the least of the runs, memory the most; the speed goal holds on wall and on CPU time.
    std::printf("\n%-28s %9s %9s %9s %11s %9s %9s %8s %8s %8s  %s\n", "case", "ours ms", "cpu ms", "ours MiB",
                "openpyxl ms", "cpu ms", "MiB", "faster", "cpu", "memory", "goals");
    for (const std::string &label : cases) {
        const Run &theirs = best[label + "/openpyxl_read_only"];
        for (const std::string reader : {"bounded", "customer", "import"}) {
            const Run &ours = best[label + "/" + reader];
            const double faster = theirs.seconds / ours.seconds;
            const double cpuFaster = theirs.cpuSeconds / ours.cpuSeconds;
            const double memory = ours.peakMiB / theirs.peakMiB;
            std::printf(
                "%-28s %9.1f %9.1f %9.1f %11.1f %9.1f %9.1f %7.1fx %7.1fx %7.2fx  speed %s, memory %s\n",
                (label + "/" + reader).c_str(), ours.seconds * 1000, ours.cpuSeconds * 1000, ours.peakMiB,
                theirs.seconds * 1000, theirs.cpuSeconds * 1000, theirs.peakMiB, faster, cpuFaster, memory,
                faster >= 10 && cpuFaster >= 10 ? "met" : "MISSED", memory <= 1 ? "met" : "MISSED");
        }
    }
    if (!before.empty()) {
        std::printf("\n%-28s %9s %9s %9s %9s %9s %9s %9s %15s\n", "beside the earlier build", "before ms",
                    "cpu ms", "MiB", "ours ms", "cpu ms", "MiB", "speed-up", "openpyxl/before");
        for (const std::string &label : cases) {
            const Run &theirs = best[label + "/openpyxl_read_only"];
            for (const std::string reader : {"bounded", "customer", "import"}) {
                const Run &ours = best[label + "/" + reader];
                const Run &earlier = best[label + "/before_" + reader];
                std::printf("%-28s %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %8.2fx %14.1fx\n",
                            (label + "/" + reader).c_str(), earlier.seconds * 1000, earlier.cpuSeconds * 1000,
                            earlier.peakMiB, ours.seconds * 1000, ours.cpuSeconds * 1000, ours.peakMiB,
                            earlier.seconds / ours.seconds, theirs.seconds / earlier.seconds);
            }
        }
    }
    const double bombInputMiB = double(QFile(bombPath).size()) / (1 << 20);
    const Run &baseline = best["baseline/customer"];
    std::printf("\n%-28s %9.1f %9.1f %9.1f\n", "baseline (one cell)", baseline.seconds * 1000,
                baseline.cpuSeconds * 1000, baseline.peakMiB);
    for (const std::string reader : {"bounded", "customer"}) {
        const Run &run = best["bomb_64MiB/" + reader];
        std::printf(
            "%-28s %9.1f %9.1f %9.1f  input %.2f MiB, a chunk 0.06 MiB: %.1f MiB above the baseline\n",
            ("bomb_64MiB/" + reader).c_str(), run.seconds * 1000, run.cpuSeconds * 1000, run.peakMiB,
            bombInputMiB, run.peakMiB - baseline.peakMiB);
    }

    const ClientSupervisorOutboundAgentExportProjection projection = prepare(20000);
    std::printf("\n%-28s %9s %9s %9s %12s\n", "export of 20000 agents", "ms", "cpu ms", "MiB", "bytes");
    for (const std::string format : {"csv", "xlsx"}) {
        const Run &run = best["export_20000/" + format];
        const qsizetype bytes = format == "csv" ? encodeClientSupervisorOutboundAgentsCsv(projection).size()
                                                : encodeClientSupervisorOutboundAgentsXlsx(projection).size();
        std::printf("%-28s %9.1f %9.1f %9.1f %12lld\n", ("export_20000/" + format).c_str(),
                    run.seconds * 1000, run.cpuSeconds * 1000, run.peakMiB, static_cast<long long>(bytes));
    }
    const std::vector<long long> turns = sliceInstructions(folder, 20000);
    if (turns.empty()) {
        std::printf("UI thread slices: callgrind did not run\n");
    } else {
        const long long longest = *std::max_element(turns.begin(), turns.end());
        long long total = 0;
        for (const long long turn : turns) total += turn;
        std::printf(
            "UI thread: %zu slices, longest %lld instructions, all slices %lld instructions (callgrind)\n",
            turns.size(), longest, total);
    }
    return 0;
}
