#pragma once

// QtApplicationFileDialogs: ApplicationFileDialogs over QFileDialog, window-modal on the main
// window and opened with open(), so that the event loop keeps running the scheduler while the user
// chooses. The dialog is the platform's own on Windows and Qt's on Linux, where the platform's
// would be whatever the desktop's portal offers. The save dialog asks itself before the user picks
// an existing file. A window that goes away while its dialog is open takes the dialog with it,
// which then answers none.
//
//     QtApplicationFileDialogs dialogs(&mainWindow);
//     auto path = co_await dialogs.saveFile("Экспорт агентов", "agents.csv", {"csv"});
//
// Use on the UI thread.

#include <QPointer>
#include <QWidget>

#include "apps/vexo/files/application_file_dialogs.h"

namespace vexo {

class QtApplicationFileDialogs : public ApplicationFileDialogs {
public:
    explicit QtApplicationFileDialogs(QWidget *window);

    async::Future<std::optional<ApplicationOpenedFile>> openFile(QString title,
                                                                 QStringList extensions) override;
    async::Future<std::optional<QString>> saveFile(QString title, QString proposedName,
                                                   QStringList extensions) override;

    // The object name of the dialog while it is open.
    static constexpr const char *dialogKey = "application-file-dialog";

private:
    QPointer<QWidget> window_;
};

}  // namespace vexo
