#pragma once

// The two roles a page needs of the local files: picking one (VexoLocalFileGateway) and saving
// one (VexoLocalFileSaver). The application hands the pages one object that serves both; a page
// that imports and exports keeps it once for each role.
//
//     auto file = co_await gateway.pickFile(VexoLocalFilePickRequest("Импорт агентов из Excel", limit));
//     if (!file) co_return;   // the user cancelled the dialog
//     const bool saved = co_await saver.saveFile(request);   // false: cancelled or overwrite declined
//
// The dialogs offer only the request's extensions. A pick refuses a file longer than maxBytes,
// before and after reading it (so one that grows meanwhile is still refused). The futures fail
// with VexoLocalFileException for the file system's failures (fileTooLarge, unreadable,
// saveFailed) and pass any other error on unchanged. Called on the UI thread.

#include <optional>

#include "platform/async/future.h"
#include "vexo_client_contracts/files/vexo_local_file.h"
#include "vexo_client_contracts/files/vexo_local_file_requests.h"

namespace vexo {

class VexoLocalFileGateway {
public:
    virtual ~VexoLocalFileGateway() = default;
    // The chosen file, or none when the user cancels the dialog.
    virtual async::Future<std::optional<VexoLocalFile>> pickFile(VexoLocalFilePickRequest request) = 0;
};

class VexoLocalFileSaver {
public:
    virtual ~VexoLocalFileSaver() = default;
    // True when the file was written; false when the user cancels or declines to overwrite.
    virtual async::Future<bool> saveFile(VexoLocalFileSaveRequest request) = 0;
};

}  // namespace vexo
