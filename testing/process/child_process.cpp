#include "testing/process/child_process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <optional>
#include <stdexcept>

namespace vexo::testing {

QString findProgram(const QString &name) {
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) path = QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/local/sbin"});
    if (path.isEmpty()) {
        throw std::runtime_error(
            (name + QStringLiteral(" is not installed (scripts/install-deps.sh).")).toStdString());
    }
    return path;
}

struct ChildProcess::Impl {
    QProcess process;
    std::optional<QTemporaryDir> folder;  // made for a log that has no place of its own
    QString logFile;
    bool started = false;
};

ChildProcess::ChildProcess() : impl_(std::make_unique<Impl>()) {}

ChildProcess::~ChildProcess() {
    stop();
}

void ChildProcess::start(const QString &program, const QStringList &arguments) {
    start(program, arguments, Options{});
}

void ChildProcess::start(const QString &program, const QStringList &arguments, Options options) {
    if (isRunning()) throw std::runtime_error(("Already running: " + program).toStdString());
    impl_->logFile = options.logFile;
    if (impl_->logFile.isEmpty()) {
        if (!impl_->folder) impl_->folder.emplace();
        if (!impl_->folder->isValid()) throw std::runtime_error("Cannot create a temporary folder.");
        impl_->logFile = impl_->folder->filePath(QFileInfo(program).fileName() + QStringLiteral(".log"));
    }
    QProcess &process = impl_->process;
    if (!options.workingDirectory.isEmpty()) process.setWorkingDirectory(options.workingDirectory);
    process.setProcessEnvironment(options.environment);
    process.setStandardOutputFile(impl_->logFile, QIODevice::Append);
    process.setStandardErrorFile(impl_->logFile, QIODevice::Append);
    // The program must not outlive a test process that crashes or is killed; in a process group of
    // its own, so that stop() can end the processes it forks too.
    process.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        throw std::runtime_error(("Cannot start " + program + ": " + process.errorString()).toStdString());
    }
    impl_->started = true;
}

ChildProcess::Readiness ChildProcess::waitUntil(const std::function<bool()> &ready,
                                                std::chrono::milliseconds timeout,
                                                std::chrono::milliseconds interval) {
    const QDeadlineTimer deadline(timeout);
    while (true) {
        QProcess &process = impl_->process;
        if (process.waitForFinished(0) || process.state() == QProcess::NotRunning) return Readiness::exited;
        if (ready()) return Readiness::ready;
        if (deadline.hasExpired()) return Readiness::timedOut;
        QThread::msleep(static_cast<unsigned long>(interval.count()));
    }
}

// Ends the whole process group: a child that outlived its main process (killed, or slow to shut
// down on a loaded machine) would go on serving the ports.
void ChildProcess::stop(std::chrono::milliseconds grace) {
    QProcess &process = impl_->process;
    if (process.state() == QProcess::NotRunning) return;
    const pid_t group = pid_t(process.processId());
    ::kill(-group, SIGTERM);
    if (!process.waitForFinished(int(grace.count()))) {
        ::kill(-group, SIGKILL);
        process.waitForFinished(5000);
    }
    ::kill(-group, SIGKILL);
}

bool ChildProcess::isRunning() const {
    return impl_->process.state() != QProcess::NotRunning;
}

std::optional<int> ChildProcess::exitCode() const {
    QProcess &process = impl_->process;
    if (!impl_->started) return std::nullopt;
    // Without an event loop QProcess learns of the exit only when asked to wait for it.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(0)) return std::nullopt;
    return process.exitStatus() == QProcess::CrashExit ? -1 : process.exitCode();
}

qint64 ChildProcess::pid() const {
    return impl_->process.processId();
}

QString ChildProcess::logFile() const {
    return impl_->logFile;
}

QString ChildProcess::log() const {
    QFile file(impl_->logFile);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace vexo::testing
