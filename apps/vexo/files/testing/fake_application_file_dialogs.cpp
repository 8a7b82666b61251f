#include "apps/vexo/files/testing/fake_application_file_dialogs.h"

namespace vexo {

async::Future<std::optional<ApplicationOpenedFile>> FakeApplicationFileDialogs::openFile(
    QString title, QStringList extensions) {
    opens.push_back({std::move(title), {}, std::move(extensions)});
    if (!openAnswers.empty()) {
        // Completed from the queue's own element: GCC 12 at -O2 reads a moved-out optional's storage
        // as uninitialised.
        auto answered = async::Future<std::optional<ApplicationOpenedFile>>::completed(openAnswers.front());
        openAnswers.pop_front();
        return answered;
    }
    return pendingOpens_.emplace_back().future();
}

async::Future<std::optional<QString>> FakeApplicationFileDialogs::saveFile(QString title,
                                                                           QString proposedName,
                                                                           QStringList extensions) {
    saves.push_back({std::move(title), std::move(proposedName), std::move(extensions)});
    if (!saveAnswers.empty()) {
        auto answered = async::Future<std::optional<QString>>::completed(saveAnswers.front());
        saveAnswers.pop_front();
        return answered;
    }
    return pendingSaves_.emplace_back().future();
}

void FakeApplicationFileDialogs::answerOpen(std::optional<ApplicationOpenedFile> answer) {
    auto completer = std::move(pendingOpens_.front());
    pendingOpens_.pop_front();
    completer.complete(std::move(answer));
}

void FakeApplicationFileDialogs::answerSave(std::optional<QString> answer) {
    auto completer = std::move(pendingSaves_.front());
    pendingSaves_.pop_front();
    completer.complete(std::move(answer));
}

}  // namespace vexo
