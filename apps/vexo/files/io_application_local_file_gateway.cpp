#include "apps/vexo/files/io_application_local_file_gateway.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/async/background.h"
#include "vexo_client_contracts/files/vexo_local_file_exception.h"

namespace vexo {

namespace {

void checkSize(qint64 size, qint64 maxBytes) {
    if (size > maxBytes) throw VexoLocalFileException::fileTooLarge(size, maxBytes);
}

}  // namespace

ApplicationLocalFileWork::~ApplicationLocalFileWork() = default;

QByteArray ApplicationLocalFileWork::read(const QString &path, qint64 maxBytes) {
    const QFileInfo info(path);
    if (!info.isFile()) throw VexoLocalFileException::unreadable();
    checkSize(info.size(), maxBytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw VexoLocalFileException::unreadable();
    // One byte past the limit tells a file that grew since its length was read.
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) throw VexoLocalFileException::unreadable();
    checkSize(bytes.size(), maxBytes);
    return bytes;
}

bool ApplicationLocalFileWork::exists(const QString &path) {
    return QFileInfo::exists(path);
}

bool ApplicationLocalFileWork::claim(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::NewOnly | QIODevice::WriteOnly);
}

bool ApplicationLocalFileWork::replace(const QString &path, const QByteArray &bytes) {
    return replaceFileContent(path, bytes);
}

void ApplicationLocalFileWork::remove(const QString &path) {
    QFile::remove(path);
}

ApplicationLocalFileWork &realApplicationLocalFileWork() {
    static ApplicationLocalFileWork work;
    return work;
}

namespace {

struct SaveTarget {
    QString path;
    bool extensionAdded = false;
};

// The worker-thread steps, each made into a future by a plain function, so that no lambda is a
// temporary of a co_await (GCC 12 destroys such captures twice when the await throws).
async::Future<QByteArray> readInBackground(ApplicationLocalFileWork *work, QString path, qint64 maxBytes) {
    return async::runInBackground([work, path, maxBytes] { return work->read(path, maxBytes); });
}

async::Future<bool> existsInBackground(ApplicationLocalFileWork *work, QString path) {
    return async::runInBackground([work, path] { return work->exists(path); });
}

// With `claim` the name is taken first, and given up again when the write fails.
async::Future<void> writeInBackground(ApplicationLocalFileWork *work, QString path, QByteArray bytes,
                                      bool claim) {
    return async::runInBackground([work, path, bytes, claim] {
        if (claim && !work->claim(path)) throw VexoLocalFileException::saveFailed();
        if (!work->replace(path, bytes)) {
            if (claim) work->remove(path);
            throw VexoLocalFileException::saveFailed();
        }
    });
}

SaveTarget saveTarget(const QString &chosen, const QStringList &extensions) {
    const QString lower = chosen.toLower();
    for (const QString &extension : extensions) {
        if (lower.endsWith(QLatin1Char('.') + extension)) return {chosen, false};
    }
    return {chosen + QLatin1Char('.') + extensions.front(), true};
}

}  // namespace

bool replaceFileContent(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

IoApplicationLocalFileGateway::IoApplicationLocalFileGateway(
    ApplicationFileDialogs &dialogs, ApplicationOverwriteConfirmation confirmOverwrite,
    ApplicationLocalFileWork &work)
    : dialogs_(dialogs), confirmOverwrite_(std::move(confirmOverwrite)), work_(&work) {}

async::Future<std::optional<VexoLocalFile>> IoApplicationLocalFileGateway::pickFile(
    VexoLocalFilePickRequest request) {
    ApplicationLocalFileWork *work = work_;
    auto chosen = co_await dialogs_.openFile(request.dialogTitle(), request.allowedExtensions());
    if (!chosen) co_return std::nullopt;
    if (chosen->size) checkSize(*chosen->size, request.maxBytes());
    if (chosen->path.trimmed().isEmpty()) throw VexoLocalFileException::unreadable();
    auto reading = readInBackground(work, chosen->path, request.maxBytes());
    QByteArray bytes = co_await reading;
    const QString name = chosen->name.trimmed().isEmpty() ? QFileInfo(chosen->path).fileName() : chosen->name;
    co_return VexoLocalFile(name, bytes, chosen->path);
}

async::Future<bool> IoApplicationLocalFileGateway::saveFile(VexoLocalFileSaveRequest request) {
    ApplicationLocalFileWork *work = work_;
    // Copied: the gateway may be gone once an answer comes.
    const auto confirm = confirmOverwrite_;
    const auto chosen =
        co_await dialogs_.saveFile(request.dialogTitle(), request.fileName(), request.allowedExtensions());
    if (!chosen || chosen->trimmed().isEmpty()) co_return false;
    const SaveTarget target = saveTarget(*chosen, request.allowedExtensions());
    bool claim = false;
    if (target.extensionAdded) {
        auto looking = existsInBackground(work, target.path);
        if (co_await looking) {
            if (!confirm) co_return false;
            if (!co_await confirm(target.path)) co_return false;
        } else {
            // Fails when another file took the name since the dialog closed.
            claim = true;
        }
    }
    auto writing = writeInBackground(work, target.path, request.bytes(), claim);
    co_await writing;
    co_return true;
}

}  // namespace vexo
