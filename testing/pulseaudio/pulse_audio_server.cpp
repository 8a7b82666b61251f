#include "testing/pulseaudio/pulse_audio_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <utility>

#include "testing/process/child_process.h"

namespace vexo::testing {

namespace {

using namespace std::chrono_literals;

constexpr int windowSamples = PulseAudioServer::sampleRate / 100;  // 10 ms
constexpr int blockSamples = PulseAudioServer::sampleRate / 50;    // 20 ms
// The share of a block's energy that its tone must hold: a pure sine holds nearly all of it, a
// codec's rendering of one more than 0.9, noise or a chord far less.
constexpr double toneEnergyShare = 0.6;

void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        throw std::runtime_error(("Cannot write " + path).toStdString());
    }
}

[[noreturn]] void fail(const QString &what, const ChildProcess &process) {
    throw std::runtime_error((what + QStringLiteral(":\n") + process.log().right(4000)).toStdString());
}

}  // namespace

struct PulseAudioServer::Impl {
    QTemporaryDir folder;
    ChildProcess daemon;
    ChildProcess keepAlive;
    std::map<QString, std::pair<AudioClientDevices, std::vector<std::unique_ptr<ChildProcess>>>> clients;

    bool commandLine = false;  // the daemon's command line socket is loaded

    QString path(const QString &name) const { return folder.filePath(name); }
};

