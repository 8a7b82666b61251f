#pragma once

// ApplicationFileDialogs: the desktop's file open and save dialogs, as the application's file
// gateway and recording saver see them. Each call shows one dialog over the main window, which stays
// locked while it is open, and completes once the dialog has closed: with the chosen file, or none
// when the user cancelled. The dialogs offer only the given extensions (without a dot, lower case).
// Nothing waits in a nested event loop: the future completes from the dialog's own signal.
//
//     auto chosen = co_await dialogs.openFile("Импорт агентов из Excel", {"xlsx"});
//     if (chosen) read(chosen->path);      // chosen->size: the size the dialog saw, when it knows it
//     auto target = co_await dialogs.saveFile("Сохранить запись разговора", "call-42.mp3", {"mp3", "ogg",
//     "wav"});
//
// Use on the UI thread.

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/async/future.h"

namespace vexo {

// A file chosen in the open dialog.
struct ApplicationOpenedFile {
    QString path;
    // The file's name as the dialog shows it.
    QString name;
    // What the dialog reported as the file's size when it was chosen; none when it did not tell.
    std::optional<qint64> size;
    friend bool operator==(const ApplicationOpenedFile &, const ApplicationOpenedFile &) = default;
};

class ApplicationFileDialogs {
public:
    virtual ~ApplicationFileDialogs() = default;

    // One existing file; its content is not read.
    virtual async::Future<std::optional<ApplicationOpenedFile>> openFile(QString title,
                                                                         QStringList extensions) = 0;
    // The path the user chose to save to, as typed (no extension is added here).
    virtual async::Future<std::optional<QString>> saveFile(QString title, QString proposedName,
                                                           QStringList extensions) = 0;
};

// The dialogs' filter of `extensions`: a label and their patterns, "Аудиозаписи (*.mp3 *.ogg *.wav)".
QString applicationFileDialogFilter(const QStringList &extensions);

}  // namespace vexo
