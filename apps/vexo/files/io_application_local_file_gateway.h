#pragma once

// IoApplicationLocalFileGateway: the pages' local files on the desktop, through the application's
// file dialogs (see vexo_local_file_gateway.h for what the two roles promise).
//   - pickFile: the pick request's limit is checked against the size the dialog reports, the file's
//     length on disk and the bytes read (a file exactly at the limit passes), so a file that grew
//     after the dialog is still refused; at most one byte past the limit is ever read.
//   - saveFile: a chosen name without one of the request's extensions (compared ignoring case) gets
//     the first one. Only then may the target be one the dialog never warned about: an existing
//     one is replaced only when the confirmation answers yes (no confirmation: not replaced), a new
//     one is claimed exclusively, so a file that took the name meanwhile is not overwritten.
//   - Every write goes to a temporary file beside the target that replaces it once complete: a
//     write that fails (a full disk, a size limit) leaves the earlier file whole and fails with
//     saveFailed; a name claimed for it is given up again.
//   - Reads, checks and writes run on a worker thread (ApplicationLocalFileWork), so a large file
//     or a slow share never holds up the window; the dialogs and the question stay on the UI thread.
//
//     IoApplicationLocalFileGateway files(dialogs, [host](QString path) { return confirm(host, path); });
//     auto file = co_await files.pickFile(VexoLocalFilePickRequest("Импорт агентов из Excel", limit));
//
// Use on the UI thread.

#include <functional>

#include "apps/vexo/files/application_file_dialogs.h"
#include "vexo_client_contracts/files/vexo_local_file_gateway.h"

namespace vexo {

// Whether an existing file at the path may be replaced.
using ApplicationOverwriteConfirmation = std::function<async::Future<bool>(QString path)>;

// The gateway's blocking steps, each called on a worker thread: an implementation must be safe to
// call from any thread and keep nothing of a caller. realApplicationLocalFileWork() is the file
// system; a test may slow or fail a step.
class ApplicationLocalFileWork {
public:
    virtual ~ApplicationLocalFileWork();

    // The file's bytes, held to maxBytes by its length and by the bytes read (at most one past the
    // limit is read): VexoLocalFileException unreadable or fileTooLarge.
    virtual QByteArray read(const QString &path, qint64 maxBytes);
    virtual bool exists(const QString &path);
    // Creates the file, false when something of that name exists by now.
    virtual bool claim(const QString &path);
    // replaceFileContent below.
    virtual bool replace(const QString &path, const QByteArray &bytes);
    virtual void remove(const QString &path);
};

// Shared, stateless.
ApplicationLocalFileWork &realApplicationLocalFileWork();

class IoApplicationLocalFileGateway : public VexoLocalFileGateway, public VexoLocalFileSaver {
public:
    // The dialogs must outlive the gateway, the work every operation begun.
    explicit IoApplicationLocalFileGateway(ApplicationFileDialogs &dialogs,
                                           ApplicationOverwriteConfirmation confirmOverwrite = {},
                                           ApplicationLocalFileWork &work = realApplicationLocalFileWork());

    async::Future<std::optional<VexoLocalFile>> pickFile(VexoLocalFilePickRequest request) override;
    async::Future<bool> saveFile(VexoLocalFileSaveRequest request) override;

private:
    ApplicationFileDialogs &dialogs_;
    ApplicationOverwriteConfirmation confirmOverwrite_;
    ApplicationLocalFileWork *work_;
};

// Writes `bytes` to `path` in place of what it held, through a temporary file beside it, so that a
// failure leaves the earlier content as it was. False when the file system refused. Blocks: run it
// in async::runInBackground.
bool replaceFileContent(const QString &path, const QByteArray &bytes);

}  // namespace vexo