namespace {

// A silent stream into `sink`: without one, the monitor of an idle null sink delivers nothing and
// then drops the start of each sound.
void keepRunning(ChildProcess &process, const PulseAudioServer &server, const QString &sink,
                 const QString &logFile) {
    ChildProcess::Options options;
    options.logFile = logFile;
    options.environment = server.clientEnvironment();
    process.start(findProgram("pacat"),
                  {"--playback", "--raw", "--format=s16le",
                   QStringLiteral("--rate=%1").arg(PulseAudioServer::sampleRate), "--channels=1",
                   "--latency-msec=20", "--device=" + sink, "--stream-name=keep-alive", "/dev/zero"},
                  options);
}

// What pactl printed; std::runtime_error when it failed.
QString pactl(const PulseAudioServer &server, const QStringList &arguments) {
    QProcess process;
    process.setProcessEnvironment(server.clientEnvironment());
    process.start(findProgram("pactl"), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        throw std::runtime_error(
            ("pactl " + arguments.join(' ') + " failed: " + QString::fromUtf8(process.readAllStandardError()))
                .toStdString());
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Sends one command to the daemon's command line socket and returns what it answered before it
// fell quiet (a command that succeeds answers nothing but the prompt).
QByteArray commandLine(const QString &socketPath, const QByteArray &command) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("No socket for the daemon's command line.");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = socketPath.toLocal8Bit();
    if (static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
        ::close(fd);
        throw std::runtime_error("The daemon's command line socket path is too long.");
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::write(fd, command.constData(), static_cast<std::size_t>(command.size())) != command.size()) {
        ::close(fd);
        throw std::runtime_error("The daemon's command line did not take the command.");
    }
    QByteArray answer;
    pollfd ready{fd, POLLIN, 0};
    char buffer[512];
    while (::poll(&ready, 1, 500) > 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        answer.append(buffer, static_cast<qsizetype>(n));
    }
    ::close(fd);
    return answer;
}

// The first column of each line of a short listing whose second column is `second`.
QStringList indicesWhere(const QString &listing, const QString &second) {
    QStringList out;
    for (const QString &line : listing.split('\n', Qt::SkipEmptyParts)) {
        const QStringList columns = line.split('\t');
        if (columns.size() >= 2 && columns.at(1) == second) out << columns.at(0);
    }
    return out;
}

}  // namespace

void AudioClientDevices::addTo(QProcessEnvironment &environment) const {
    environment.insert("PULSE_SOURCE", microphone);
    environment.insert("PULSE_SINK", speaker);
}

PulseAudioServer::PulseAudioServer() : impl_(std::make_unique<Impl>()) {
    Impl &d = *impl_;
    if (!d.folder.isValid()) throw std::runtime_error("Cannot create a temporary folder.");
    for (const char *sub : {"home", "runtime", "config"}) QDir(d.folder.path()).mkpath(QLatin1String(sub));
    QFile::setPermissions(d.path("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeFile(
        d.path("server.pa"),
        QStringLiteral("load-module module-null-sink sink_name=%1 rate=%2 channels=1 "
                       "sink_properties=device.description=VexoNull\n"
                       // Qt lists no monitor sources, so the monitor is offered again as an ordinary source.
                       "load-module module-remap-source master=%1.monitor source_name=%3 "
                       "source_properties=device.description=VexoMic\n"
                       "load-module module-native-protocol-unix auth-anonymous=1 socket=%4\n"
                       "set-default-sink %1\n"
                       "set-default-source %3\n")
            .arg(sinkName())
            .arg(sampleRate)
            .arg(sourceName(), d.path("native"))
            .toUtf8());
    writeFile(d.path("client.conf"), "autospawn = no\n");

    // The daemon's home, runtime and configuration folders are ours, so it writes nothing elsewhere.
    ChildProcess::Options daemonOptions;
    daemonOptions.workingDirectory = d.folder.path();
    daemonOptions.logFile = d.path("pulseaudio.log");
    daemonOptions.environment = clientEnvironment();
    daemonOptions.environment.insert("HOME", d.path("home"));
    daemonOptions.environment.insert("XDG_RUNTIME_DIR", d.path("runtime"));
    daemonOptions.environment.insert("XDG_CONFIG_HOME", d.path("config"));
    daemonOptions.environment.remove("PULSE_SERVER");
    d.daemon.start(findProgram("pulseaudio"),
                   {"-n", "-F", d.path("server.pa"), "--daemonize=no", "--exit-idle-time=-1",
                    "--use-pid-file=no", "--log-target=stderr", "--disallow-exit"},
                   daemonOptions);
    const QString pactl = findProgram("pactl");
    const auto answers = [&] {
        QProcess info;
        info.setProcessEnvironment(clientEnvironment());
        info.start(pactl, {"info"});
        return info.waitForFinished(5000) && info.exitStatus() == QProcess::NormalExit &&
               info.exitCode() == 0;
    };
    if (d.daemon.waitUntil(answers, soundBound(15s), 100ms) != ChildProcess::Readiness::ready) {
        fail(QStringLiteral("PulseAudio did not start"), d.daemon);
    }

    keepRunning(d.keepAlive, *this, sinkName(), d.path("keep-alive.log"));
}

PulseAudioServer::~PulseAudioServer() {
    stop();
}

QString PulseAudioServer::serverAddress() const {
    return QStringLiteral("unix:") + impl_->path("native");
}

QProcessEnvironment PulseAudioServer::clientEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PULSE_SERVER", serverAddress());
    environment.insert("PULSE_COOKIE", impl_->path("cookie"));
    environment.insert("PULSE_CLIENTCONFIG", impl_->path("client.conf"));
    environment.remove("PULSE_SINK");
    environment.remove("PULSE_SOURCE");
    return environment;
}

void PulseAudioServer::useInThisProcess() const {
    qputenv("PULSE_SERVER", serverAddress().toUtf8());
    qputenv("PULSE_COOKIE", impl_->path("cookie").toUtf8());
    qputenv("PULSE_CLIENTCONFIG", impl_->path("client.conf").toUtf8());
    qunsetenv("PULSE_SINK");
    qunsetenv("PULSE_SOURCE");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", impl_->path("runtime").toUtf8());
}

QProcessEnvironment PulseAudioServer::clientEnvironment(const AudioClientDevices &devices) const {
    QProcessEnvironment environment = clientEnvironment();
    devices.addTo(environment);
    return environment;
}

void PulseAudioServer::useInThisProcess(const AudioClientDevices &devices) const {
    useInThisProcess();
    qputenv("PULSE_SOURCE", devices.microphone.toUtf8());
    qputenv("PULSE_SINK", devices.speaker.toUtf8());
}

AudioClientDevices PulseAudioServer::addClient(const QString &name) {
    Impl &d = *impl_;
    // The name goes into module arguments, where spaces and quotes would mean more than a name.
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9_]{1,32}$"));
    if (!valid.match(name).hasMatch()) {
        throw std::runtime_error(("Not a client name: " + name).toStdString());
    }
    if (const auto known = d.clients.find(name); known != d.clients.end()) return known->second.first;

