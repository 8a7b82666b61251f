#pragma once

// A local file gateway for the pages' tests: it serves both roles, answers every pick with the
// file it was given (or none, the cancelled dialog, until told otherwise), records every request,
// and fails with any failure kind on request. Like the real gateway it refuses a given file longer
// than the pick request's limit, with fileTooLarge.
//
//     FakeLocalFileGateway files;
//     files.answerPick(VexoLocalFile("agents.xlsx", workbook));
//     files.failSaveWith(VexoLocalFileFailureKind::saveFailed);
//     files.saveRequests();   // what the page asked to save, in order
//
// Answers stay until changed. The futures complete at once, on the current scheduler.

#include <QList>
#include <optional>

#include "vexo_client_contracts/files/vexo_local_file_exception.h"
#include "vexo_client_contracts/files/vexo_local_file_gateway.h"

namespace vexo {

class FakeLocalFileGateway : public VexoLocalFileGateway, public VexoLocalFileSaver {
public:
    async::Future<std::optional<VexoLocalFile>> pickFile(VexoLocalFilePickRequest request) override;
    async::Future<bool> saveFile(VexoLocalFileSaveRequest request) override;

    // The file picks answer, or none for a cancelled dialog; clears a pick failure.
    void answerPick(std::optional<VexoLocalFile> file);
    // Picks fail with the kind's failure (fileTooLarge names one byte over the request's limit).
    void failPickWith(VexoLocalFileFailureKind kind);
    // Whether saves report a written file (false: cancelled or overwrite declined); clears a save failure.
    void answerSave(bool saved);
    void failSaveWith(VexoLocalFileFailureKind kind);

    const QList<VexoLocalFilePickRequest> &pickRequests() const { return pickRequests_; }
    const QList<VexoLocalFileSaveRequest> &saveRequests() const { return saveRequests_; }
    // The requests whose save reported a written file.
    const QList<VexoLocalFileSaveRequest> &savedFiles() const { return savedFiles_; }

private:
    static VexoLocalFileException failureOf(VexoLocalFileFailureKind kind, qint64 maxBytes);

    std::optional<VexoLocalFile> pickAnswer_;
    std::optional<VexoLocalFileFailureKind> pickFailure_;
    bool saveAnswer_ = true;
    std::optional<VexoLocalFileFailureKind> saveFailure_;
    QList<VexoLocalFilePickRequest> pickRequests_;
    QList<VexoLocalFileSaveRequest> saveRequests_;
    QList<VexoLocalFileSaveRequest> savedFiles_;
};

}  // namespace vexo
