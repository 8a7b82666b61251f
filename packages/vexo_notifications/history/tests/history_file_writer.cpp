// Writes one variant of the kill test's history document and says "begin" just before the write and
// "end" after it:
//
//     vexo_history_file_writer <settings file> <variant> [backup]
//
// Without "backup" it writes through the file storage of the agent "agent-kill" beside the
// settings file; with it, straight through a guarded file whose first move of the temporary file
// fails, so that the write takes the backup path. A test kills it somewhere inside the write.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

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

void say(const char *word) {
    std::fputs(word, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3) {
        std::fputs("usage: vexo_history_file_writer <settings file> <variant> [backup]\n", stderr);
        return 2;
    }
    const QString settingsPath = arguments[1];
    const QString text = vexo::testing::historyKillDocument(arguments[2].toInt());
    if (arguments.size() > 3 && arguments[3] == QStringLiteral("backup")) {
        FirstMoveFails ops;
        const vexo::os::GuardedFile file(
            QDir(QFileInfo(settingsPath).path()).filePath(vexo::notificationHistoryFileName("agent-kill")),
            &ops);
        const QByteArray bytes = text.toUtf8();
        say("begin");
        file.write(bytes);
        say("end");
        return 0;
    }
    vexo::async::FakeScheduler scheduler;
    auto created = vexo::createVexoNotificationHistoryStorage(QStringLiteral("agent-kill"), settingsPath);
    scheduler.runUntilIdle();
    auto storage = created.value();
    say("begin");
    auto written = storage->write(text);
    scheduler.runUntilIdle();
    if (written.hasError()) {
        std::fputs(vexo::async::errorText(written.error().exception).toUtf8().constData(), stderr);
        return 1;
    }
    say("end");
    return 0;
}