    AudioClientDevices devices{name + "_mic", name + "_mic_in", name + "_speaker", name + "_speaker.monitor"};
    const QString rate = QString::number(sampleRate);
    for (const QString &sink : {devices.microphoneSink, devices.speaker}) {
        pactl(*this, {"load-module", "module-null-sink", "sink_name=" + sink, "rate=" + rate, "channels=1",
                      "sink_properties=device.description=" + sink});
    }
    // A source of its own rather than the monitor, which Qt does not list.
    pactl(*this, {"load-module", "module-remap-source", "master=" + devices.microphoneSink + ".monitor",
                  "source_name=" + devices.microphone,
                  "source_properties=device.description=" + devices.microphone});
    std::vector<std::unique_ptr<ChildProcess>> streams;
    for (const QString &sink : {devices.microphoneSink, devices.speaker}) {
        streams.push_back(std::make_unique<ChildProcess>());
        keepRunning(*streams.back(), *this, sink, d.path("keep-alive-" + sink + ".log"));
    }
    d.clients.emplace(name, std::make_pair(devices, std::move(streams)));
    return devices;
}

int PulseAudioServer::endRecordingsOf(const QString &source) {
    Impl &d = *impl_;
    const QStringList sources = indicesWhere(pactl(*this, {"list", "short", "sources"}), source);
    if (sources.isEmpty()) throw std::runtime_error(("No such source: " + source).toStdString());
    const QStringList recordings =
        indicesWhere(pactl(*this, {"list", "short", "source-outputs"}), sources.first());
    if (recordings.isEmpty()) return 0;
    // pactl cannot end a stream; the daemon's command line can, on a socket of its own.
    if (!d.commandLine) {
        pactl(*this, {"load-module", "module-cli-protocol-unix", "socket=" + d.path("cli")});
        d.commandLine = true;
    }
    for (const QString &index : recordings) {
        const QByteArray said = commandLine(d.path("cli"), "kill-source-output " + index.toUtf8() + "\n");
        if (said.contains("failed") || said.contains("No "))
            throw std::runtime_error(("kill-source-output " + index + " failed: " + said).toStdString());
    }
    return static_cast<int>(recordings.size());
}

void PulseAudioServer::stop() {
    for (auto &[name, client] : impl_->clients) {
        for (auto &stream : client.second) stream->stop(1s);
    }
    impl_->keepAlive.stop(1s);
    impl_->daemon.stop(2s);
}

namespace {
std::unique_ptr<PulseAudioServer> &sharedServer() {
    static std::unique_ptr<PulseAudioServer> server;
    return server;
}
}  // namespace

PulseAudioServer &sharedPulseAudio() {
    auto &server = sharedServer();
    if (!server) {
        server = std::make_unique<PulseAudioServer>();
        server->useInThisProcess();
        // Stopped while the application still exists, not among the static destructors after it.
        qAddPostRoutine([] { sharedServer().reset(); });
    }
    return *server;
}

std::chrono::milliseconds RecordedSound::length() const {
    return std::chrono::milliseconds(static_cast<qint64>(samples_.size()) * 1000 /
                                     PulseAudioServer::sampleRate);
}

double RecordedSound::rms(std::chrono::milliseconds from, std::chrono::milliseconds to) const {
    const auto index = [&](std::chrono::milliseconds at) {
        const qint64 limit = static_cast<qint64>(samples_.size());
        if (at.count() >= limit * 1000 / PulseAudioServer::sampleRate + 1) return limit;
        return std::clamp<qint64>(at.count() * PulseAudioServer::sampleRate / 1000, 0, limit);
    };
    const qint64 begin = index(from);
    const qint64 end = index(to);
    if (end <= begin) return 0.0;
    double sum = 0.0;
    for (qint64 i = begin; i < end; ++i) sum += double(samples_[i]) * samples_[i];
    return std::sqrt(sum / double(end - begin));
}

std::chrono::milliseconds RecordedSound::loudDuration() const {
    qint64 loud = 0;
    for (std::size_t start = 0; start + windowSamples <= samples_.size(); start += windowSamples) {
        double sum = 0.0;
        for (int i = 0; i < windowSamples; ++i) sum += double(samples_[start + i]) * samples_[start + i];
        if (std::sqrt(sum / windowSamples) > loudRms) ++loud;
    }
    return std::chrono::milliseconds(loud * 10);
}

