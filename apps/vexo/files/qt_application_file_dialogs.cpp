#include "apps/vexo/files/qt_application_file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace vexo {

namespace {

QFileDialog *makeDialog(QWidget *window, const QString &title, const QStringList &extensions) {
    auto *dialog = new QFileDialog(window, title);
    dialog->setObjectName(QtApplicationFileDialogs::dialogKey);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setNameFilter(applicationFileDialogFilter(extensions));
#ifndef Q_OS_WIN
    dialog->setOption(QFileDialog::DontUseNativeDialog);
#endif
    return dialog;
}

// The first selected file of an accepted dialog.
std::optional<QString> chosenPath(QFileDialog *dialog, int result) {
    if (result != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.front();
}

}  // namespace

QtApplicationFileDialogs::QtApplicationFileDialogs(QWidget *window) : window_(window) {}

async::Future<std::optional<ApplicationOpenedFile>> QtApplicationFileDialogs::openFile(
    QString title, QStringList extensions) {
    using Result = std::optional<ApplicationOpenedFile>;
    auto *dialog = makeDialog(window_.data(), title, extensions);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    auto completer = std::make_shared<async::Completer<Result>>();
    auto answer = completer->future();
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completer](int result) {
        if (completer->isCompleted()) return;  // finished again before its deletion
        const auto path = chosenPath(dialog, result);
        dialog->deleteLater();
        if (!path) return completer->complete(Result{});
        const QFileInfo info(*path);
        completer->complete(
            Result{ApplicationOpenedFile{.path = *path,
                                         .name = info.fileName(),
                                         .size = info.exists() ? std::optional(info.size()) : std::nullopt}});
    });
    // A dialog destroyed with its window never finishes.
    QObject::connect(dialog, &QObject::destroyed, [completer] {
        if (!completer->isCompleted()) completer->complete(Result{});
    });
    dialog->open();
    return answer;
}

async::Future<std::optional<QString>> QtApplicationFileDialogs::saveFile(QString title, QString proposedName,
                                                                         QStringList extensions) {
    using Result = std::optional<QString>;
    auto *dialog = makeDialog(window_.data(), title, extensions);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(proposedName);
    auto completer = std::make_shared<async::Completer<Result>>();
    auto answer = completer->future();
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completer](int result) {
        if (completer->isCompleted()) return;  // finished again before its deletion
        const auto path = chosenPath(dialog, result);
        dialog->deleteLater();
        completer->complete(path);
    });
    QObject::connect(dialog, &QObject::destroyed, [completer] {
        if (!completer->isCompleted()) completer->complete(Result{});
    });
    dialog->open();
    return answer;
}

}  // namespace vexo
