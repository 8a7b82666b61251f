#pragma once

// A program that a test runs beside itself (a registrar, a test server): in a process group of its
// own, ended with everything it forked, and ended too when the test process dies. What it prints goes
// to a log file, by default in a temporary folder of its own.
//
//     vexo::testing::ChildProcess server;
//     server.start(vexo::testing::findProgram("node"), {"server.js", QString::number(port)});
//     if (server.waitUntil([&] { return vexo::testing::loopbackAccepts(port); }, 15s) !=
//         vexo::testing::ChildProcess::Readiness::ready) {
//         throw std::runtime_error(("The server did not start:\n" + server.log().right(4000)).toStdString());
//     }
//     ...
//     server.stop();                                      // the destructor stops it too
//
// Not thread-safe; use one from one thread. A start() after stop() runs the program again (the log
// file is appended to).

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vexo::testing {

// The path of an installed program, also found in /usr/sbin and /usr/local/sbin; std::runtime_error
// "<name> is not installed (scripts/install-deps.sh)." otherwise.
QString findProgram(const QString &name);

class ChildProcess {
public:
    struct Options {
        // Where the program runs; the current folder when empty.
        QString workingDirectory;
        // Where its standard output and error are appended; <temporary folder>/<program>.log when empty.
        QString logFile;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    };
    enum class Readiness { ready, exited, timedOut };

    ChildProcess();
    ~ChildProcess();  // stop()
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts `program`; std::runtime_error when it is running already or cannot be started.
    void start(const QString &program, const QStringList &arguments, Options options);
    void start(const QString &program, const QStringList &arguments);
    // Polls `ready` until it holds, the program exits, or `timeout` passes.
    Readiness waitUntil(const std::function<bool()> &ready, std::chrono::milliseconds timeout,
                        std::chrono::milliseconds interval = std::chrono::milliseconds(50));
    // Ends the whole process group: SIGTERM, then SIGKILL after `grace`. Nothing when not running.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

    bool isRunning() const;
    // How the program ended by itself: its exit code, or -1 when a signal ended it; nothing while it
    // runs or before it was started. Reads the exit without waiting, so it suits a poll loop.
    std::optional<int> exitCode() const;
    qint64 pid() const;
    QString logFile() const;
    // What the program has written so far.
    QString log() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vexo::testing