namespace {

enum class Block { tone, other, quiet };

// One 20 ms block: loud and the tone holding most of its energy (Goertzel), loud with something else,
// or quiet.
Block classify(const qint16 *x, double frequency) {
    const double coefficient =
        2.0 * std::cos(2.0 * std::numbers::pi * frequency / PulseAudioServer::sampleRate);
    double s1 = 0.0, s2 = 0.0, energy = 0.0;
    for (int i = 0; i < blockSamples; ++i) {
        const double s0 = x[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
        energy += double(x[i]) * x[i];
    }
    if (std::sqrt(energy / blockSamples) <= RecordedSound::loudRms) return Block::quiet;
    // |X(f)|^2 relative to the block's energy: a sine that fills the block gives 1.
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2.0 * power / (blockSamples * energy) > toneEnergyShare ? Block::tone : Block::other;
}

}  // namespace

double RecordedSound::toneBlockRatio(double frequency) const {
    const std::size_t blocks = samples_.size() / blockSamples;
    if (blocks == 0) return 0.0;
    std::size_t toneBlocks = 0;
    for (std::size_t block = 0; block < blocks; ++block) {
        if (classify(samples_.data() + block * blockSamples, frequency) == Block::tone) ++toneBlocks;
    }
    return double(toneBlocks) / double(blocks);
}

double RecordedSound::frequency() const {
    // The median time between rising zero crossings (placed between samples by interpolation) in loud
    // windows: a glitch of playout or the gap between two sounds moves a few intervals, not the median.
    std::vector<double> intervals;
    // A flag beside the value, not an optional: GCC 12 at -O3 takes the optional's value for read
    // uninitialised.
    bool crossed = false;  // a rising crossing seen in this loud stretch, at `previous`
    double previous = 0.0;
    for (std::size_t start = 0; start + windowSamples <= samples_.size(); start += windowSamples) {
        double sum = 0.0;
        for (int i = 0; i < windowSamples; ++i) sum += double(samples_[start + i]) * samples_[start + i];
        if (std::sqrt(sum / windowSamples) <= loudRms) {
            crossed = false;
            continue;
        }
        for (std::size_t i = std::max<std::size_t>(start, 1); i < start + windowSamples; ++i) {
            const double before = samples_[i - 1];
            const double after = samples_[i];
            if (!(before < 0 && after >= 0)) continue;
            const double at = double(i - 1) + (-before) / (after - before);
            if (crossed) intervals.push_back(at - previous);
            crossed = true;
            previous = at;
        }
    }
    if (intervals.empty()) return 0.0;
    std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
    return PulseAudioServer::sampleRate / intervals[intervals.size() / 2];
}

RecordedSound RecordedSound::withoutLast(std::chrono::milliseconds tail) const {
    const auto cut =
        std::min<std::size_t>(samples_.size(), tail.count() * PulseAudioServer::sampleRate / 1000);
    return RecordedSound(
        std::vector<qint16>(samples_.begin(), samples_.end() - static_cast<std::ptrdiff_t>(cut)));
}

RecordedSound RecordedSound::last(std::chrono::milliseconds tail) const {
    const auto cut =
        std::min<std::size_t>(samples_.size(), tail.count() * PulseAudioServer::sampleRate / 1000);
    return RecordedSound(
        std::vector<qint16>(samples_.end() - static_cast<std::ptrdiff_t>(cut), samples_.end()));
}

RecordedSound RecordedSound::lastOfRawFile(const QString &path, std::chrono::milliseconds tail) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const qint64 complete = file.size() / 2 * 2;  // the writer may be in the middle of a sample
    const qint64 wanted = std::max<qint64>(0, tail.count()) * PulseAudioServer::sampleRate / 1000 * 2;
    const qint64 from = std::max<qint64>(0, complete - wanted);
    file.seek(from);
    const QByteArray raw = file.read(complete - from);
    std::vector<qint16> samples(static_cast<std::size_t>(raw.size() / 2));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = qFromLittleEndian<qint16>(raw.constData() + 2 * i);
    }
    return RecordedSound(std::move(samples));
}

struct MonitorRecording::Impl {
    QTemporaryDir folder;
    ChildProcess parec;
    QString file;
};

MonitorRecording::MonitorRecording(const PulseAudioServer &server) : impl_(std::make_unique<Impl>()) {
    Impl &d = *impl_;
    if (!d.folder.isValid()) throw std::runtime_error("Cannot create a temporary folder.");
    d.file = d.folder.filePath("monitor.raw");
    ChildProcess::Options options;
    options.logFile = d.folder.filePath("parec.log");
    options.environment = server.clientEnvironment();
    d.parec.start(findProgram("parec"),
                  {"--device=" + PulseAudioServer::monitorName(), "--format=s16le",
                   QStringLiteral("--rate=%1").arg(PulseAudioServer::sampleRate), "--channels=1",
                   "--latency-msec=10", "--raw", d.file},
                  options);
    if (d.parec.waitUntil([&] { return QFileInfo(d.file).size() > 0; }, soundBound(10s), 10ms) !=
        ChildProcess::Readiness::ready) {
        fail(QStringLiteral("parec recorded nothing"), d.parec);
    }
}

