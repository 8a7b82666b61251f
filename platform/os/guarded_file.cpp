#include "platform/os/guarded_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vexo::os {

namespace {

std::filesystem::path fsPath(const QString &path) {
#if defined(Q_OS_WIN)
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

[[noreturn]] void fail(const char *message, const QString &path, const std::error_code &error) {
    throw FileSystemError(QString::fromUtf8(message), path, error.value());
}

QString folderOf(const QString &path) {
    return QFileInfo(path).absolutePath();
}

// Removes a companion file on the way out of a failed write; the write's own error is the one
// worth reporting, so a failure here is dropped.
void removeQuietly(FileOps &ops, const QString &path) noexcept {
    try {
        if (ops.exists(path)) ops.remove(path);
    } catch (...) {
    }
}

}  // namespace

FileSystemError::FileSystemError(QString message, QString path, int osError)
    : Error(std::move(message)), path_(std::move(path)), osError_(osError) {}

QString FileSystemError::toString() const {
    QString text = QStringLiteral("FileSystemException: %1, path = '%2'").arg(message(), path_);
    if (osError_ != 0) {
        text += QStringLiteral(" (OS Error: %1, errno = %2)")
                    .arg(QString::fromStdString(std::system_category().message(osError_)))
                    .arg(osError_);
    }
    return text;
}

FileOps::~FileOps() = default;

bool FileOps::exists(const QString &path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(fsPath(path), error);
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
        fail("Cannot inspect file", path, error);
    }
    return std::filesystem::exists(status);
}

void FileOps::createDirectories(const QString &folder) {
    std::error_code error;
    std::filesystem::create_directories(fsPath(folder), error);
    if (error) fail("Cannot create directory", folder, error);
}

void FileOps::writeWhole(const QString &path, const QByteArray &bytes) {
    // QSaveFile writes beside the target and syncs before it moves the result into place, so the
    // target is either untouched or whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw FileSystemError(file.errorString(), path);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileSystemError(reason, path);
    }
    if (!file.commit()) throw FileSystemError(file.errorString(), path);
}

QByteArray FileOps::readAll(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw FileSystemError(file.errorString(), path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) throw FileSystemError(file.errorString(), path);
    return bytes;
}

void FileOps::rename(const QString &from, const QString &to) {
    // std::filesystem::rename replaces the target in one step; QFile::rename refuses an existing
    // target, which would leave a moment with no file at all.
    std::error_code error;
    std::filesystem::rename(fsPath(from), fsPath(to), error);
    if (error) fail("Cannot rename file", from, error);
}

void FileOps::remove(const QString &path) {
    std::error_code error;
    std::filesystem::remove(fsPath(path), error);
    if (error) fail("Cannot delete file", path, error);
}

void FileOps::syncFolder(const QString &folder) {
#if defined(Q_OS_LINUX)
    const QByteArray name = QFile::encodeName(folder);
    const int descriptor = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) throw FileSystemError(QStringLiteral("Cannot open directory"), folder, errno);
    const int result = ::fsync(descriptor);
    const int syncError = errno;
    ::close(descriptor);
    // Some file systems cannot sync a folder; the rename is then as durable as they make it.
    if (result != 0 && syncError != EINVAL) {
        throw FileSystemError(QStringLiteral("Cannot sync directory"), folder, syncError);
    }
#else
    Q_UNUSED(folder);
#endif
}

FileOps &realFileOps() {
    static FileOps ops;
    return ops;
}

GuardedFile::GuardedFile(QString path, FileOps *ops) : path_(std::move(path)), ops_(ops) {}

std::optional<QByteArray> GuardedFile::read() const {
    const QString backup = path_ + QStringLiteral(".bak");
    if (ops_->exists(path_)) return ops_->readAll(path_);
    if (!ops_->exists(backup)) return std::nullopt;
    ops_->createDirectories(folderOf(path_));
    ops_->rename(backup, path_);
    return ops_->readAll(path_);
}

void GuardedFile::write(const QByteArray &bytes) const {
    const QString temporary = path_ + QStringLiteral(".tmp");
    const QString backup = path_ + QStringLiteral(".bak");
    const QString folder = folderOf(path_);
    ops_->createDirectories(folder);
    // A P.tmp left by a write that was cut off goes first: over an existing file, QSaveFile writes
    // through a named temporary of its own, which a kill at the wrong moment would leave behind.
    if (ops_->exists(temporary)) ops_->remove(temporary);
    ops_->writeWhole(temporary, bytes);
    try {
        try {
            ops_->rename(temporary, path_);
        } catch (const FileSystemError &) {
            // The direct move failed (on Windows a reader may hold P open): set the old file aside
            // for the moment of a second move, and put it back when that one fails too.
            if (ops_->exists(backup)) ops_->remove(backup);
            if (ops_->exists(path_)) ops_->rename(path_, backup);
            try {
                ops_->rename(temporary, path_);
            } catch (const FileSystemError &) {
                if (ops_->exists(path_)) ops_->remove(path_);
                if (ops_->exists(backup)) ops_->rename(backup, path_);
                throw;
            }
            if (ops_->exists(backup)) ops_->remove(backup);
        }
        ops_->syncFolder(folder);
    } catch (...) {
        removeQuietly(*ops_, temporary);
        throw;
    }
    if (ops_->exists(temporary)) ops_->remove(temporary);
}

}  // namespace vexo::os
