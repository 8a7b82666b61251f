#include "testing/sipp/sipp_process.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include "testing/kamailio/kamailio_server.h"
#include "testing/process/child_process.h"
#include "testing/process/loopback_ports.h"

namespace vexo::testing {
namespace {

using namespace std::chrono_literals;

// What a SIPp run left in its folder, named by the run's number and scenario.
struct RunFiles {
    QString name;
    QString messages;
    QString logs;
    QString errors;
    QString screen;
};

QString readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The message log is a list of entries, each a line of dashes with a time, a line saying whether the
// message was sent or received, an empty line and the message.
QStringList messagesOf(const QString &log, const QString &direction) {
    static const QRegularExpression separator(QStringLiteral("^-{10,} [^\\n]*\\n"),
                                              QRegularExpression::MultilineOption);
    QStringList messages;
    for (const QString &entry : log.split(separator, Qt::SkipEmptyParts)) {
        const qsizetype headEnd = entry.indexOf(u'\n');
        if (headEnd < 0 || !entry.left(headEnd).contains(direction)) continue;
        QString message = entry.mid(headEnd + 1);
        if (message.startsWith(u'\n')) message.remove(0, 1);
        if (message.endsWith(QStringLiteral("\r\n\n"))) message.chop(1);
        messages << message;
    }
    return messages;
}

// Whether something has bound 127.0.0.1:port for UDP: SIPp, once it can take requests (what arrives
// before would be lost, and the sender retransmits only after 500 ms).
bool udpPortTaken(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool taken =
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 && errno == EADDRINUSE;
    ::close(fd);
    return taken;
}

}  // namespace

struct SippProcess::Impl {
    QTemporaryDir directory;
    ChildProcess process;
    quint16 port = 0;
    std::vector<RunFiles> runs;
    // Where registerAt() left a binding, so that the destructor can remove it: a UDP binding outlives
    // its SIPp, and a later call to the same user would also be forked to this dead port.
    std::optional<std::pair<QString, QString>> registration;  // remote, user