MonitorRecording::~MonitorRecording() = default;

RecordedSound MonitorRecording::stop() {
    impl_->parec.stop(2s);
    QFile file(impl_->file);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("The recording is missing.");
    const QByteArray raw = file.readAll();
    std::vector<qint16> samples(static_cast<std::size_t>(raw.size() / 2));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = qFromLittleEndian<qint16>(raw.constData() + 2 * i);
    }
    return RecordedSound(std::move(samples));
}

struct TonePlayer::Impl {
    ChildProcess process;
};

TonePlayer::TonePlayer(const PulseAudioServer &server, const QString &sink, double frequency,
                       double amplitude)
    : impl_(std::make_unique<Impl>()) {
    ChildProcess::Options options;
    options.environment = server.clientEnvironment();
    // sox writes an hour of the tone as fast as pacat takes it, which is as fast as the sink plays.
    // The values travel as the script's arguments, never as its text.
    const QString script = QStringLiteral(
        "\"$1\" -q -n -t raw -r \"$3\" -e signed -b 16 -c 1 - synth 3600 sine \"$4\" vol \"$5\" | "
        "\"$2\" --playback --raw --format=s16le --rate=\"$3\" --channels=1 --latency-msec=20 "
        "--device=\"$6\" --stream-name=tone");
    impl_->process.start(findProgram("sh"),
                         {"-c", script, "sh", findProgram("sox"), findProgram("pacat"),
                          QString::number(PulseAudioServer::sampleRate), QString::number(frequency),
                          QString::number(amplitude), sink},
                         options);
}

TonePlayer::~TonePlayer() = default;

void TonePlayer::stop() {
    impl_->process.stop(1s);
}

struct ToneDetector::Impl {
    QTemporaryDir folder;
    ChildProcess parec;
    QString file;
};

ToneDetector::ToneDetector(const PulseAudioServer &server, const QString &source)
    : impl_(std::make_unique<Impl>()) {
    Impl &d = *impl_;
    if (!d.folder.isValid()) throw std::runtime_error("Cannot create a temporary folder.");
    d.file = d.folder.filePath("source.raw");
    ChildProcess::Options options;
    options.logFile = d.folder.filePath("parec.log");
    options.environment = server.clientEnvironment();
    d.parec.start(findProgram("parec"),
                  {"--device=" + source, "--format=s16le",
                   QStringLiteral("--rate=%1").arg(PulseAudioServer::sampleRate), "--channels=1",
                   "--latency-msec=10", "--raw", d.file},
                  options);
    if (d.parec.waitUntil([&] { return QFileInfo(d.file).size() > 0; }, soundBound(10s), 10ms) !=
        ChildProcess::Readiness::ready) {
        fail(QStringLiteral("parec recorded nothing from ") + source, d.parec);
    }
}

ToneDetector::~ToneDetector() = default;

RecordedSound ToneDetector::last(std::chrono::milliseconds window) const {
    return RecordedSound::lastOfRawFile(impl_->file, window);
}

double ToneDetector::blockRatio(double frequency, std::chrono::milliseconds window) const {
    return last(window).toneBlockRatio(frequency);
}

bool ToneDetector::waitForTone(double frequency, std::chrono::milliseconds window, double ratio,
                               std::chrono::milliseconds timeout) {
    return impl_->parec.waitUntil([&] { return blockRatio(frequency, window) >= ratio; }, timeout, 20ms) ==
           ChildProcess::Readiness::ready;
}

bool ToneDetector::waitForToneBelow(double frequency, std::chrono::milliseconds window, double ratio,
                                    std::chrono::milliseconds timeout) {
    return impl_->parec.waitUntil([&] { return blockRatio(frequency, window) <= ratio; }, timeout, 20ms) ==
           ChildProcess::Readiness::ready;
}

void ToneDetector::stop() {
    impl_->parec.stop(2s);
}

qint64 ToneDetector::recordedSamples() const {
    return QFileInfo(impl_->file).size() / 2;
}

RecordedSound ToneDetector::from(qint64 sample) const {
    QFile file(impl_->file);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(sample * 2)) return {};
    const QByteArray bytes = file.readAll();
    std::vector<qint16> samples(static_cast<std::size_t>(bytes.size() / 2));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(bytes.data() + 2 * i);
    return RecordedSound(std::move(samples));
}

