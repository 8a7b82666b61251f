#include "apps/vexo/host/workspace_host_close_guard.h"

#include <QCloseEvent>
#include <QLabel>

#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"

namespace vexo {

QString WorkspaceHostCloseGuard::message(int calls) {
    if (calls <= 1) return QStringLiteral("Идёт звонок. Если закрыть окно, звонок будет завершён.");
    return QStringLiteral("Идут звонки: %1. Если закрыть окно, все они будут завершены.").arg(calls);
}

WorkspaceHostCloseGuard::WorkspaceHostCloseGuard(QWidget *window, std::function<int()> liveCalls,
                                                 QObject *parent)
    : QObject(parent), window_(window), liveCalls_(std::move(liveCalls)) {
    if (window_) window_->installEventFilter(this);
}

WorkspaceHostCloseGuard::~WorkspaceHostCloseGuard() {
    dispose();
}

void WorkspaceHostCloseGuard::dispose() {
    if (disposed_) return;
    disposed_ = true;
    if (window_) window_->removeEventFilter(this);
    // A question about calls this guard no longer watches answers nothing.
    if (auto dialog = dialog_) dialog->reject();
    dialog_ = nullptr;
}

bool WorkspaceHostCloseGuard::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::Close || watched != window_.data() || disposed_ || closeConfirmed_)
        return QObject::eventFilter(watched, event);
    if (dialog_) {
        event->ignore();
        dialog_->raise();
        return true;
    }
    const int calls = liveCalls_ ? liveCalls_() : 0;
    if (calls <= 0) return QObject::eventFilter(watched, event);
    event->ignore();
    ask(calls);
    return true;
}

void WorkspaceHostCloseGuard::ask(int calls) {
    auto *content = new QLabel(message(calls));
    content->setObjectName(dialogKey + QStringLiteral("-message"));
    content->setWordWrap(true);
    content->setTextFormat(Qt::PlainText);
    auto *dialog = new VexoContentDialog({.title = title,
                                          .content = content,
                                          .cancelText = stayText,
                                          .confirmText = closeText,
                                          .key = dialogKey},
                                         window_.data());
    // Found by their texts from outside the program, as a screen reader reads them.
    dialog->setAccessibleName(title);
    dialog->setAccessibleDescription(content->text());
    dialog->cancelButton()->setAccessibleName(stayText);
    dialog->confirmButton()->setAccessibleName(closeText);
    // Enter keeps the calls: ending them takes the deliberate choice.
    dialog->cancelButton()->setFocus();
    dialog_ = dialog;
    dialog->answer().then(alive_.guard([this](bool close) { closeAfterAnswer(close); })).ignore();
    dialog->open();
}

void WorkspaceHostCloseGuard::closeAfterAnswer(bool close) {
    dialog_ = nullptr;
    if (!close || disposed_ || !window_) return;
    closeConfirmed_ = true;
    window_->close();
}

}  // namespace vexo
