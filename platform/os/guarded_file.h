#pragma once

// GuardedFile: one file that is read and replaced whole, so that a crash or a kill at any moment
// leaves either the previous content or the new one, never a mixture and never nothing.
//   - write() makes the folder, writes P.tmp whole and synced, and moves it over P. Only when that
//     move fails with a FileSystemError is the old P set aside as P.bak for the moment of a second
//     move; when that one fails too, P.bak goes back to P and the error is raised. P.tmp is gone
//     whatever the outcome.
//   - read() gives the content of P; when there is no P but a P.bak (a write was cut off between
//     its two moves), P.bak becomes P again first. No file at all gives none.
//   - Every call blocks on the file system: run it in async::runInBackground, with its own copy.
// A GuardedFile holds no state beyond its path; several may name the same file, but two writes of
// the same file must not overlap.
//
//     GuardedFile file(QDir(folder).filePath("client_settings.json"));
//     co_await async::runInBackground([file, bytes] { file.write(bytes); });
//     auto text = co_await async::runInBackground([file] { return file.read(); });

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/errors/errors.h"

namespace vexo::os {

// A failure of the file system, with the path concerned and the system's error number (0 when
// none is known): "FileSystemException: Cannot rename file, path = '/x/a.tmp' (OS Error: …, errno = 13)".
class FileSystemError : public Error {
public:
    FileSystemError(QString message, QString path, int osError = 0);

    const QString &path() const { return path_; }
    int osError() const { return osError_; }
    QString toString() const override;

private:
    QString path_;
    int osError_;
};

// The file operations GuardedFile uses, so that a test can make a chosen one fail. Every operation
// raises FileSystemError on failure.
class FileOps {
public:
    virtual ~FileOps();

    virtual bool exists(const QString &path);
    virtual void createDirectories(const QString &folder);
    // Writes the bytes to path whole and synced to disk, or leaves path as it was.
    virtual void writeWhole(const QString &path, const QByteArray &bytes);
    virtual QByteArray readAll(const QString &path);
    // Moves from over to, replacing to when it exists.
    virtual void rename(const QString &from, const QString &to);
    virtual void remove(const QString &path);
    // Makes the entries of the folder (a rename into it) durable; nothing where the system has no
    // such call.
    virtual void syncFolder(const QString &folder);
};

// The real file system; shared, stateless.
FileOps &realFileOps();

class GuardedFile {
public:
    explicit GuardedFile(QString path, FileOps *ops = &realFileOps());

    const QString &path() const { return path_; }

    std::optional<QByteArray> read() const;
    void write(const QByteArray &bytes) const;

private:
    QString path_;
    FileOps *ops_;
};

}  // namespace vexo::os
