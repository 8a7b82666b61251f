#include "apps/vexo/files/io_application_local_file_gateway.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "vexo_client_contracts/files/vexo_local_file_exception.h"

namespace vexo {

namespace {

void checkSize(qint64 size, qint64 maxBytes) {
    if (size > maxBytes) throw VexoLocalFileException::fileTooLarge(size, maxBytes);
}

QByteArray readChosenFile(const QString &path, qint64 maxBytes) {
    if (path.trimmed().isEmpty()) throw VexoLocalFileException::unreadable();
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

struct SaveTarget {
    QString path;
    bool extensionAdded = false;
};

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
    ApplicationFileDialogs &dialogs, ApplicationOverwriteConfirmation confirmOverwrite)
    : dialogs_(dialogs), confirmOverwrite_(std::move(confirmOverwrite)) {}

async::Future<std::optional<VexoLocalFile>> IoApplicationLocalFileGateway::pickFile(
    VexoLocalFilePickRequest request) {
    auto chosen = co_await dialogs_.openFile(request.dialogTitle(), request.allowedExtensions());
    if (!chosen) co_return std::nullopt;
    if (chosen->size) checkSize(*chosen->size, request.maxBytes());
    QByteArray bytes = readChosenFile(chosen->path, request.maxBytes());
    const QString name = chosen->name.trimmed().isEmpty() ? QFileInfo(chosen->path).fileName() : chosen->name;
    co_return VexoLocalFile(name, bytes, chosen->path);
}

async::Future<bool> IoApplicationLocalFileGateway::saveFile(VexoLocalFileSaveRequest request) {
    const auto chosen =
        co_await dialogs_.saveFile(request.dialogTitle(), request.fileName(), request.allowedExtensions());
    if (!chosen || chosen->trimmed().isEmpty()) co_return false;
    const SaveTarget target = saveTarget(*chosen, request.allowedExtensions());
    bool claimed = false;
    if (target.extensionAdded) {
        if (QFileInfo::exists(target.path)) {
            // Copied: the gateway may be gone once the answer comes.
            const auto confirm = confirmOverwrite_;
            if (!confirm) co_return false;
            if (!co_await confirm(target.path)) co_return false;
        } else {
            QFile file(target.path);
            // Fails when another file took the name since the dialog closed.
            if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly))
                throw VexoLocalFileException::saveFailed();
            claimed = true;
        }
    }
    if (!replaceFileContent(target.path, request.bytes())) {
        if (claimed) QFile::remove(target.path);
        throw VexoLocalFileException::saveFailed();
    }
    co_return true;
}

}  // namespace vexo