ToneRuns::ToneRuns(const ToneDetector &detector, double frequency)
    : detector_(detector), frequency_(frequency), next_(detector.recordedSamples()) {}

void ToneRuns::update() {
    const RecordedSound arrived = detector_.from(next_);
    const std::size_t blocks = arrived.samples().size() / blockSamples;
    for (std::size_t block = 0; block < blocks; ++block) {
        const Block kind = classify(arrived.samples().data() + block * blockSamples, frequency_);
        const char letter = kind == Block::tone ? 't' : kind == Block::other ? 'o' : 'q';
        if (runs_.empty() || runs_.back().first != letter) runs_.push_back({letter, 0});
        ++runs_.back().second;
        if (kind == Block::tone) {
            without_ = 0;
            longestTone_ = std::max(longestTone_, ++tone_);
        } else {
            tone_ = 0;
            longestWithout_ = std::max(longestWithout_, ++without_);
        }
    }
    next_ += static_cast<qint64>(blocks * blockSamples);
}

bool ToneRuns::heard(std::chrono::milliseconds run) {
    update();
    return longestTone() >= run;
}

bool ToneRuns::silent(std::chrono::milliseconds run) {
    update();
    return longestWithout() >= run;
}

std::chrono::milliseconds ToneRuns::longestTone() const {
    return std::chrono::milliseconds(longestTone_ * 20);
}

std::chrono::milliseconds ToneRuns::longestWithout() const {
    return std::chrono::milliseconds(longestWithout_ * 20);
}

QString ToneRuns::describe() const {
    qint64 total = 0;
    for (const auto &run : runs_) total += run.second;
    QStringList parts;
    // The last runs tell what came at the end; a long alternation says little more than its length.
    constexpr std::size_t shown = 24;
    const std::size_t first = runs_.size() > shown ? runs_.size() - shown : 0;
    if (first > 0) parts << QStringLiteral("… %1 runs").arg(first);
    for (std::size_t i = first; i < runs_.size(); ++i) {
        const char *name = runs_[i].first == 't' ? "tone" : runs_[i].first == 'o' ? "other" : "quiet";
        parts << QStringLiteral("%1 %2 s").arg(QLatin1String(name)).arg(runs_[i].second * 0.02, 0, 'f', 2);
    }
    return QStringLiteral("%1 Hz over %2 s (longest tone run %3 s, without %4 s): %5")
        .arg(frequency_)
        .arg(total * 0.02, 0, 'f', 2)
        .arg(longestTone_ * 0.02, 0, 'f', 2)
        .arg(longestWithout_ * 0.02, 0, 'f', 2)
        .arg(parts.isEmpty() ? QStringLiteral("nothing yet") : parts.join(QStringLiteral(", ")));
}

std::chrono::milliseconds soundBound(std::chrono::milliseconds bound) {
    double scale = 1.0;
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' trees run the engines and players about three times slower.
    scale = 3.0;
#endif
    bool ok = false;
    const double asked = qEnvironmentVariable("VEXO_TEST_TIME_SCALE").toDouble(&ok);
    if (ok && asked >= 1.0) scale *= asked;
    return std::chrono::milliseconds(std::llround(double(bound.count()) * scale));
}

QByteArray sineWav(double frequency, std::chrono::milliseconds duration, double amplitude) {
    const int rate = PulseAudioServer::sampleRate;
    const qint64 count = duration.count() * rate / 1000;
    QByteArray wav(44 + 2 * count, '\0');
    char *out = wav.data();
    const auto put32 = [&](int at, quint32 value) { qToLittleEndian<quint32>(value, out + at); };
    const auto put16 = [&](int at, quint16 value) { qToLittleEndian<quint16>(value, out + at); };
    memcpy(out, "RIFF", 4);
    put32(4, static_cast<quint32>(36 + 2 * count));
    memcpy(out + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);  // PCM
    put16(22, 1);  // mono
    put32(24, static_cast<quint32>(rate));
    put32(28, static_cast<quint32>(rate * 2));
    put16(32, 2);
    put16(34, 16);
    memcpy(out + 36, "data", 4);
    put32(40, static_cast<quint32>(2 * count));
    for (qint64 i = 0; i < count; ++i) {
        const double value = amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate);
        qToLittleEndian<qint16>(static_cast<qint16>(std::lround(value * 32767.0)), out + 44 + 2 * i);
    }
    return wav;
}

}  // namespace vexo::testing
