#pragma once

// File dialogs for tests: each call is recorded, and answered with the next scripted answer of its
// kind, or left pending for the test to answer (answerOpen, answerSave) when none is scripted.
//
//     FakeApplicationFileDialogs dialogs;
//     dialogs.saveAnswers.push_back(folder.filePath("report"));
//     gateway.saveFile(request);
//     dialogs.saves.front().extensions;   // {"csv", "xlsx"}

#include <deque>

#include "apps/vexo/files/application_file_dialogs.h"

namespace vexo {

class FakeApplicationFileDialogs : public ApplicationFileDialogs {
public:
    struct Shown {
        QString title;
        QString proposedName;  // empty for an open dialog
        QStringList extensions;
    };

    async::Future<std::optional<ApplicationOpenedFile>> openFile(QString title,
                                                                 QStringList extensions) override;
    async::Future<std::optional<QString>> saveFile(QString title, QString proposedName,
                                                   QStringList extensions) override;

    // Settle the oldest pending dialog of its kind.
    void answerOpen(std::optional<ApplicationOpenedFile> answer);
    void answerSave(std::optional<QString> answer);

    std::deque<std::optional<ApplicationOpenedFile>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::vector<Shown> opens;
    std::vector<Shown> saves;

private:
    std::deque<async::Completer<std::optional<ApplicationOpenedFile>>> pendingOpens_;
    std::deque<async::Completer<std::optional<QString>>> pendingSaves_;
};

}  // namespace vexo
