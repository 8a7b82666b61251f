#pragma once

// VexoCallingFileDiagnosticsStore: the calling log of one session, "calling.jsonl" in the folder
// "logs/<cleaned agent id>" beside the settings file, one redacted JSON record per line.
//   - openCallingFileDiagnosticsStore() makes the folder and removes the files in it last modified
//     more than three days ago. The walk follows no symbolic link and never removes one, so a link
//     cannot make it delete files elsewhere. None for a blank settings path or a file-system error.
//   - The agent id keeps A-Z a-z 0-9 . _ - and turns everything else into "_"; an id made only of
//     dots turns into underscores, so it cannot name the settings folder or its parent.
//   - add() encodes the line and queues it; it never waits for the disk. The lines are written one
//     after the other by the store's writer, one thread that lives as long as the store and owns
//     the log file (it opens, writes, rotates and closes it, and the file object ends there); at
//     most 1 MiB may wait, a line beyond that is dropped. A line that would take the file past
//     5 MiB first rotates it into calling.jsonl.1 (.1 to .2, up to .4, the oldest removed). A line
//     whose write fails is lost; nothing is reported.
//   - dispose() stops accepting lines and completes when the queued ones are written; destroying
//     the store waits for them.
// Use it on its scheduler's thread.
//
//     auto store = co_await openCallingFileDiagnosticsStore(agentId, settingsPath);
//     if (store) store->add(diagnostic);
//     co_await store->dispose();

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/time/date_time.h"
#include "vexo_calling/contracts/calling_diagnostic.h"

namespace vexo {

// Where the lines go; every failure is raised. The store's writer thread is the only one to use it
// and the one where it is destroyed.
class CallingLogFile {
public:
    virtual ~CallingLogFile();
    virtual void append(const QByteArray &line) = 0;
};

// The real log file: keeps it open between lines, closes it to rotate, and writes unbuffered.
std::shared_ptr<CallingLogFile> realCallingLogFile(QString folder, QString path);

class VexoCallingFileDiagnosticsStore {
public:
    static constexpr qint64 unwrittenLimit = 1'048'576;

    // The writer takes `file` over: nothing else may keep using it.
    explicit VexoCallingFileDiagnosticsStore(std::shared_ptr<CallingLogFile> file);
    ~VexoCallingFileDiagnosticsStore();
    VexoCallingFileDiagnosticsStore(const VexoCallingFileDiagnosticsStore &) = delete;
    VexoCallingFileDiagnosticsStore &operator=(const VexoCallingFileDiagnosticsStore &) = delete;

    void add(const CallingDiagnostic &diagnostic);
    async::Future<void> dispose();

    qint64 unwrittenBytes() const;

private:
    class Writer;

    std::shared_ptr<async::Completer<void>> disposal_;
    std::unique_ptr<Writer> writer_;
    bool disposed_ = false;
};

constexpr qint64 callingLogRotationSize = 5'242'880;
constexpr std::chrono::seconds callingLogRetention{259'200};

// The folder name for an agent id; empty for an id that is blank.
QString callingLogFolderName(const QString &agentId);

// Null when no log can be kept. `now` (the scheduler's time when not given) decides which files are old.
async::Future<std::shared_ptr<VexoCallingFileDiagnosticsStore>> openCallingFileDiagnosticsStore(
    QString agentId, QString settingsPath, std::optional<DateTime> now = {});

}  // namespace vexo
