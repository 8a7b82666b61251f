#pragma once

// What a page asks of the local file gateway: a file to open (VexoLocalFilePickRequest, a
// spreadsheet, "xlsx", unless other extensions are given, with a size limit) or content to save
// (VexoLocalFileSaveRequest), checked at construction so that nothing wrong reaches a dialog.
//
//     VexoLocalFilePickRequest("Импорт абонентов кампании", 10'485'760);
//     VexoLocalFileSaveRequest("Экспорт агентов задачи", "agents.csv", "text/csv;charset=utf-8",
//                              {".CSV"}, bytes);   // allowedExtensions() {"csv"}
//
// Allowed extensions are trimmed, lower-cased and stripped of one leading "."; a result that is
// empty or holds "/" or "\" is refused naming "allowedExtensions" with the extension as supplied,
// a later duplicate is dropped, and an empty list is refused ("Must not be empty."). The first
// extension is the save dialog's default. The bytes are copied: the caller's buffer may change
// afterwards. Immutable values, safe from any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vexo {

// The extensions as a request keeps them, or ArgumentError as described above.
QStringList normalizeLocalFileExtensions(const QStringList &extensions);

class VexoLocalFilePickRequest {
public:
    // Checked in this order: dialogTitle ("Must not be empty."), the extensions, maxBytes ("Must
    // be positive."), each an ArgumentError naming the argument.
    VexoLocalFilePickRequest(const QString &dialogTitle, qint64 maxBytes,
                             const QStringList &allowedExtensions = {QStringLiteral("xlsx")});

    const QString &dialogTitle() const { return dialogTitle_; }
    const QStringList &allowedExtensions() const { return allowedExtensions_; }
    qint64 maxBytes() const { return maxBytes_; }
    friend bool operator==(const VexoLocalFilePickRequest &, const VexoLocalFilePickRequest &) = default;

private:
    QString dialogTitle_;
    QStringList allowedExtensions_;
    qint64 maxBytes_;
};

class VexoLocalFileSaveRequest {
public:
    // Checked in this order: dialogTitle, fileName, mimeType (each "Must not be empty." after
    // trimming), the extensions. The MIME type is checked and not kept: the dialog does not use it.
    VexoLocalFileSaveRequest(const QString &dialogTitle, const QString &fileName, const QString &mimeType,
                             const QStringList &allowedExtensions, const QByteArray &bytes);

    const QString &dialogTitle() const { return dialogTitle_; }
    const QString &fileName() const { return fileName_; }
    const QStringList &allowedExtensions() const { return allowedExtensions_; }
    const QByteArray &bytes() const { return bytes_; }
    friend bool operator==(const VexoLocalFileSaveRequest &, const VexoLocalFileSaveRequest &) = default;

private:
    QString dialogTitle_;
    QString fileName_;
    QStringList allowedExtensions_;
    QByteArray bytes_;
};

}  // namespace vexo
