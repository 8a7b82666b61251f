// Writes the kill test's history documents, each write in a child process of its own that is
// killed somewhere inside it:
//
//     vexo_history_file_writer <settings file> [backup]
//
// and then reads one command a line from its standard input:
//
//     <variant> whole          the child writes the variant to the end: "end <microseconds>", the
//                              time from just before the write to just after it
//     <variant> <microseconds> the child gets SIGKILL that long after it began to write: "killed",
//                              or "ended" when the write was done before
//
// Each answer comes once the child is gone. The documents are built once and every child is a fork
// of this process, so a round costs a fork rather than a program start and a document build (the
// bulk of a round in the sanitizers' trees).
//
// Without "backup" a child writes through the file storage of the agent "agent-kill" beside the
// settings file; with it, straight through a guarded file whose first move of the temporary file
// fails, so that the write takes the backup path.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/async/fake_scheduler.h"
#include "platform/os/guarded_file.h"
#include "vexo_notifications/history/tests/history_kill_document.h"
#include "vexo_notifications/history/vexo_notification_history_storage.h"

namespace {

class FirstMoveFails : public vexo::os::FileOps {
public:
    void rename(const QString &from, const QString &to) override {
        if (from.endsWith(QStringLiteral(".tmp")) && !failed_) {
            failed_ = true;
            throw vexo::os::FileSystemError(QStringLiteral("Cannot rename file"), from, EACCES);
        }
        FileOps::rename(from, to);
    }

private:
    bool failed_ = false;
};

void say(const std::string &line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void signal(int pipe, char what) {
    while (::write(pipe, &what, 1) < 0 && errno == EINTR) {
    }
}

char await(int pipe) {
    char what = 0;
    while (::read(pipe, &what, 1) < 0 && errno == EINTR) {
    }
    return what;
}

// The child's whole life: 'b' on the pipe just before the write, 'e' just after it.
int writeVariant(const QString &settingsPath, const QString &text, bool backup, int pipe) {
    if (backup) {
        FirstMoveFails ops;
        const vexo::os::GuardedFile file(
            QDir(QFileInfo(settingsPath).path()).filePath(vexo::notificationHistoryFileName("agent-kill")),
            &ops);
        const QByteArray bytes = text.toUtf8();
        signal(pipe, 'b');
        file.write(bytes);
        signal(pipe, 'e');
        return 0;
    }
    vexo::async::FakeScheduler scheduler;
    auto created = vexo::createVexoNotificationHistoryStorage(QStringLiteral("agent-kill"), settingsPath);
    scheduler.runUntilIdle();
    auto storage = created.value();
    signal(pipe, 'b');
    auto written = storage->write(text);
    scheduler.runUntilIdle();
    if (written.hasError()) {
        std::fputs(vexo::async::errorText(written.error().exception).toUtf8().constData(), stderr);
        std::fflush(stderr);
        return 1;
    }
    signal(pipe, 'e');
    return 0;
}

bool singleThreaded() {
    std::error_code error;
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task", error);
    return !error && std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)) == 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fputs("usage: vexo_history_file_writer <settings file> [backup]\n", stderr);
        return 2;
    }
    // A fork copies only the thread that calls it: with another thread about, a lock it held
    // would stay held in the child for ever.
    if (!singleThreaded()) {
        std::fputs("vexo_history_file_writer: more than one thread, cannot fork safely\n", stderr);
        return 2;
    }
    const QString settingsPath = QString::fromLocal8Bit(argv[1]);
    const bool backup = argc > 2 && std::string(argv[2]) == "backup";
    const QString documents[] = {vexo::testing::historyKillDocument(0),
                                 vexo::testing::historyKillDocument(1)};
    say("ready");

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream command(line);
        int variant = -1;
        std::string when;
        command >> variant >> when;
        if (variant < 0 || variant > 1 || when.empty()) {
            std::fprintf(stderr, "vexo_history_file_writer: bad command '%s'\n", line.c_str());
            return 2;
        }
        int pipe[2];
        if (::pipe(pipe) != 0) return 3;
        const pid_t child = ::fork();
        if (child < 0) return 3;
        if (child == 0) {
            ::close(pipe[0]);
            // _exit: the parent's exit handlers and buffers are not the child's to run.
            ::_exit(writeVariant(settingsPath, documents[variant], backup, pipe[1]));
        }
        ::close(pipe[1]);
        const char began = await(pipe[0]);
        const auto start = std::chrono::steady_clock::now();
        if (when == "whole") {
            const char ended = await(pipe[0]);
            const auto took = std::chrono::steady_clock::now() - start;
            int status = 0;
            ::waitpid(child, &status, 0);
            ::close(pipe[0]);
            if (began != 'b' || ended != 'e' || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                say("failed");
                continue;
            }
            say("end " + std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
            continue;
        }
        if (began == 'b') std::this_thread::sleep_until(start + std::chrono::microseconds(std::stoll(when)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipe[0]);
        if (WIFSIGNALED(status)) {
            say("killed");
        } else {
            say(WEXITSTATUS(status) == 0 && began == 'b' ? "ended" : "failed");
        }
    }
    return 0;
}
