#pragma once

// The question before an export replaces a file the save dialog did not warn about: "Заменить
// файл?", the path (selectable, to copy), and "Отмена" / "Заменить" (primary). The answer is yes
// only for "Заменить", and only while the host it was asked over still exists when the dialog
// closes; a host already gone answers no without showing anything.
//
//     IoApplicationLocalFileGateway files(dialogs, exportOverwriteConfirmation(hostView));
//
// Use on the UI thread.

#include <QPointer>
#include <QWidget>

#include "apps/vexo/files/io_application_local_file_gateway.h"

namespace vexo {

class ExportOverwriteDialog {
public:
    // The dialog's object name while it is open.
    static constexpr const char *key = "export-overwrite-confirmation";
    // The content's path label.
    static constexpr const char *pathKey = "export-overwrite-path";

    static async::Future<bool> ask(QPointer<QWidget> host, QString path);
};

// The gateway's confirmation, asked over `host` for as long as it exists.
ApplicationOverwriteConfirmation exportOverwriteConfirmation(QWidget *host);

}  // namespace vexo