    QString path(const QString &name) const { return directory.filePath(name); }
    const RunFiles *current() const { return runs.empty() ? nullptr : &runs.back(); }
};

SippProcess::SippProcess() : impl_(std::make_unique<Impl>()) {
    if (!impl_->directory.isValid()) throw std::runtime_error("Cannot create a temporary folder.");
    impl_->port = freeLoopbackPort(SOCK_DGRAM);
}

SippProcess::~SippProcess() {
    stop();
    if (::testing::Test::HasFailure() && !impl_->runs.empty()) {
        std::fprintf(stderr, "%s\n", report().toUtf8().constData());
    }
    if (impl_->registration) {
        try {
            run({.scenario = QStringLiteral("register.xml"),
                 .remote = impl_->registration->first,
                 .user = impl_->registration->second,
                 .keys = {{QStringLiteral("expires"), QStringLiteral("0")}},
                 .timeout = 3s});
        } catch (const std::exception &) {
            // The registrar is gone already; so is the binding.
        }
    }
}

QString SippProcess::scenarioDirectory() {
    return QStringLiteral(VEXO_SIPP_SCENARIO_DIR);
}

QString SippProcess::addressOf(const KamailioServer &kamailio) {
    return QStringLiteral("127.0.0.1:%1").arg(kamailio.udpPort());
}

void SippProcess::registerAt(const KamailioServer &kamailio, const QString &user,
                             std::chrono::seconds expires) {
    registerFrom(addressOf(kamailio), user, expires);
}

void SippProcess::registerFrom(const QString &remote, const QString &user, std::chrono::seconds expires) {
    const Run registration{
        .scenario = QStringLiteral("register.xml"),
        .remote = remote,
        .user = user,
        .keys = {{QStringLiteral("expires"), QString::number(expires.count())}},
        .timeout = 15s,
    };
    const std::optional<int> exit = run(registration);
    if (exit != 0) {
        throw std::runtime_error(
            (QStringLiteral("SIPp did not register %1 (exit %2):\n")
                 .arg(user, exit ? QString::number(*exit) : QStringLiteral("none, timed out")) +
             report())
                .toStdString());
    }
    impl_->registration.emplace(remote, user);
}

void SippProcess::start(Run run) {
    if (isRunning()) throw std::runtime_error("SIPp is still running a scenario.");
    const QString scenario = QFileInfo(run.scenario).isAbsolute()
                                 ? run.scenario
                                 : QDir(scenarioDirectory()).filePath(run.scenario);
    if (!QFileInfo::exists(scenario)) {
        throw std::runtime_error(("No such SIPp scenario: " + scenario).toStdString());
    }
    // The port was free when it was picked, but another program may have been handed it since (as
    // its own port of a client socket): then SIPp moves to a new one, registered again if it was.
    for (int attempt = 1;; ++attempt) {
        if (udpPortTaken(impl_->port)) moveToAnotherPort(scenario);
        launch(scenario, run);
        const quint16 port = impl_->port;
        // Returns once SIPp listens, or has ended (its exit code then tells why).
        impl_->process.waitUntil([port] { return udpPortTaken(port); }, 10s, 5ms);
        if (attempt < 3 && exitCode() == 254 &&
            screen().contains(QStringLiteral("Unable to bind main socket"))) {
            moveToAnotherPort(scenario);
            continue;
        }
        return;
    }
}

void SippProcess::moveToAnotherPort(const QString &scenario) {
    impl_->port = freeLoopbackPort(SOCK_DGRAM);
    if (!impl_->registration || QFileInfo(scenario).fileName() == QStringLiteral("register.xml")) return;
    const auto [remote, user] = *std::exchange(impl_->registration, std::nullopt);
    registerFrom(remote, user, std::chrono::seconds(600));
}

void SippProcess::launch(const QString &scenario, const Run &run) {
    const QString name =
        QStringLiteral("%1-%2").arg(impl_->runs.size() + 1).arg(QFileInfo(scenario).completeBaseName());
    RunFiles files{name, impl_->path(name + "-messages.log"), impl_->path(name + "-logs.log"),
                   impl_->path(name + "-errors.log"), impl_->path(name + "-screen.log")};
    impl_->runs.push_back(files);

    QStringList arguments;
    if (!run.remote.isEmpty()) arguments << run.remote;
    arguments << "-sf" << scenario << "-i"
              << "127.0.0.1"
              << "-p" << QString::number(impl_->port) << "-m"
              << "1"
              << "-nostdin"
              << "-s" << run.service << "-au" << run.user << "-ap" << KamailioServer::user(run.user).password
              << "-key"
              << "user" << run.user;
    if (!run.keys.contains(QStringLiteral("expires")))
        arguments << "-key"
                  << "expires"
                  << "600";
    for (auto key = run.keys.cbegin(); key != run.keys.cend(); ++key)
        arguments << "-key" << key.key() << key.value();
    arguments << "-d" << QString::number(run.pause.count()) << "-timeout"
              << QStringLiteral("%1s").arg(run.timeout.count()) << "-timeout_error"
              << "-trace_msg"
              << "-message_file" << files.messages << "-trace_logs"
              << "-log_file" << files.logs << "-trace_err"
              << "-error_file" << files.errors << run.arguments;
    impl_->process.start(findProgram(QStringLiteral("sipp")), arguments,
                         {impl_->directory.path(), files.screen, QProcessEnvironment::systemEnvironment()});
}

std::optional<int> SippProcess::waitForExit(std::chrono::milliseconds bound) {
    if (impl_->process.waitUntil([] { return false; }, bound, 10ms) != ChildProcess::Readiness::exited) {
        stop();
        return std::nullopt;
    }
    return exitCode();
}

std::optional<int> SippProcess::run(Run run) {
    const auto bound = std::chrono::milliseconds(run.timeout) + 10s;
    start(std::move(run));
    return waitForExit(bound);
}

void SippProcess::stop() {
    impl_->process.stop(1s);
}

std::optional<int> SippProcess::exitCode() const {
    return impl_->process.exitCode();
}

bool SippProcess::isRunning() const {
    return !impl_->runs.empty() && !exitCode().has_value();
}

quint16 SippProcess::port() const {
    return impl_->port;
}

QString SippProcess::address() const {
    return QStringLiteral("127.0.0.1:%1").arg(impl_->port);
}

QString SippProcess::directory() const {
    return impl_->directory.path();
}

QString SippProcess::messageLog() const {
    return impl_->current() ? readFile(impl_->current()->messages) : QString();
}

QString SippProcess::traceLog() const {
    return impl_->current() ? readFile(impl_->current()->logs) : QString();
}

QString SippProcess::errorLog() const {
    return impl_->current() ? readFile(impl_->current()->errors) : QString();
}

QString SippProcess::screen() const {
    return impl_->current() ? readFile(impl_->current()->screen) : QString();
}

QStringList SippProcess::receivedMessages() const {
    return messagesOf(messageLog(), QStringLiteral("message received"));
}

QStringList SippProcess::sentMessages() const {
    return messagesOf(messageLog(), QStringLiteral("message sent"));
}

QString SippProcess::report() const {
    QString text;
    for (const RunFiles &files : impl_->runs) {
        text += QStringLiteral("===== SIPp run %1 (port %2) =====\n").arg(files.name).arg(impl_->port);
        const std::pair<const char *, QString> parts[] = {{"messages", files.messages},
                                                          {"logs", files.logs},
                                                          {"errors", files.errors},
                                                          {"screen", files.screen}};
        for (const auto &[title, path] : parts) {
            const QString content = readFile(path);
            if (content.isEmpty()) continue;
            text += QStringLiteral("--- %1 ---\n").arg(QLatin1String(title)) + content.right(30000) + u'\n';
        }
    }
    return text;
}

}  // namespace vexo::testing
