#include "vexo_client_contracts/files/vexo_local_file_requests.h"

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {
namespace {

QString nonBlank(const QString &text, const char *name) {
    QString trimmed = text::trim(text);
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("Must not be empty."), QString::fromLatin1(name));
    return trimmed;
}

// A deep copy: a QByteArray may wrap the caller's memory (fromRawData), which sharing would not
// protect from later writes.
QByteArray ownCopy(const QByteArray &bytes) {
    return QByteArray(bytes.constData(), bytes.size());
}

QString listText(const QStringList &values) {
    return QLatin1Char('[') + values.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

QStringList normalizeLocalFileExtensions(const QStringList &extensions) {
    QStringList kept;
    for (const QString &given : extensions) {
        QString extension = text::toLowerCase(text::trim(given));
        if (extension.startsWith(QLatin1Char('.'))) extension.remove(0, 1);
        if (extension.isEmpty() || extension.contains(QLatin1Char('/')) ||
            extension.contains(QLatin1Char('\\'))) {
            throw ArgumentError(QString(), QStringLiteral("allowedExtensions"), ArgumentError::quoted(given));
        }
        if (!kept.contains(extension)) kept.append(extension);
    }
    if (kept.isEmpty()) {
        throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("allowedExtensions"),
                            listText(extensions));
    }
    return kept;
}

VexoLocalFilePickRequest::VexoLocalFilePickRequest(const QString &dialogTitle, qint64 maxBytes,
                                                   const QStringList &allowedExtensions)
    : dialogTitle_(nonBlank(dialogTitle, "dialogTitle")),
      allowedExtensions_(normalizeLocalFileExtensions(allowedExtensions)),
      maxBytes_(maxBytes) {
    if (maxBytes_ <= 0) throw ArgumentError(QStringLiteral("Must be positive."), QStringLiteral("maxBytes"));
}

VexoLocalFileSaveRequest::VexoLocalFileSaveRequest(const QString &dialogTitle, const QString &fileName,
                                                   const QString &mimeType,
                                                   const QStringList &allowedExtensions,
                                                   const QByteArray &bytes)
    : dialogTitle_(nonBlank(dialogTitle, "dialogTitle")), fileName_(nonBlank(fileName, "fileName")) {
    nonBlank(mimeType, "mimeType");
    allowedExtensions_ = normalizeLocalFileExtensions(allowedExtensions);
    bytes_ = ownCopy(bytes);
}

}  // namespace vexo
